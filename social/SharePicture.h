#pragma once
// The picture the game shares: the game's own render of a ship flying into a tunnel piece,
// with the title over it. It is drawn once per launch, at the first share, off screen and far
// from the play area (the scene's cameras never see the staging), and kept in memory after.

#include "platform/render/Image.h"
#include "platform/scene/FieldTypes.h"

namespace platform {
class FontAtlas;
}

class SharePicture {
public:
    // The picture, drawing it on the first call; an empty image, with a log line, when there
    // is no renderer to draw with.
    static const platform::Image& Get(const platform::TemplateRef& piece,
                                      const platform::TemplateRef& ship);
    // Forgets the kept picture (tests, a new scene).
    static void Forget();

    // Writes `text` in bold white, `pixelSize` high, centred on x at `baselineY` (pixels from
    // the top), blending its coverage over the picture.
    static void DrawTitle(platform::Image& picture, platform::FontAtlas& atlas,
                          std::string_view text, int pixelSize, int baselineY);

private:
    static bool Render(const platform::TemplateRef& piece, const platform::TemplateRef& ship,
                       platform::Image& out);
};
