/*
 * Checks that captures come out at the right size and that refusals are reported, with no window
 * or device. The multiplier clamp is tested alone from a table; the remaining tests run
 * NullRenderer through texture, image and file captures, whose pixels are opaque black. Capturing
 * the screen depends on order: it takes the size of the last rendered frame, so it fails until
 * Render has run. Offscreen captures bring their own frame and leave that size unchanged. Failures
 * are read from a LogCapture made before the call.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "platform/render/Capture.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/null/NullRenderer.h"

namespace platform {
namespace {

struct ClampCase {
    const char* name;
    glm::ivec2 screen;
    int requested;
    glm::ivec2 maxSize;
    int expected;
    const char* warning; // expected in a warning line, or null for none
};

class ClampCaptureMultiplierTest : public testing::TestWithParam<ClampCase> {};

// A case without a warning must log nothing at any level, so a stray info line fails it too.
TEST_P(ClampCaptureMultiplierTest, FitsTheDeviceAndWarnsWhenLowered) {
    const ClampCase& c = GetParam();
    LogCapture log;
    EXPECT_EQ(ClampCaptureMultiplier(c.screen, c.requested, c.maxSize), c.expected);
    if (c.warning != nullptr) {
        EXPECT_TRUE(log.Contains(c.warning, LogLevel::Warning));
    } else {
        EXPECT_TRUE(log.Lines().empty());
    }
}

// The result is the largest whole multiplier that fits both axes, at least 1. At 1280x720 with a
// 4096 limit the width allows 4096 / 1280 = 3.2, so 4 drops to 3. A screen 5000 wide does not fit
// even once and still gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClampCaptureMultiplierTest,
    testing::Values(
        ClampCase{"Fits", {1280, 720}, 4, {16384, 16384}, 4, nullptr},
        ClampCase{"ExactlyAtTheLimit", {1024, 512}, 4, {4096, 4096}, 4, nullptr},
        ClampCase{"LoweredByWidth", {1280, 720}, 4, {4096, 4096}, 3, "4 lowered to 3"},
        ClampCase{"LoweredByHeight", {720, 1280}, 4, {16384, 3000}, 2, "4 lowered to 2"},
        ClampCase{"NeverBelowOne", {5000, 100}, 2, {4096, 4096}, 1, "2 lowered to 1"},
        ClampCase{"ZeroIsOne", {1280, 720}, 0, {16384, 16384}, 1, "below 1"},
        ClampCase{"NegativeIsOne", {1280, 720}, -3, {16384, 16384}, 1, "-3 is below 1"}),
    [](const testing::TestParamInfo<ClampCase>& p) { return std::string(p.param.name); });

// Every fourth byte is alpha and must be 255, the others 0. An image with no pixels passes, so
// callers check validity or size as well.
bool IsOpaqueBlack(const Image& image) {
    for (std::size_t i = 0; i < image.rgba.size(); ++i) {
        if (image.rgba[i] != (i % 4 == 3 ? 255 : 0)) {
            return false;
        }
    }
    return true;
}

// The headless renderer stands in for the screen in the game's capture and share flows.
class NullCaptureTest : public testing::Test {
protected:
    // Removing a folder that was never created does nothing, so tests that write no files need no
    // special case.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Sets just the size: there are no cameras or items to draw.
    FrameDesc Frame(glm::ivec2 screen) const {
        FrameDesc frame;
        frame.screen = screen;
        return frame;
    }

    NullRenderer renderer_;
    // The process id and test name keep parallel runs out of each other's folders. The test name
    // can be read here because the fixture is built while its test is current.
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() /
        ("render-capture-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(NullCaptureTest, ScreenTextureIsALiveTextureWithBlackPixelsOfTheScreenSize) {
    LogCapture log;
    Image pixels;
    // No frame has been rendered yet, so there is no screen size to capture.
    EXPECT_FALSE(renderer_.CaptureScreenTexture(pixels));
    EXPECT_FALSE(pixels.IsValid());
    EXPECT_TRUE(log.Contains("nothing to capture", LogLevel::Error));

    renderer_.Render(Frame({64, 48}));
    const TextureHandle texture = renderer_.CaptureScreenTexture(pixels);
    ASSERT_TRUE(texture);
    // The texture belongs to the caller and stays live until DestroyTexture.
    EXPECT_EQ(renderer_.LiveTextures(), 1);
    ASSERT_TRUE(pixels.IsValid());
    EXPECT_EQ(pixels.width, 64);
    EXPECT_EQ(pixels.height, 48);
    EXPECT_TRUE(IsOpaqueBlack(pixels));
    Image decoded;
    EXPECT_TRUE(DecodeImage(EncodePng(pixels), decoded));
    EXPECT_EQ(decoded.rgba, pixels.rgba);
    renderer_.DestroyTexture(texture);
    EXPECT_EQ(renderer_.LiveTextures(), 0);
}

TEST_F(NullCaptureTest, OffscreenImageIsTheMultipliedSizeAndLeavesTheScreenAlone) {
    renderer_.Render(Frame({64, 48}));
    Image image;
    ASSERT_TRUE(renderer_.RenderToImage(Frame({40, 30}), 3, image));
    EXPECT_EQ(image.width, 120);
    EXPECT_EQ(image.height, 90);
    EXPECT_TRUE(IsOpaqueBlack(image));
    Image screen;
    ASSERT_TRUE(renderer_.ReadPixels(screen));
    EXPECT_EQ(screen.width, 64); // still the last on-screen frame

    LogCapture log;
    // 4000 * 4 = 16000 is too wide for the null renderer and 4000 * 2 = 8000 fits, so the same
    // clamp applies to offscreen images.
    ASSERT_TRUE(renderer_.RenderToImage(Frame({4000, 100}), 4, image));
    EXPECT_EQ(image.width, 8000);
    EXPECT_TRUE(log.Contains("4 lowered to 2", LogLevel::Warning));
    // The image still holds the 8000-wide capture here; the failed call has to empty it.
    EXPECT_FALSE(renderer_.RenderToImage(Frame({0, 30}), 2, image));
    EXPECT_FALSE(image.IsValid());
    EXPECT_TRUE(log.Contains("no size", LogLevel::Error));
}

TEST_F(NullCaptureTest, CaptureToFileWritesAPngAtTheMultipliedSize) {
    std::filesystem::create_directories(dir_);
    const std::string path = (dir_ / "Screenshot0.png").string();
    ASSERT_TRUE(CaptureToFile(renderer_, Frame({32, 20}), path, 4));
    Image loaded;
    ASSERT_TRUE(LoadImageFile(path, loaded));
    EXPECT_EQ(loaded.width, 128);
    EXPECT_EQ(loaded.height, 80);

    LogCapture log;
    EXPECT_FALSE(CaptureToFile(renderer_, Frame({0, 0}), (dir_ / "none.png").string(), 4));
    EXPECT_TRUE(log.Contains("no capture written", LogLevel::Error));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "none.png"));
    const std::string unwritable = (dir_ / "missing-folder" / "shot.png").string();
    // The parent folder does not exist and CaptureToFile does not create it, so the write fails.
    EXPECT_FALSE(CaptureToFile(renderer_, Frame({32, 20}), unwritable, 1));
    EXPECT_TRUE(log.Contains("cannot write", LogLevel::Error));
}

} // namespace
} // namespace platform
