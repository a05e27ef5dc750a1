/*
 * Asks the current renderer for the frame's pixels and encodes them as PNG, so the caller owns
 * plain bytes and has no texture to free.
 */
#include "social/ScreenPicture.h"

#include "platform/log/Log.h"
#include "platform/render/Image.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/RenderSystem.h"

#include <string>

std::vector<std::uint8_t> ScreenAsPng(std::string_view who) {
    platform::RenderSystem* render = platform::RenderSystem::Current();
    if (render == nullptr) {
        platform::Log::Warning(std::string(who) + ": no renderer; nothing captured");
        return {};
    }
    platform::Renderer& renderer = render->GetRenderer();
    platform::Image pixels;
    const platform::TextureHandle texture = renderer.CaptureScreenTexture(pixels);
    // The handle can be empty; only a real one is given back.
    if (texture) {
        renderer.DestroyTexture(texture); // only the pixels are kept
    }
    return platform::EncodePng(pixels);
}
