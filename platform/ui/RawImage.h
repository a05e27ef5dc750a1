#pragma once
// A raw-image element: shows a texture the renderer holds (a downloaded poster, a capture)
// over the element's rect, tinted by its colour. With no texture it draws nothing. The
// texture stays the renderer's: whoever made it destroys it, after taking it off here.

#include "platform/render/Handles.h"
#include "platform/ui/Graphic.h"

namespace platform {

class RawImage : public Graphic {
public:
    // Fit the picture inside the rect keeping its proportions (needs the size given with
    // the texture), centred; otherwise it is stretched over the rect.
    bool preserveAspect = false;

    // Replaces the picture; `size` in pixels is only used to keep its proportions.
    void SetTexture(TextureHandle texture, glm::ivec2 size = {0, 0}) {
        texture_ = texture;
        textureSize_ = size;
    }
    TextureHandle Texture() const { return texture_; }
    glm::ivec2 TextureSize() const { return textureSize_; }

    static void Describe(TypeBuilder<RawImage>& t);

private:
    TextureHandle texture_;
    glm::ivec2 textureSize_{0};
};

} // namespace platform
