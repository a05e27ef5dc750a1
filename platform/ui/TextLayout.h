#pragma once
// Line layout of UTF-8 text over the glyph atlas: line breaks, alignment in a box, measuring.
// Pure functions over plain data, so tests can check them without a screen.

#include "platform/ui/FontAtlas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace platform {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    FontStyle font = FontStyle::Regular;
    int pixelSize = 24;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f; // times the font's line height
    bool operator==(const TextStyle&) const = default;
};

// One glyph quad, relative to the box's bottom-left corner, on whole pixels.
struct PlacedGlyph {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec4 uv{0.0f};
    std::uint16_t page = 0;
};

struct TextExtent {
    glm::vec2 size{0.0f}; // widest line; ascender to the last line's descender
    int lines = 0;
};

// Lays text out in a box of `box` pixels into `out` (cleared first; it allocates only when it
// has to grow). Lines break at '\n' and, with wrap, at the space before a word that would
// cross the box's width; a word longer than the width keeps a line of its own and overflows.
// Text larger than the box overflows the way its alignment points. Bad UTF-8 bytes show as
// the replacement character.
TextExtent LayoutText(FontAtlas& atlas, const TextStyle& style, std::string_view text,
                      glm::vec2 box, std::vector<PlacedGlyph>& out);

// The size the text takes; lines break as above when wrap is on and maxWidth > 0.
TextExtent MeasureText(FontAtlas& atlas, const TextStyle& style, std::string_view text,
                       float maxWidth);

// The next code point of UTF-8 text at byte `i`, advancing `i`; U+FFFD for a bad sequence.
char32_t NextCodepoint(std::string_view text, std::size_t& i);

// A text's last layout, kept so that an unchanged label costs a comparison per frame and a
// changed one re-uses its storage.
struct TextLayoutCache {
    std::string text;
    TextStyle style;
    glm::vec2 box{-1.0f};
    std::vector<PlacedGlyph> glyphs;
    TextExtent extent;
    // Characters the text may show later (a score's digits): rasterised whenever the style
    // changes, so that a later text made of them finds every glyph ready and allocates
    // nothing.
    std::string ahead;
    bool aheadReady = false;
    float aheadSoftness = 0.0f; // the soft shadows of `ahead` are made for this blur

    // Lays out again only when the text, style or box changed since the last call, or
    // `ahead` was set since; a new style first rasterises the characters of `ahead`, and
    // with a shadow blur above 0 their soft shadows too (FontAtlas::Shadow).
    const std::vector<PlacedGlyph>& Update(FontAtlas& atlas, const TextStyle& newStyle,
                                           std::string_view newText, glm::vec2 newBox,
                                           float shadowSoftness = 0.0f);
};

} // namespace platform
