/*
 * Turns encoded pictures into RGBA images and images into PNG, using SDL surfaces and SDL2_image.
 * Decoding, from memory or from a path, ends in CopySurface, which takes over the decoded surface;
 * encoding starts in WrapPixels, whose surface borrows the image's pixels. To encode into memory,
 * EncodePng gives the library a stream whose callbacks grow a byte vector. Each public function
 * checks the table from Img before calling through it.
 */
#include <cstring>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "platform/library/SharedLibrary.h"
#include "platform/log/Log.h"
#include "platform/render/ImageCodec.h"

namespace platform {

// SDL2_image's functions, opened at the first picture (platform/library).
#define SKYREACH_IMG_FUNCTIONS(X) \
    X(Load, IMG_Load) X(Load_RW, IMG_Load_RW) X(SavePNG, IMG_SavePNG) X(SavePNG_RW, IMG_SavePNG_RW)
SKYREACH_LIBRARY(ImgFunctions, OpenImageLibrary, SKYREACH_IMAGE_SONAME, SKYREACH_IMG_FUNCTIONS)

namespace {

// SDL2_image's functions; null when it cannot be used, which Unusable then says.
const ImgFunctions* Img() {
    return OpenImageLibrary().Get();
}

void Unusable(const std::string& what) {
    Log::Error("image: " + what + ": SDL2_image cannot be used (" + OpenImageLibrary().error + ")");
}

// Copies a decoded surface into out as RGBA bytes, whatever format it was decoded in.
bool CopySurface(SDL_Surface* decoded, Image& out) {
    // RGBA32 means the bytes lie in the order R, G, B, A in memory on either endianness, which a
    // format named by packed bits would not promise.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a new surface, so the decoded one is released here on success and
    // failure alike; callers must not use or free it afterwards.
    SDL_FreeSurface(decoded);
    if (rgba == nullptr) {
        Log::Error(std::string("image: cannot convert to RGBA: ") + SDL_GetError());
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    // Image rows are packed, while a surface may pad each row up to its pitch, so rows are copied
    // one at a time. At width 3 a row is 12 bytes, and the next source row starts pitch bytes on.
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

// Lends the image's pixels to SDL as a surface; SDL only reads them while saving, so the
// cast that drops const for its C interface is safe. Null, with a log line, on failure.
SDL_Surface* WrapPixels(const Image& image) {
    // The surface neither copies nor frees these pixels, so the image must stay alive and
    // unchanged in size until the surface is freed.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        Log::Error(std::string("image: cannot wrap pixels for saving: ") + SDL_GetError());
    }
    return surface;
}

// An SDL stream that appends to a byte vector, so the PNG writer can target memory of any
// size. Seeking is supported because writers may go back to patch a header.
struct VectorStream {
    std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t position = 0;
};

VectorStream& StreamOf(SDL_RWops* rw) {
    // Works only on a stream whose data1 points at a VectorStream, as EncodePng sets it up.
    return *static_cast<VectorStream*>(rw->hidden.unknown.data1);
}

Sint64 StreamSize(SDL_RWops* rw) {
    return static_cast<Sint64>(StreamOf(rw).bytes->size());
}

Sint64 StreamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    VectorStream& s = StreamOf(rw);
    // RW_SEEK_SET keeps this base of 0. With 100 bytes written, an offset of -4 from RW_SEEK_END
    // gives 96.
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) {
        base = static_cast<Sint64>(s.position);
    } else if (whence == RW_SEEK_END) {
        base = static_cast<Sint64>(s.bytes->size());
    }
    const Sint64 target = base + offset;
    if (target < 0) {
        return SDL_SetError("seek before the start of the stream");
    }
    // A target past the end is accepted: the next write grows the vector, and the gap is filled
    // with zeros.
    s.position = static_cast<std::size_t>(target);
    return target;
}

size_t StreamRead(SDL_RWops*, void*, size_t, size_t) {
    // The stream is for writing only; zero objects read is how SDL reports the end or an error.
    return 0;
}

size_t StreamWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    VectorStream& s = StreamOf(rw);
    const std::size_t n = size * count;
    // Grows only when the write passes the end, so a header patched after a seek back is
    // overwritten in place. With 100 bytes and position 90, writing 20 bytes grows the vector to
    // 110.
    if (s.bytes->size() < s.position + n) {
        s.bytes->resize(s.position + n);
    }
    std::memcpy(s.bytes->data() + s.position, data, n);
    s.position += n;
    // SDL2 expects the number of objects written here, not the number of bytes.
    return count;
}

int StreamClose(SDL_RWops* rw) {
    // Frees only SDL's record; the VectorStream and its bytes belong to EncodePng.
    SDL_FreeRW(rw);
    return 0;
}

} // namespace

bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out) {
    out = {};
    if (bytes.empty()) {
        Log::Error("image: nothing to decode, the data is empty");
        return false;
    }
    const ImgFunctions* img = Img();
    if (img == nullptr) {
        Unusable("cannot decode " + std::to_string(bytes.size()) + " bytes as PNG or JPEG");
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes the library close the stream, also when decoding fails, so nothing is left to
    // close here.
    SDL_Surface* decoded = rw != nullptr ? img->Load_RW(rw, 1) : nullptr;
    if (decoded == nullptr) {
        Log::Error(std::string("image: cannot decode ") + std::to_string(bytes.size()) +
                   " bytes as PNG or JPEG: " + SDL_GetError());
        return false;
    }
    return CopySurface(decoded, out);
}

bool LoadImageFile(const std::string& path, Image& out) {
    out = {};
    const ImgFunctions* img = Img();
    if (img == nullptr) {
        Unusable("cannot load \"" + path + "\"");
        return false;
    }
    SDL_Surface* decoded = img->Load(path.c_str());
    if (decoded == nullptr) {
        Log::Error("image: cannot load \"" + path + "\": " + SDL_GetError());
        return false;
    }
    return CopySurface(decoded, out);
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
    std::vector<std::uint8_t> bytes;
    if (!image.IsValid()) {
        Log::Error("image: not encoding, the image has no pixels or the wrong size");
        return bytes;
    }
    const ImgFunctions* img = Img();
    if (img == nullptr) {
        Unusable("cannot encode a PNG");
        return bytes;
    }
    SDL_Surface* surface = WrapPixels(image);
    SDL_RWops* rw = surface != nullptr ? SDL_AllocRW() : nullptr;
    if (rw == nullptr) {
        // Reached when either allocation fails, so the surface may be null, which SDL_FreeSurface
        // ignores.
        SDL_FreeSurface(surface);
        return bytes;
    }
    // The stream record is a local that SDL points to, so the stream must be closed before this
    // function returns; the 1 passed to SavePNG_RW does that.
    VectorStream stream{&bytes, 0};
    rw->size = StreamSize;
    rw->seek = StreamSeek;
    rw->read = StreamRead;
    rw->write = StreamWrite;
    rw->close = StreamClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &stream;
    const int result = img->SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (result != 0) {
        Log::Error(std::string("image: cannot encode a ") + std::to_string(image.width) + " x " +
                   std::to_string(image.height) + " PNG: " + SDL_GetError());
        // A failed save may have left part of a PNG behind; an empty result is how the caller
        // learns of the failure.
        bytes.clear();
    }
    return bytes;
}

bool SavePng(const Image& image, const std::string& path) {
    if (!image.IsValid()) {
        Log::Error("image: not saving \"" + path + "\", the image has no pixels or the wrong size");
        return false;
    }
    const ImgFunctions* img = Img();
    if (img == nullptr) {
        Unusable("cannot write \"" + path + "\"");
        return false;
    }
    SDL_Surface* surface = WrapPixels(image);
    if (surface == nullptr) {
        return false;
    }
    const int result = img->SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (result != 0) {
        Log::Error("image: cannot write \"" + path + "\": " + SDL_GetError());
        return false;
    }
    return true;
}

} // namespace platform
