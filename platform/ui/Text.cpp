/*
 * Packs a label's fields into the TextStyle that the layout code takes, measures the text with
 * that same style, and registers the fields by name with the type builder.
 */
#include "platform/ui/Text.h"

namespace platform {

// Leaves fontSize out: that is in reference units, while the caller passes a size already in
// pixels.
TextStyle Text::StyleAt(int pixelSize) const {
    TextStyle style;
    style.font = bold ? FontStyle::Bold : FontStyle::Regular;
    style.pixelSize = pixelSize;
    style.alignment = alignment;
    style.wrap = wrap;
    style.lineSpacing = lineSpacing;
    return style;
}

TextExtent Text::Measure(FontAtlas& atlas, int pixelSize, float maxWidth) const {
    return MeasureText(atlas, StyleAt(pixelSize), text, maxWidth);
}

void Text::Describe(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("bold", &Text::bold);
    t.Field("alignment", &Text::alignment);
    t.Field("wrap", &Text::wrap);
    t.Field("lineSpacing", &Text::lineSpacing);
    t.Field("shadow", &Text::shadow);
    t.Field("shadowOffset", &Text::shadowOffset);
    t.Field("shadowAlpha", &Text::shadowAlpha);
}

} // namespace platform
