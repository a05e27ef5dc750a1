// The size a picture's header gives, read without decoding: PNG and JPEG, and every way a
// header from outside can be short, wrong or made to loop.

#include "platform/render/ImageHeader.h"
#include "common/CaseName.h"
#include "platform/render/ImageCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes a real picture at four bytes a pixel, so that the cases below damage a genuine header.
Bytes RealPng(int width, int height) {
    platform::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width * height * 4), 128);
    return platform::EncodePng(image);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// A JPEG's segments up to its frame header (SOFn with the given marker), 640 x 480.
const Bytes kSoi = {0xFF, 0xD8};
const Bytes kApp0 = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
// Height comes before width in a frame header: 0x01E0 is 480 and 0x0280 is 640. The segment length
// of 17 counts its own two bytes but not the marker's two.
Bytes Frame(std::uint8_t marker) {
    return {0xFF, marker, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03,
            1,    0x22,   0,    2,    0x11, 1,    3,    0x11, 1};
}

// Where read is false the width and height are fillers, as the test does not look at them.
struct HeaderCase {
    const char* name;
    Bytes bytes;
    bool read;
    int width;
    int height;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.name;
}

class ImageHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ImageHeaders, GiveTheSizeOrNothing) {
    const HeaderCase& c = GetParam();
    platform::ImageHeader header;
    ASSERT_EQ(platform::ReadImageHeader(c.bytes, header), c.read);
    if (c.read) {
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
    }
}

// The size must not exceed the input's, since resize would then pad with zeros instead of cutting.
Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

// Overwrites bytes in place and leaves the length alone. The patch must fit inside the input, as
// std::copy does not check the end.
Bytes Patched(Bytes b, size_t at, Bytes with) {
    std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
}

// In a PNG the first chunk's type is at byte 12, the width at 16 and the height at 20. The header
// fields needed thus end at byte 24, and a cut to 23 is one byte short. A width of 0x80000000 is
// over the format's limit of 2^31 - 1. A JPEG segment length includes its own two bytes, so zero
// is invalid and could keep a reader from moving on. Marker 0xC4 lies among the frame markers but
// holds Huffman tables, so the size must come from the frame after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ImageHeaders,
    ::testing::Values(
        HeaderCase{"Png", RealPng(5, 3), true, 5, 3},
        HeaderCase{"PngClaimingABillionPixels",
                   Patched(RealPng(5, 3), 16, {0, 0, 0x40, 0, 0, 0, 0x40, 0}), true, 16384, 16384},
        HeaderCase{"PngBeyondItsFormat", Patched(RealPng(5, 3), 16, {0x80, 0, 0, 0}), false, 0, 0},
        HeaderCase{"PngCutInItsHeader", Cut(RealPng(5, 3), 23), false, 0, 0},
        HeaderCase{"PngWithoutHeaderChunk", Patched(RealPng(5, 3), 12, {'I', 'D', 'A', 'T'}), false,
                   0, 0},
        HeaderCase{"JpegBaseline", Join({kSoi, kApp0, Frame(0xC0)}), true, 640, 480},
        HeaderCase{"JpegProgressiveAfterFillBytes", Join({kSoi, kApp0, {0xFF, 0xFF}, Frame(0xC2)}),
                   true, 640, 480},
        HeaderCase{"JpegHuffmanTableIsNoFrame",
                   Join({kSoi, {0xFF, 0xC4, 0x00, 0x03, 0x00}, Frame(0xC1)}), true, 640, 480},
        HeaderCase{"JpegScanBeforeAnyFrame", Join({kSoi, {0xFF, 0xDA, 0x00, 0x02}}), false, 0, 0},
        HeaderCase{"JpegZeroLengthSegment", Join({kSoi, {0xFF, 0xE1, 0x00, 0x00}, Frame(0xC0)}),
                   false, 0, 0},
        HeaderCase{"JpegSegmentRunningPastTheEnd", Join({kSoi, {0xFF, 0xE1, 0xFF, 0xFF}}), false, 0,
                   0},
        HeaderCase{"JpegFrameCutShort", Cut(Join({kSoi, Frame(0xC0)}), 8), false, 0, 0},
        HeaderCase{"Text", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, false, 0, 0},
        HeaderCase{"Empty", Bytes{}, false, 0, 0}),
    skyreach_test::CaseName{});

} // namespace
