/*
 * Checks that PNG encoding and decoding lose nothing, through files and through memory, and that
 * bad input fails with an error in the log. A tiny hand-written image and a larger computed one
 * are sent both ways and compared byte for byte. The failure test reuses one output image, which
 * shows that a failed decode clears what was there before.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/render/ImageCodec.h"

namespace platform {
namespace {

// Six RGBA pixels, 24 bytes. One pixel has alpha 128 and another has colour 10, 20, 30 under alpha
// 0, so a codec that multiplies colour by alpha or drops hidden colour would fail the comparison.
Image Checker() {
    Image image;
    image.width = 3;
    image.height = 2;
    image.rgba = {255, 0,  0,  255, 0,  255, 0,  255, 0,   0,   255, 128,
                  10,  20, 30, 0,   40, 50,  60, 255, 255, 255, 255, 255};
    return image;
}

// Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ImageCodecTest : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Just a path at this point; a test that writes files creates the folder first.
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() /
        ("render-image-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(ImageCodecTest, PngRoundTripKeepsEveryPixelAndAlpha) {
    std::filesystem::create_directories(dir_);
    const std::string path = (dir_ / "shot.png").string();
    const Image original = Checker();
    ASSERT_TRUE(SavePng(original, path));

    Image fromFile;
    ASSERT_TRUE(LoadImageFile(path, fromFile));
    EXPECT_EQ(fromFile.width, 3);
    EXPECT_EQ(fromFile.height, 2);
    EXPECT_EQ(fromFile.rgba, original.rgba);

    Image fromMemory;
    // The same bytes must give the same pixels whether the codec opens the file or is handed its
    // contents.
    ASSERT_TRUE(DecodeImage(ReadBytes(path), fromMemory));
    EXPECT_EQ(fromMemory.rgba, original.rgba);
}

// Big enough that the encoder writes in several pieces, with every channel varying.
Image Gradient(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts keep the low eight bits, so values wrap past 255: at x = 300, y = 0 red is
            // 44 and alpha is 255 - 300 = -45, stored as 211.
            image.rgba.insert(image.rgba.end(),
                              {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                               static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF),
                               static_cast<std::uint8_t>(255 - (x ^ y))});
        }
    }
    return image;
}

TEST_F(ImageCodecTest, EncodedPngDecodesToTheSamePixels) {
    for (const Image& original : {Checker(), Gradient(301, 203)}) {
        const std::vector<std::uint8_t> bytes = EncodePng(original);
        // A PNG starts with an eight-byte signature whose second to fourth bytes spell its name.
        // Checking the size first keeps the indexing below in range.
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(bytes[1], 'P');
        EXPECT_EQ(bytes[2], 'N');
        EXPECT_EQ(bytes[3], 'G');
        Image decoded;
        ASSERT_TRUE(DecodeImage(bytes, decoded));
        EXPECT_EQ(decoded.width, original.width);
        EXPECT_EQ(decoded.height, original.height);
        EXPECT_EQ(decoded.rgba, original.rgba);
    }
}

TEST_F(ImageCodecTest, BadInputIsLoggedAndLeavesTheImageEmpty) {
    LogCapture log;
    // Starts out valid, so the check after the failed decode proves that the image was emptied.
    Image out = Checker();
    const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'};
    EXPECT_FALSE(DecodeImage(junk, out));
    EXPECT_FALSE(out.IsValid());
    EXPECT_TRUE(log.Contains("cannot decode 10 bytes", LogLevel::Error));

    EXPECT_FALSE(DecodeImage({}, out));
    EXPECT_TRUE(log.Contains("data is empty", LogLevel::Error));

    EXPECT_FALSE(LoadImageFile((dir_ / "missing.png").string(), out));
    EXPECT_TRUE(log.Contains("missing.png", LogLevel::Error));

    // 23 bytes for a 3x2 image that needs 24: both the file and memory encoders must refuse it
    // before producing any output.
    Image wrongSize = Checker();
    wrongSize.rgba.pop_back();
    EXPECT_FALSE(SavePng(wrongSize, (dir_ / "bad.png").string()));
    EXPECT_TRUE(log.Contains("not saving", LogLevel::Error));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.png"));
    EXPECT_TRUE(EncodePng(wrongSize).empty());
    EXPECT_TRUE(log.Contains("not encoding", LogLevel::Error));
}

} // namespace
} // namespace platform
