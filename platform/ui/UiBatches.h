#pragma once
// How a drawing backend cuts the interface's draw list into draws: each quad goes to the
// program for its kind (a shader that does only that kind's work per pixel) and, for glyphs
// and textures, the texture it samples. A quad joins an earlier batch of the same program and
// texture when it overlaps nothing drawn after that batch, so the picture is the same as
// drawing the list in order while a canvas of buttons and labels takes a couple of draws.
// Plain data and CPU work only: the GL backend draws the batches, the null one counts them.

#include "platform/ui/UiDrawList.h"

#include <cstdint>
#include <vector>

namespace platform {

enum class UiProgram : std::uint8_t {
    Box,     // rectangles and rounded rectangles, with or without an outline
    Round,   // ellipses and rings, with or without an outline
    Fill,    // any shape with a radial or horizontal fill
    Glyph,   // text from the atlas pages
    Texture, // raw images
};
constexpr int kUiProgramCount = 5;

UiProgram ProgramOf(const UiQuad& quad);

struct UiBatch {
    UiProgram program = UiProgram::Box;
    std::uint32_t texture = 0; // atlas page + 1 for glyphs, texture handle for images
    std::uint32_t first = 0;   // into UiBatches::order
    std::uint32_t count = 0;
    glm::vec4 bounds{0.0f};    // what the batch's quads may cover, for the overlap test
};

class UiBatches {
public:
    // How many batches back a quad looks for one to join; bounds the work per quad.
    static constexpr int kLookBack = 16;

    // Batches the quads of the list for which `use(quad)` is true (a backend leaves out
    // quads it cannot draw). Allocates only while the list grows past its largest size.
    template <class Use> void Build(const UiDrawList& list, Use use) {
        Begin(list.quads.size());
        for (std::uint32_t i = 0; i < list.quads.size(); ++i) {
            if (use(list.quads[i])) {
                Add(list.quads[i], i);
            }
        }
        Finish();
    }
    void Build(const UiDrawList& list) {
        Build(list, [](const UiQuad&) { return true; });
    }

    const std::vector<UiBatch>& Batches() const { return batches_; }
    // Quad indices of the list, batch by batch, in the order they are drawn.
    const std::vector<std::uint32_t>& Order() const { return order_; }

private:
    void Begin(std::size_t quads);
    void Add(const UiQuad& quad, std::uint32_t index);
    void Finish();

    std::vector<UiBatch> batches_;
    std::vector<std::uint32_t> batchOf_; // per quad of the list; UINT32_MAX when left out
    std::vector<std::uint32_t> order_;
    std::vector<std::uint32_t> fill_;
};

} // namespace platform
