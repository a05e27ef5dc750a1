#pragma once
// PNG and JPEG in and out, for textures (downloaded promotion images, files in assets/) and
// screen captures. Implemented over SDL2_image in platform/render/sdl/, which is opened at
// the first call (platform/library); link platform_render_image. Every failure, SDL2_image
// missing included, logs one line saying what and why, and leaves the output image empty.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/render/Image.h"

namespace platform {

// Decodes a PNG or JPEG held in memory (the format is told by its content).
bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out);
bool LoadImageFile(const std::string& path, Image& out);
// The image as the bytes of a PNG file (RGBA, alpha kept), for writing or sending
// elsewhere; empty when the image is invalid or encoding fails.
std::vector<std::uint8_t> EncodePng(const Image& image);
// Writes the image as a PNG file, replacing any file there.
bool SavePng(const Image& image, const std::string& path);

} // namespace platform
