#pragma once
// A text label: UTF-8 text in DejaVu Sans (or Sans Bold), `fontSize` reference units high,
// placed in the element's rect by `alignment`, wrapped at the rect's width when `wrap` is on.
// The glyphs are rasterised at the final pixel size (font size x canvas scale), so labels are
// crisp on every screen; an element scale such as a panel's entrance scales the quads.
//
// Writing `text` (or SetText) is all it takes: the label is laid out again the next frame it
// is drawn, and an unchanged label costs one comparison. Once its glyphs are known and its
// storage is large enough, changing the text allocates nothing (a score label each frame).

#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Text : public Graphic {
public:
    std::string text;
    int32_t fontSize = 24; // reference units
    bool bold = false;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    // A soft dark copy under the text, offset by `shadowOffset` units (x right, y up).
    bool shadow = false;
    glm::vec3 shadowOffset{2.0f, -2.0f, 0.0f};
    float shadowAlpha = 0.6f;

    Text() { raycastTarget = false; }

    // Copies into the existing storage: no allocation while the capacity suffices.
    void SetText(std::string_view value) { text.assign(value); }
    // Characters the label may show later, such as the digits of a score: their glyphs are
    // rasterised with the label's next layout and again whenever its size changes, so that
    // changing the text to any of them allocates nothing.
    void ReserveGlyphs(std::string_view characters) {
        cache_.ahead.assign(characters);
        cache_.aheadReady = false;
    }

    // The size the text takes at `pixelSize`, in pixels, wrapped at `maxWidth` pixels (0:
    // no wrapping); for layout code that sizes a rect to its label.
    TextExtent Measure(FontAtlas& atlas, int pixelSize, float maxWidth) const;
    // The style this label is drawn with at `pixelSize`.
    TextStyle StyleAt(int pixelSize) const;

    static void Describe(TypeBuilder<Text>& t);

private:
    friend class UiSystem;
    TextLayoutCache cache_;
};

} // namespace platform
