/*
 * Gives showcase objects behaviour through two components that the registry knows by name. The
 * clicker turns each call of its Click operation into a new label text. The checker uploads a
 * generated texture in Start, shows it on its object's raw image, and keeps the id so OnDestroy
 * can free it.
 */
#include "app/Showcase.h"

#include "platform/render/Image.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

#include <cstdio>

void ShowcaseClicker::Describe(platform::TypeBuilder<ShowcaseClicker>& t) {
    t.Field("label", &ShowcaseClicker::label);
    t.Field("presses", &ShowcaseClicker::presses);
    t.Op("Click", &ShowcaseClicker::Click);
}

void ShowcaseClicker::Click() {
    ++presses;
    // The press counts even when the label resolves to nothing.
    if (platform::Text* text = label.Get()) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "Pressed %d time%s", presses, presses == 1 ? "" : "s");
        text->SetText(buffer);
    }
}

void ShowcaseChecker::Describe(platform::TypeBuilder<ShowcaseChecker>&) {}

void ShowcaseChecker::Start() {
    platform::RenderSystem* render = platform::RenderSystem::Current();
    auto* raw = gameObject().GetComponent<platform::RawImage>();
    // Returning here leaves texture_ at 0, so OnDestroy has nothing to free.
    if (render == nullptr || raw == nullptr) {
        return;
    }
    platform::Image image;
    image.width = 64;
    image.height = 64;
    image.rgba.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Squares are 8 pixels wide: x=8, y=0 sums to 1 and is dark, x=8, y=8 sums to 2 and is
            // light.
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            uint8_t* p = image.rgba.data() + (y * 64 + x) * 4;
            p[0] = light ? 255 : 0x8A;
            p[1] = light ? 0xD2 : 0x5C;
            p[2] = light ? 0x3F : 0xFF;
            p[3] = 255;
        }
    }
    const platform::TextureHandle handle = render->GetRenderer().CreateTexture(image);
    texture_ = handle.id;
    raw->SetTexture(handle, {64, 64});
}

void ShowcaseChecker::OnDestroy() {
    platform::RenderSystem* render = platform::RenderSystem::Current();
    // The image lets go of the texture before it is destroyed, so it is not left holding a dead
    // handle.
    if (texture_ != 0 && render != nullptr) {
        if (auto* raw = gameObject().GetComponent<platform::RawImage>()) {
            raw->SetTexture({});
        }
        render->GetRenderer().DestroyTexture({texture_});
    }
}

void RegisterShowcaseTypes(platform::TypeRegistry& registry) {
    registry.Register<ShowcaseClicker>("ShowcaseClicker");
    registry.Register<ShowcaseChecker>("ShowcaseChecker");
}
