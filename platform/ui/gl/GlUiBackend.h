#pragma once
// The OpenGL backend of the UI: draws the draw list over whatever the current framebuffer
// holds. Each kind of quad has a shader of its own that does only that kind's work per pixel
// (UiBatches): the flat insides of boxes (one colour), the rims of boxes and rounded boxes
// with their outline, ellipses and rings, shapes with a
// radial or horizontal fill (the fill's edges are two half-planes, no angle per pixel),
// glyphs (one texture read; soft shadows are glyphs blurred once into the atlas) and
// textures. Clip rects cut the quads in the vertex shader, so no pixel is shaded only to be
// thrown away. Quads are streamed as instances, batched by program and texture as far as the
// order allows, and each batch is one draw. A program is compiled the first time a quad of
// its kind is drawn.
//
// It must be made, used and destroyed with the same GL context current (3.3 core on the
// desktop, ES 3.0 on phones; only the shaders' version line differs). It leaves depth
// testing, face culling and scissoring off and premultiplied blending on; the 3D renderer
// sets its own state each frame.

#include "platform/render/Handles.h"
#include "platform/render/Image.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/UiBatches.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class GlUiBackend final : public UiBackend {
public:
    // Null, with an error in the log, when the context is too old or the box shader (the one
    // every screen uses) fails; a shader of another kind that fails later says so once in
    // the log and its quads are not drawn.
    static std::unique_ptr<GlUiBackend> Create();
    ~GlUiBackend() override;
    GlUiBackend(const GlUiBackend&) = delete;
    GlUiBackend& operator=(const GlUiBackend&) = delete;

    // How a RawImage's texture handle becomes a GL texture name; the renderer that made the
    // texture answers. Without one (or for an unknown handle, 0) raw images are skipped.
    using TextureLookup = std::function<std::uint32_t(TextureHandle)>;
    void SetTextureLookup(TextureLookup lookup) { lookup_ = std::move(lookup); }

    // Off draws every box whole with its edge shader instead of cutting out its flat inside
    // (UiBatches); the pixel tests draw both ways and compare.
    void SetFlatInsides(bool on) { batches_.SetFlatInsides(on); }

    void Draw(const UiDrawList& list, const FontAtlas& atlas) override;
    int LastDrawCalls() const override { return drawCalls_; }

private:
    struct Program {
        std::uint32_t name = 0;
        std::int32_t screen = -1;
        bool failed = false;
    };

    GlUiBackend() = default;
    bool Init();
    // The program of a kind, built on first use; null when it does not build.
    const Program* Use(UiProgram program, glm::vec2 screen);
    void UploadAtlas(const FontAtlas& atlas);
    std::uint32_t TextureName(const UiQuad& quad) const;
    void FillInstances(const UiDrawList& list);
    void PointInstances(std::uint32_t first);

    Program programs_[kUiProgramCount];
    std::uint32_t vao_ = 0;
    std::uint32_t buffer_ = 0;
    std::size_t capacity_ = 0; // quads the buffer holds
    std::uint32_t white_ = 0;
    // The atlas pages' textures: each as tall as the power of two that holds the page's rows
    // (glyph uv are scaled to it), and the page's version it holds.
    std::vector<std::uint32_t> pages_;
    std::vector<int> pageHeights_;
    std::vector<std::uint32_t> pageVersions_;
    std::uint64_t atlasSerial_ = 0;
    std::vector<float> instances_;
    UiBatches batches_;
    TextureLookup lookup_;
    int drawCalls_ = 0;
};

// The current framebuffer's pixels, top row first, for pixel tests and capture tools.
bool ReadFramebuffer(glm::ivec2 size, Image& out);

} // namespace platform
