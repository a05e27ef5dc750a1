#pragma once
// The pixel size a PNG or JPEG gives in its header, read without decoding anything: a picture
// from outside is measured before any of its pixels are made, so that a small file claiming
// gigabytes of pixels can be turned away for the cost of reading a few bytes.

#include <cstdint>
#include <span>

namespace platform {

struct ImageHeader {
    int width = 0;
    int height = 0;
};

// True for a PNG (its IHDR) or a baseline or progressive JPEG (its first frame header);
// false for anything else, a header cut short included.
bool ReadImageHeader(std::span<const std::uint8_t> bytes, ImageHeader& out);

} // namespace platform
