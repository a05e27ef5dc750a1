/*
 * Renders a small staged scene once, writes the title over it and hands out the same image until
 * Forget is called. Get is the entry: it returns the kept image if valid, otherwise calls Render
 * and then adds the title and the rule to the pixels. Render puts temporary objects into the live
 * world and has to remove them before the next frame is drawn. Failure shows as an empty image,
 * which callers must expect.
 */
#include "social/SharePicture.h"

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/FontAtlas.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Far to the side of everything the scene's own cameras look at.
constexpr glm::vec3 kStage{3000.0f, 0.0f, 0.0f};
constexpr const char* kTitle = "Skyreach";

// The one image shared by Get and Forget, created on first use. Get returns a reference to it, so
// a caller still holding that reference after Forget sees an empty picture.
platform::Image& Kept() {
    static platform::Image picture;
    return picture;
}

// Returns null for an unset or empty template, which leaves that object out of the picture without
// stopping it. The angles are set after the copy is made, because it is created with the identity
// rotation.
platform::GameObject* Stage(const platform::TemplateRef& tmpl, glm::vec3 at, glm::vec3 angles) {
    if (!tmpl || tmpl.tmpl->root == nullptr) {
        return nullptr;
    }
    platform::GameObject* copy = platform::Instantiate(tmpl, at, glm::quat(1, 0, 0, 0));
    if (copy != nullptr) {
        copy->transform().SetEulerAngles(angles);
    }
    return copy;
}

// Draws the cyan rule under the title.
void DrawRule(platform::Image& picture, int y, int halfWidth, int thickness) {
    const int cx = picture.width / 2;
    // The rule grows downwards from y, and both loops are clamped to the picture, so a rule partly
    // outside is cut off and does not write past the pixels.
    for (int row = std::max(0, y); row < std::min(picture.height, y + thickness); ++row) {
        for (int x = std::max(0, cx - halfWidth); x < std::min(picture.width, cx + halfWidth); ++x) {
            std::uint8_t* p = picture.rgba.data() + (static_cast<size_t>(row) * picture.width + x) * 4;
            p[0] = 0x00;
            p[1] = 0xE5;
            p[2] = 0xFF;
            p[3] = 0xFF;
        }
    }
}

} // namespace

const platform::Image& SharePicture::Get(const platform::TemplateRef& piece,
                                         const platform::TemplateRef& ship) {
    platform::Image& picture = Kept();
    // A kept picture is returned whatever templates are passed; new ones take effect only after
    // Forget.
    if (picture.IsValid()) {
        return picture;
    }
    if (!Render(piece, ship, picture)) {
        // Clears whatever a failed render left, so the next call tries again.
        picture = {};
        return picture;
    }
    platform::FontAtlas atlas;
    std::string error;
    if (atlas.Open(platform::FontFolder(), error)) {
        // Sizes follow the picture height. At 1080 the letters are 180 pixels, the baseline is at
        // 216 + 90 = 306, and the rule starts at 306 + 36 = 342, reaches 360 to each side and is
        // 12 thick. The minimum of 24 applies below a height of 144.
        const int size = std::max(24, picture.height / 6);
        DrawTitle(picture, atlas, kTitle, size, picture.height / 5 + size / 2);
        DrawRule(picture, picture.height / 5 + size / 2 + size / 5, size * 2, std::max(2, size / 14));
    } else {
        // The picture is still kept and returned, only without title and rule.
        platform::Log::Warning("SharePicture: no font for the title: " + error);
    }
    return picture;
}

void SharePicture::Forget() {
    Kept() = {};
}

bool SharePicture::Render(const platform::TemplateRef& piece, const platform::TemplateRef& ship,
                          platform::Image& out) {
    platform::RenderSystem* render = platform::RenderSystem::Current();
    platform::World* world = platform::World::Current();
    if (render == nullptr || world == nullptr) {
        platform::Log::Warning("SharePicture: no renderer; the share picture cannot be drawn");
        return false;
    }
    // May hold a null for the piece, which is why the clean-up loop tests each entry.
    std::vector<platform::GameObject*> staged;
    // The piece's far half in view, the ship a few units ahead of the camera, banking a little.
    staged.push_back(Stage(piece, kStage + glm::vec3(0.0f, 0.0f, 30.0f), {0.0f, 0.0f, 0.0f}));
    if (platform::GameObject* model = Stage(ship, kStage + glm::vec3(0.0f, -0.6f, 4.0f),
                                            {20.0f, 180.0f, 12.0f})) {
        staged.push_back(model);
    }
    platform::GameObject* eye = world->CreateObject("SharePicture Camera");
    // Against the ship's place on the stage, the eye is 5.5 units back along z (-1.5 against 4)
    // and 1.2 higher (0.6 against -0.6).
    eye->transform().SetPosition(kStage + glm::vec3(0.0f, 0.6f, -1.5f));
    eye->transform().SetEulerAngles({6.0f, 0.0f, 0.0f});
    auto* camera = eye->AddComponent<platform::Camera>();
    camera->depth = 1000; // drawn last, over every camera of the scene
    camera->backgroundColor = {0.043f, 0.059f, 0.102f, 1.0f};
    camera->fieldOfView = 60.0f;
    camera->farClipPlane = 400.0f;
    camera->fog = platform::FogMode::ExponentialSquared;
    // The same colour as the background, so the far end of the piece fades out with no visible
    // edge.
    camera->fogColor = camera->backgroundColor;
    camera->fogDensity = 0.008f;
    const bool drawn = render->RenderToImage(1, out);
    // Removed at once and not at the end of the frame: with its depth this camera would otherwise
    // draw over the game.
    platform::DestroyImmediate(eye);
    for (platform::GameObject* g : staged) {
        if (g != nullptr) {
            platform::DestroyImmediate(g);
        }
    }
    if (!drawn || !out.IsValid()) {
        platform::Log::Warning("SharePicture: the share picture could not be drawn");
        return false;
    }
    return true;
}

// Works in two passes: the first adds up the advances to find the width, the second draws from the
// centred start. Each byte is taken as one character, so the text must not hold multi-byte ones.
void SharePicture::DrawTitle(platform::Image& picture, platform::FontAtlas& atlas,
                             std::string_view text, int pixelSize, int baselineY) {
    using platform::FontStyle;
    float width = 0.0f;
    for (const char c : text) {
        width += atlas.Glyph(FontStyle::Bold, pixelSize, static_cast<unsigned char>(c)).advance;
    }
    // With a picture 1920 wide and a text of 700, the pen starts at 610. A text wider than the
    // picture starts below zero and is clipped on both sides.
    float pen = (static_cast<float>(picture.width) - width) * 0.5f;
    const auto& pages = atlas.Pages();
    const int pageSize = platform::FontAtlas::kPageSize;
    for (const char c : text) {
        const platform::GlyphInfo& g =
            atlas.Glyph(FontStyle::Bold, pixelSize, static_cast<unsigned char>(c));
        // A glyph without a size, such as a space, draws nothing but still moves the pen below.
        if (g.size.x > 0.0f && g.page < pages.size()) {
            const std::vector<std::uint8_t>& coverage = pages[g.page].coverage;
            const int u0 = static_cast<int>(g.uv.x * pageSize);
            const int v0 = static_cast<int>(g.uv.y * pageSize);
            const int w = static_cast<int>(g.size.x);
            const int h = static_cast<int>(g.size.y);
            const int left = static_cast<int>(pen + g.offset.x);
            // Glyph offsets count upwards from the baseline while picture rows count downwards,
            // hence the subtraction: baseline 306, offset 0 and height 130 give top row 176.
            const int top = baselineY - static_cast<int>(g.offset.y + g.size.y);
            for (int y = 0; y < h; ++y) {
                const int py = top + y;
                if (py < 0 || py >= picture.height) {
                    continue;
                }
                for (int x = 0; x < w; ++x) {
                    const int px = left + x;
                    if (px < 0 || px >= picture.width) {
                        continue;
                    }
                    const std::size_t at = static_cast<std::size_t>(v0 + y) * pageSize + (u0 + x);
                    // A position outside the page counts as no coverage, which leaves the pixel as
                    // it was.
                    const unsigned a = at < coverage.size() ? coverage[at] : 0;
                    std::uint8_t* p =
                        picture.rgba.data() + (static_cast<std::size_t>(py) * picture.width + px) * 4;
                    for (int k = 0; k < 3; ++k) {
                        // Blends towards white by coverage: a channel of 100 at coverage 128
                        // becomes (100 * 127 + 255 * 128) / 255 = 177. The loop stops at three
                        // channels, so alpha is untouched.
                        p[k] = static_cast<std::uint8_t>((p[k] * (255 - a) + 255 * a) / 255);
                    }
                }
            }
        }
        // The pen stays a float, so fractions of an advance add up across the word and are cut
        // only when a letter is placed.
        pen += g.advance;
    }
}
