#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/log/Log.h"
#include "platform/render/ImageCodec.h"

namespace platform {
namespace {

// Copies a decoded surface into out as RGBA bytes, whatever format it was decoded in.
bool CopySurface(SDL_Surface* decoded, Image& out) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (rgba == nullptr) {
        Log::Error(std::string("image: cannot convert to RGBA: ") + SDL_GetError());
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
    out.rgba.resize(row * static_cast<std::size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* src = static_cast<const std::uint8_t*>(rgba->pixels) +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch);
        std::memcpy(out.rgba.data() + static_cast<std::size_t>(y) * row, src, row);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

} // namespace

bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out) {
    out = {};
    if (bytes.empty()) {
        Log::Error("image: nothing to decode, the data is empty");
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* decoded = rw != nullptr ? IMG_Load_RW(rw, 1) : nullptr;
    if (decoded == nullptr) {
        Log::Error(std::string("image: cannot decode ") + std::to_string(bytes.size()) +
                   " bytes as PNG or JPEG: " + IMG_GetError());
        return false;
    }
    return CopySurface(decoded, out);
}

bool LoadImageFile(const std::string& path, Image& out) {
    out = {};
    SDL_Surface* decoded = IMG_Load(path.c_str());
    if (decoded == nullptr) {
        Log::Error("image: cannot load \"" + path + "\": " + IMG_GetError());
        return false;
    }
    return CopySurface(decoded, out);
}

bool SavePng(const Image& image, const std::string& path) {
    if (!image.IsValid()) {
        Log::Error("image: not saving \"" + path + "\", the image has no pixels or the wrong size");
        return false;
    }
    // SDL only reads the pixels here, the cast drops const for its C interface.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        Log::Error(std::string("image: cannot wrap pixels for saving: ") + SDL_GetError());
        return false;
    }
    const int result = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (result != 0) {
        Log::Error("image: cannot write \"" + path + "\": " + IMG_GetError());
        return false;
    }
    return true;
}

} // namespace platform
