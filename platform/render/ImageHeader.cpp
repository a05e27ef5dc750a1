#include "platform/render/ImageHeader.h"

#include <cstddef>

namespace platform {
namespace {

uint32_t Big32(std::span<const std::uint8_t> b, std::size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

uint32_t Big16(std::span<const std::uint8_t> b, std::size_t at) {
    return (uint32_t{b[at]} << 8) | uint32_t{b[at + 1]};
}

bool ReadPng(std::span<const std::uint8_t> b, ImageHeader& out) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, then the IHDR chunk: length, type, width, height.
    if (b.size() < 24) {
        return false;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        if (b[i] != kSignature[i]) {
            return false;
        }
    }
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R') {
        return false;
    }
    const uint32_t width = Big32(b, 16);
    const uint32_t height = Big32(b, 20);
    // The format allows up to 2^31 - 1 on each side.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
        return false;
    }
    out = {static_cast<int>(width), static_cast<int>(height)};
    return true;
}

// Start-of-frame markers: C0 to CF but for C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic conditioning).
bool IsFrameMarker(std::uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the segments up to the first frame header. Every step moves on by at least one
// byte, so any input ends the walk.
bool ReadJpeg(std::span<const std::uint8_t> b, ImageHeader& out) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
        return false;
    }
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) {
            return false;
        }
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return false; // the end, or the scan, before any frame header
        }
        const std::size_t length = Big16(b, at + 2);
        if (length < 2) {
            return false;
        }
        if (IsFrameMarker(marker)) {
            // Length, precision, height, width.
            if (length < 7 || at + 9 > b.size()) {
                return false;
            }
            out = {static_cast<int>(Big16(b, at + 7)), static_cast<int>(Big16(b, at + 5))};
            return true;
        }
        at += 2 + length;
    }
    return false;
}

} // namespace

bool ReadImageHeader(std::span<const std::uint8_t> bytes, ImageHeader& out) {
    return ReadPng(bytes, out) || ReadJpeg(bytes, out);
}

} // namespace platform
