// The showcase scene in a real window under the virtual display: what the screenshot shows
// where the scene puts things. Positions come from the same scene loaded headless, through
// the camera maths, so the checks follow the scene if it is rearranged.

#include "app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/render/ImageCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Rgb {
    int r, g, b;
    int Brightness() const { return r + g + b; }
};

class ShowcaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv("DISPLAY") == nullptr) {
            return;
        }
        dir_ = std::filesystem::temp_directory_path() /
               ("skyreach-showcase-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string shot = (dir_ / "showcase.png").string();
        const std::string command =
            std::string(SKYREACH_BINARY) + " --quiet --settings :memory: --data " + dir_.string() +
            " --scene Showcase --size 1280x720 --frames 40 --screenshot " + shot + " 2>/dev/null";
        const int status = std::system(command.c_str());
        ok_ = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
              platform::LoadImageFile(shot, image_) && image_.width == kWidth &&
              image_.height == kHeight;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) {
            FAIL() << "no display"
                   << "; tools/test.sh runs these under a virtual display";
        }
        ASSERT_TRUE(ok_) << "the showcase did not run or wrote no 1280x720 screenshot";
        RuntimeOptions o;
        o.headless = true;
        o.quiet = true;
        o.settings = ":memory:";
        o.dataFolder = dir_.string();
        o.scene = "Showcase";
        o.screenWidth = kWidth;
        o.screenHeight = kHeight;
        runtime_ = std::make_unique<Runtime>(o);
        std::string error;
        ASSERT_TRUE(runtime_->Start(error)) << error;
        runtime_->RunFrames(1);
    }

    // Where an object's centre lands in the screenshot (x right, y down from the top).
    glm::ivec2 OnScreen(const char* object) {
        platform::GameObject* o = runtime_->World().Find(object);
        EXPECT_NE(o, nullptr) << object;
        const glm::vec3 s = platform::Camera::main()->WorldToScreenPoint(o->transform().Position());
        return {static_cast<int>(std::lround(s.x)),
                kHeight - 1 - static_cast<int>(std::lround(s.y))};
    }
    // Interface units (1024 x 768 reference, scaled by height) from the bottom-left corner.
    static glm::ivec2 FromBottomLeft(float x, float y) {
        const float scale = kHeight / 768.0f;
        return {static_cast<int>(std::lround(x * scale)),
                kHeight - 1 - static_cast<int>(std::lround(y * scale))};
    }
    static Rgb At(glm::ivec2 p) {
        const std::uint8_t* px = image_.Pixel(p.x, p.y);
        return {px[0], px[1], px[2]};
    }

    static inline std::filesystem::path dir_;
    static inline platform::Image image_;
    static inline bool ok_ = false;
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(ShowcaseTest, LitPrimitivesShowTheirColours) {
    const Rgb sphere = At(OnScreen("Sphere"));
    EXPECT_GT(sphere.b, 150);
    EXPECT_GT(sphere.g, 120);
    EXPECT_LT(sphere.r, 80) << "cyan sphere";
    // The cone stands still (the spinning ones turn with real time in a window).
    const Rgb cone = At(OnScreen("Cone") + glm::ivec2(0, -12));
    EXPECT_GT(cone.r, 120);
    EXPECT_GT(cone.g, 140);
    EXPECT_LT(cone.b, cone.g / 2) << "lime cone";
}

TEST_F(ShowcaseTest, FogDarkensWithDistance) {
    const int near = At(OnScreen("Far 0")).Brightness();
    const int mid = At(OnScreen("Far 1")).Brightness();
    const int far = At(OnScreen("Far 2")).Brightness();
    EXPECT_GT(near, mid + 40);
    EXPECT_GT(mid, far + 40);
}

TEST_F(ShowcaseTest, TransparentGlassBlendsOverWhatIsBehind) {
    // The glass (#4FA3FF at 40 %) stands over the floor and the magenta box: where it covers
    // the box the box's red still shows through, tinted blue.
    const Rgb overBox = At(OnScreen("Box"));
    EXPECT_GT(overBox.r, 90);
    EXPECT_GT(overBox.b, overBox.g);
    const glm::ivec2 glass = OnScreen("Glass");
    const Rgb overFloor = At({glass.x - 70, glass.y + 40});
    EXPECT_GT(overFloor.b, overFloor.r + 30) << "blue tint over the dark floor";
    EXPECT_LT(overFloor.b, 230) << "not the opaque glass colour";
}

TEST_F(ShowcaseTest, TitleTextIsDrawnInsideItsRect) {
    int white = 0;
    for (int y = 10; y < 70; ++y) {
        for (int x = 480; x < 800; ++x) {
            const Rgb p = At({x, y});
            white += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 1500);
    EXPECT_LT(white, 15000) << "letters, not a filled block";
}

TEST_F(ShowcaseTest, RadialFillCoversAboutHalfTheRing) {
    const glm::ivec2 centre = FromBottomLeft(110, 130);
    const float radius = (75.0f - 9.0f) * kHeight / 768.0f; // the middle of the ring's band
    int cyan = 0;
    int samples = 0;
    int cyanOnTheRight = 0;
    for (int i = 0; i < 360; i += 3) {
        const float a = glm::radians(static_cast<float>(i));
        const glm::ivec2 p{centre.x + static_cast<int>(std::lround(radius * std::sin(a))),
                           centre.y - static_cast<int>(std::lround(radius * std::cos(a)))};
        const Rgb c = At(p);
        const bool isCyan = c.g > 160 && c.b > 180 && c.r < 80;
        cyan += isCyan ? 1 : 0;
        cyanOnTheRight += isCyan && i < 180 ? 1 : 0;
        ++samples;
    }
    EXPECT_NEAR(static_cast<double>(cyan) / samples, 0.5, 0.06);
    EXPECT_GT(cyanOnTheRight, cyan * 9 / 10) << "clockwise from the top: the right half";
}

TEST_F(ShowcaseTest, SecondCameraDrawsItsViewportOnTop) {
    // The orthographic camera looks down on the row of primitives from above, in the top
    // right corner: the cyan sphere shows there too, seen from above.
    auto* top = runtime_->World().Find("Top Camera")->GetComponent<platform::Camera>();
    const glm::vec3 s =
        top->WorldToScreenPoint(runtime_->World().Find("Sphere")->transform().Position());
    const glm::ivec2 p{static_cast<int>(std::lround(s.x)),
                       kHeight - 1 - static_cast<int>(std::lround(s.y))};
    EXPECT_GT(p.x, kWidth * 0.70f);
    EXPECT_LT(p.y, kHeight * (1 - 0.62f));
    const Rgb sphere = At(p);
    EXPECT_GT(sphere.b, 150);
    EXPECT_LT(sphere.r, 80);
    // Around the row, the top view shows its own floor colour (#1A2233), not the main view.
    const Rgb floor = At({p.x, p.y + 35});
    EXPECT_EQ(floor.r, 0x1A);
    EXPECT_EQ(floor.g, 0x22);
    EXPECT_EQ(floor.b, 0x33);
}

} // namespace
