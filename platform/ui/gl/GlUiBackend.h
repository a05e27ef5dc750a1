#pragma once
// The OpenGL backend of the UI: draws the draw list over whatever the current framebuffer
// holds, in one shader that draws every shape analytically (rects, rounded rects, ellipses,
// rings, outlines, radial and horizontal fills, all with smooth edges), glyphs from the atlas
// pages and textures. Quads are streamed as instances and drawn in as few calls as the
// textures allow; the order of the list is kept.
//
// It must be made, used and destroyed with the same GL context current (3.3 core on the
// desktop, ES 3.0 on phones; only the shader's version line differs). It leaves depth
// testing, face culling and scissoring off and premultiplied blending on; the 3D renderer
// sets its own state each frame.

#include "platform/render/Handles.h"
#include "platform/render/Image.h"
#include "platform/ui/UiBackend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class GlUiBackend final : public UiBackend {
public:
    // Null, with an error in the log, when the context is too old or the shader fails.
    static std::unique_ptr<GlUiBackend> Create();
    ~GlUiBackend() override;
    GlUiBackend(const GlUiBackend&) = delete;
    GlUiBackend& operator=(const GlUiBackend&) = delete;

    // How a RawImage's texture handle becomes a GL texture name; the renderer that made the
    // texture answers. Without one (or for an unknown handle, 0) raw images are skipped.
    using TextureLookup = std::function<std::uint32_t(TextureHandle)>;
    void SetTextureLookup(TextureLookup lookup) { lookup_ = std::move(lookup); }

    void Draw(const UiDrawList& list, const FontAtlas& atlas) override;
    int LastDrawCalls() const { return drawCalls_; }

private:
    struct Batch {
        std::uint32_t texture = 0;
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    GlUiBackend() = default;
    bool Init();
    void UploadAtlas(const FontAtlas& atlas);
    void FillInstances(const UiDrawList& list);
    void PointInstances(std::uint32_t first);

    std::uint32_t program_ = 0;
    std::uint32_t vao_ = 0;
    std::uint32_t buffer_ = 0;
    std::size_t capacity_ = 0; // quads the buffer holds
    std::uint32_t white_ = 0;
    std::int32_t screenLocation_ = -1;
    std::int32_t texelLocation_ = -1;
    std::vector<std::uint32_t> pages_;
    std::vector<std::uint32_t> pageVersions_;
    std::vector<float> instances_;
    std::vector<Batch> batches_;
    TextureLookup lookup_;
    int drawCalls_ = 0;
};

// The current framebuffer's pixels, top row first, for pixel tests and capture tools.
bool ReadFramebuffer(glm::ivec2 size, Image& out);

} // namespace platform
