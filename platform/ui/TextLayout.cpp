/*
 * Breaks UTF-8 text into lines and turns them into glyph quads placed in a box. MeasureText walks
 * the lines for the widest one and their count; LayoutText calls it first, because the first
 * baseline depends on that count, then finds the same lines again and places their glyphs from the
 * top down. Alignment holds only while NextLine and PlaceLine add up advances and kerning in the
 * same way. TextLayoutCache keeps the last result and skips the work while its inputs stay equal.
 */
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One line of text: bytes [begin, end) are drawn, the next line starts at `next`.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    // Lies past `end` by the bytes that are not drawn: a line break, or the spaces at a wrap.
    std::size_t next = 0;
    float width = 0.0f;
};

std::size_t SkipSpaces(std::string_view text, std::size_t i) {
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    return i;
}

// Finds the line that starts at byte `start`.
Line NextLine(FontAtlas& atlas, const TextStyle& style, std::string_view text, std::size_t start,
              float maxWidth) {
    const bool wraps = style.wrap && maxWidth > 0.0f;
    Line line{start, text.size(), text.size(), 0.0f};
    std::size_t breakAt = std::string_view::npos;
    float widthAtBreak = 0.0f;
    float width = 0.0f;
    const GlyphInfo* previous = nullptr;
    std::size_t i = start;
    while (i < text.size()) {
        // NextCodepoint moves `i` on, so the first byte is kept here to end a line before this
        // character.
        const std::size_t at = i;
        const char32_t cp = NextCodepoint(text, i);
        if (cp == U'\n') {
            line.end = at;
            line.next = i;
            line.width = width;
            return line;
        }
        const GlyphInfo& g = atlas.Glyph(style.font, style.pixelSize, cp);
        const float kern =
            previous != nullptr ? atlas.Kerning(style.font, style.pixelSize, *previous, g) : 0.0f;
        if (cp == U' ') {
            // A space that opens the line is no break point, as breaking there would leave an
            // empty line.
            if (width > 0.0f && breakAt != at) {
                breakAt = at;
                widthAtBreak = width;
            }
        } else if (wraps && breakAt != std::string_view::npos &&
                   width + kern + g.advance > maxWidth) {
            line.end = breakAt;
            line.next = SkipSpaces(text, breakAt);
            line.width = widthAtBreak;
            return line;
        }
        width += kern + g.advance;
        previous = &g;
    }
    line.width = width;
    return line;
}

float AlignX(TextAlignment a, float boxWidth, float lineWidth) {
    switch (a) {
    case TextAlignment::UpperCenter:
    case TextAlignment::MiddleCenter:
    case TextAlignment::LowerCenter:
        // Negative when the line is wider than the box: 130 in a box of 100 starts at -15 here and
        // at -30 when right-aligned.
        return std::round((boxWidth - lineWidth) * 0.5f);
    case TextAlignment::UpperRight:
    case TextAlignment::MiddleRight:
    case TextAlignment::LowerRight:
        return std::round(boxWidth - lineWidth);
    default:
        return 0.0f;
    }
}

// The baseline of the first line, from the box's bottom edge.
float FirstBaseline(TextAlignment a, const FontMetrics& m, float lineStep, int lines,
                    float boxHeight) {
    // With ascender 20, descender -5, a step of 30 and two lines, the block is 55 high. In a box
    // of 100 the first baseline is then 80 for upper, 58 for middle (57.5 rounded) and 35 for
    // lower, where the second baseline at 5 puts the descender on the bottom edge.
    const float block = m.ascender - m.descender + lineStep * static_cast<float>(lines - 1);
    switch (a) {
    case TextAlignment::MiddleLeft:
    case TextAlignment::MiddleCenter:
    case TextAlignment::MiddleRight:
        return std::round((boxHeight + block) * 0.5f - m.ascender);
    case TextAlignment::LowerLeft:
    case TextAlignment::LowerCenter:
    case TextAlignment::LowerRight:
        return std::round(block - m.ascender);
    default:
        return std::round(boxHeight - m.ascender);
    }
}

void PlaceLine(FontAtlas& atlas, const TextStyle& style, std::string_view text, const Line& line,
               glm::vec2 origin, std::vector<PlacedGlyph>& out) {
    float pen = 0.0f;
    const GlyphInfo* previous = nullptr;
    std::size_t i = line.begin;
    while (i < line.end) {
        const char32_t cp = NextCodepoint(text, i);
        const GlyphInfo& g = atlas.Glyph(style.font, style.pixelSize, cp);
        if (previous != nullptr) {
            pen += atlas.Kerning(style.font, style.pixelSize, *previous, g);
        }
        // A glyph without pixels, such as a space, adds no quad but still moves the pen.
        if (g.size.x > 0.0f) {
            PlacedGlyph p;
            p.min = origin + glm::vec2(pen, 0.0f) + g.offset;
            p.max = p.min + g.size;
            p.uv = g.uv;
            p.page = g.page;
            out.push_back(p);
        }
        pen += g.advance;
        previous = &g;
    }
}

} // namespace

// Needs i < text.size(), since the lead byte is read unchecked. Every path advances `i` by at
// least one byte, which is what ends the callers' loops.
char32_t NextCodepoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        // A continuation byte without a lead, or a byte from 0xF8 up.
        ++i;
        return kReplacement;
    }
    // Checked before the loop below so that it can't read past the end of a cut-off sequence.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char c = byte(i + static_cast<std::size_t>(k));
        if ((c & 0xC0) != 0x80) {
            // Skips the lead byte alone, so the byte that broke the sequence is decoded next: C3
            // 41 gives U+FFFD, then 'A'.
            ++i;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

TextExtent MeasureText(FontAtlas& atlas, const TextStyle& style, std::string_view text,
                       float maxWidth) {
    TextExtent extent;
    if (text.empty() || !atlas.IsOpen()) {
        return extent;
    }
    const FontMetrics& m = atlas.Metrics(style.font, style.pixelSize);
    std::size_t start = 0;
    do {
        const Line line = NextLine(atlas, style, text, start, maxWidth);
        extent.size.x = std::max(extent.size.x, line.width);
        ++extent.lines;
        start = line.next;
        if (line.next == text.size() && line.end < line.next && text.back() == '\n') {
            ++extent.lines; // a closing line break opens an empty last line
        }
    } while (start < text.size());
    // Rounded to keep baselines whole pixels apart; LayoutText must use the same step, or the
    // block height won't match the placed lines.
    const float lineStep = std::round(m.lineHeight * style.lineSpacing);
    extent.size.y = m.ascender - m.descender + lineStep * static_cast<float>(extent.lines - 1);
    return extent;
}

TextExtent LayoutText(FontAtlas& atlas, const TextStyle& style, std::string_view text,
                      glm::vec2 box, std::vector<PlacedGlyph>& out) {
    out.clear();
    const TextExtent extent = MeasureText(atlas, style, text, box.x);
    // No lines means empty text or an atlas that is not open; `out` is already cleared.
    if (extent.lines == 0) {
        return extent;
    }
    const FontMetrics& m = atlas.Metrics(style.font, style.pixelSize);
    const float lineStep = std::round(m.lineHeight * style.lineSpacing);
    float baseline = FirstBaseline(style.alignment, m, lineStep, extent.lines, box.y);
    std::size_t start = 0;
    do {
        const Line line = NextLine(atlas, style, text, start, box.x);
        PlaceLine(atlas, style, text, line, {AlignX(style.alignment, box.x, line.width), baseline},
                  out);
        baseline -= lineStep;
        start = line.next;
    } while (start < text.size());
    return extent;
}

const std::vector<PlacedGlyph>& TextLayoutCache::Update(FontAtlas& atlas, const TextStyle& newStyle,
                                                        std::string_view newText,
                                                        glm::vec2 newBox, float shadowSoftness) {
    // ReserveGlyphs clears aheadReady, so new reserved characters get past the early return even
    // when the label itself is unchanged.
    const bool aheadStale = !aheadReady || !(newStyle == style) || shadowSoftness != aheadSoftness;
    if (newStyle == style && newBox == box && newText == text && !aheadStale) {
        return glyphs;
    }
    if (aheadStale) {
        for (std::size_t i = 0; i < ahead.size();) {
            const GlyphInfo& g = atlas.Glyph(newStyle.font, newStyle.pixelSize, NextCodepoint(ahead, i));
            if (shadowSoftness > 0.0f && g.size.x > 0.0f) {
                atlas.Shadow(g.page, g.uv, shadowSoftness);
            }
        }
        aheadReady = true;
        aheadSoftness = shadowSoftness;
    }
    text.assign(newText);
    style = newStyle;
    box = newBox;
    // A starting capacity lets a short label grow later without reallocating.
    if (glyphs.capacity() < 64) {
        glyphs.reserve(64);
    }
    extent = LayoutText(atlas, style, text, box, glyphs);
    return glyphs;
}

} // namespace platform
