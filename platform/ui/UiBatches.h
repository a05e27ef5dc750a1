#pragma once
// How a drawing backend cuts the interface's draw list into draws: each quad goes to the
// program for its kind (a shader that does only that kind's work per pixel) and, for glyphs
// and textures, the texture it samples. A quad joins an earlier batch of the same program and
// texture when it overlaps nothing drawn after that batch (piece by piece, not just by the
// batches' bounds), so the picture is the same as drawing the list in order while a canvas
// of buttons and labels takes a few draws.
//
// A box (rectangle or rounded rectangle) with a sizeable inside is cut in pieces along pixel
// boundaries: the inside, where its edge and outline do not reach and every pixel is just its
// colour, goes to the flat program; only the rim around it pays for the distance to the edge.
// The pieces cover each pixel of the box once, so the picture stays the same. A quad that
// cannot change a pixel (clipped away, or nothing but transparent colour) is left out.
// Plain data and CPU work only: the GL backend draws the batches, the null one counts them.

#include "platform/ui/UiDrawList.h"

#include <cstdint>
#include <vector>

namespace platform {

enum class UiProgram : std::uint8_t {
    Flat,    // the inside of a box away from its edge and outline: one colour, no distance
    Box,     // rectangles and rounded rectangles, with or without an outline
    Round,   // ellipses and rings, with or without an outline
    Fill,    // any shape with a radial or horizontal fill
    Glyph,   // text from the atlas pages
    Texture, // raw images
};
constexpr int kUiProgramCount = 6;

// The program that draws a quad whole (a box's flat inside is drawn by UiProgram::Flat).
UiProgram ProgramOf(const UiQuad& quad);

// The corner radius a shape is drawn with, in pixels: a plain rectangle has square corners
// whatever its image's cornerRadius says; a rounded one at most half its shorter side.
float CornerRadiusOf(const UiQuad& quad);

struct UiBatch {
    UiProgram program = UiProgram::Box;
    std::uint32_t texture = 0; // atlas page + 1 for glyphs, texture handle for images
    std::uint32_t first = 0;   // into UiBatches::Pieces()
    std::uint32_t count = 0;
    glm::vec4 bounds{0.0f};    // what the batch's pieces may cover, for the overlap test
};

// One instance to draw: the part of a quad of the list inside `clip` (pixels, the quad's
// layout). A quad drawn whole is one piece whose clip is the quad's own clip, cut to the
// pixels it may touch.
struct UiPiece {
    std::uint32_t quad = 0;
    glm::vec4 clip{0.0f};
};

class UiBatches {
public:
    // How many batches back a piece looks for one to join; bounds the work per piece.
    static constexpr int kLookBack = 16;
    // A box is cut only when its flat inside saves at least this many pixels of the box
    // program: below it the extra pieces cost more than the pixels they spare.
    static constexpr float kMinFlatPixels = 1024.0f;

    // Batches the quads of the list for which `use(quad)` is true (a backend leaves out
    // quads it cannot draw). Allocates only while the list grows past its largest size.
    template <class Use> void Build(const UiDrawList& list, Use use) {
        Begin(list);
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

    // On cuts a box into its flat inside, drawn by the flat program, and the rim around it;
    // off (the default) draws every box whole with the box program, but for one whose inside
    // is transparent: that is cut either way, to its rim alone. The cut pays where large
    // boxes cover much of the screen; otherwise the flat program's build at its first draw
    // (milliseconds on a software rasteriser) costs more than it saves. The pixel tests
    // compare both ways.
    void SetFlatInsides(bool on) { flatInsides_ = on; }

    const std::vector<UiBatch>& Batches() const { return batches_; }
    // The pieces to draw, batch by batch, in the order they are drawn.
    const std::vector<UiPiece>& Pieces() const { return pieces_; }

private:
    void Begin(const UiDrawList& list);
    void Add(const UiQuad& quad, std::uint32_t index);
    // Adds the flat inside and the rim of a box; false (nothing added) when the box is too
    // small or too round for its inside to pay.
    bool AddCutBox(const UiQuad& quad, std::uint32_t index, const glm::vec4& reach);
    void AddPiece(UiProgram program, std::uint32_t texture, const glm::vec4& clip,
                  std::uint32_t index);
    bool Overlaps(std::size_t batch, const glm::vec4& clip) const;
    void Finish();

    static constexpr std::uint32_t kNone = UINT32_MAX;
    // Batches of more pieces are tested for overlap by their bounds alone.
    static constexpr std::uint32_t kExactOverlapPieces = 256;

    struct Placed {
        std::uint32_t batch = 0;
        std::uint32_t previous = kNone; // the batch's piece placed before this one
        UiPiece piece;
    };

    glm::vec4 screen_{0.0f};
    bool flatInsides_ = false;
    std::vector<UiBatch> batches_;
    std::vector<std::uint32_t> lastOf_; // per batch, its last piece in placed_
    std::vector<Placed> placed_;        // in list order
    std::vector<UiPiece> pieces_;
    std::vector<std::uint32_t> fill_;
};

} // namespace platform
