// The on-screen joystick in the real game scene at 4:3, 16:9 and 21:9: the same world
// geometry, drawn at the same share of the screen's height on each, in the bottom corner of
// its side, and clear of the continue card at 800 x 600.

#include "app/Runtime.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/UiRect.h"
#include "session/MYSpawnManager.h"
#include "ship/MYPlayerScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Measures the joystick's base ring in screen pixels and compares it across screen sizes and
// sides. Each case starts a fresh headless Runtime through Launch, picks the side with JoystickOn,
// runs some frames, then reads the ring with DrawnRing. The side lives in a static flag that
// outlasts each Runtime, so both tests put it back to false when they finish.
struct Screen {
    int width;
    int height;
};

// The base ring as drawn: centre and radius in pixels (bottom-left origin).
struct Ring {
    glm::vec2 centre;
    float radius;
};

class JoystickFramingTest : public ::testing::Test {
protected:
    // The runtime goes first because its data folder lies inside dir_. dir_ is still empty if
    // Launch never ran, and then there is nothing to remove.
    void TearDown() override {
        runtime_.reset();
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }

    void Launch(Screen screen) {
        // Destroys the previous runtime before the next one is built; assigning over it at
        // make_unique would leave both alive during construction.
        runtime_.reset();
        dir_ = std::filesystem::temp_directory_path() /
               ("skyreach-joystick-framing-" + std::to_string(::getpid()));
        RuntimeOptions options = HeadlessGameOptions();
        options.assets = SKYREACH_ASSETS_DIR;
        options.dataFolder = (dir_ / "data").string();
        options.screenWidth = screen.width;
        options.screenHeight = screen.height;
        runtime_ = std::make_unique<Runtime>(options);
        std::string error;
        ASSERT_TRUE(runtime_->Start(error)) << error;
        runtime_->RunFrames(2);
    }

    // The side switch as a run start applies it: the joystick goes to rest on that side.
    void JoystickOn(bool left) {
        MYSpawnManager::controllerLeft = left;
        runtime_->World().FindAny("Player")->GetComponent<MYPlayerScript>()->SetJoyStick();
    }

    // Projects the base's position and a point 40 world units to its right; the horizontal pixel
    // distance between the two is the radius.
    Ring DrawnRing() {
        const platform::Camera* eye = platform::Camera::FindWithTag("ControllerCamera");
        EXPECT_NE(eye, nullptr);
        const glm::vec3 base = runtime_->World().FindAny("JoystickBase")->transform().Position();
        const glm::vec3 centre = eye->WorldToScreenPoint(base);
        const glm::vec3 edge = eye->WorldToScreenPoint(base + glm::vec3(40.0f, 0.0f, 0.0f));
        return {{centre.x, centre.y}, std::abs(edge.x - centre.x)};
    }

    std::filesystem::path dir_;
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(JoystickFramingTest, SameShareOfTheHeightAtEveryAspect) {
    const Screen screens[] = {{1024, 768}, {1920, 1080}, {2560, 1080}, {800, 600}};
    // Zero means no share has been measured yet. The 1024 x 768 right-hand case sets it, and every
    // later case must match it.
    float firstShare = 0.0f;
    for (const Screen& s : screens) {
        for (bool left : {false, true}) {
            Launch(s);
            JoystickOn(left);
            runtime_->RunFrames(2);
            const Ring ring = DrawnRing();
            // Diameter over height: a radius of 76.8 px at 768 high gives 0.2, and at 1080 high
            // the same share needs 108 px.
            const float share = 2.0f * ring.radius / static_cast<float>(s.height);
            if (firstShare == 0.0f) {
                firstShare = share;
                EXPECT_GT(share, 0.15f);
                EXPECT_LT(share, 0.3f);
            }
            const std::string where = std::to_string(s.width) + "x" + std::to_string(s.height) +
                                      (left ? " left" : " right");
            EXPECT_NEAR(share, firstShare, 0.005f) << where;
            // In the bottom corner of its side, wholly on screen.
            const float w = static_cast<float>(s.width);
            EXPECT_GT(ring.centre.y - ring.radius, 0.0f) << where;
            EXPECT_LT(ring.centre.y, 0.3f * static_cast<float>(s.height)) << where;
            // On a width of 800 the centre must lie left of 200 on the left side, or right of 600
            // on the right.
            if (left) {
                EXPECT_GT(ring.centre.x - ring.radius, 0.0f) << where;
                EXPECT_LT(ring.centre.x, 0.25f * w) << where;
            } else {
                EXPECT_LT(ring.centre.x + ring.radius, w) << where;
                EXPECT_GT(ring.centre.x, 0.75f * w) << where;
            }
        }
    }
    MYSpawnManager::controllerLeft = false;
}

TEST_F(JoystickFramingTest, ClearOfTheContinueCardAtEightHundredBySixHundred) {
    for (bool left : {false, true}) {
        Launch({800, 600});
        JoystickOn(left);
        runtime_->World().FindAny("GamePlayPanel")->SetActive(true);
        runtime_->World().FindAny("ContinueOffer")->SetActive(true);
        runtime_->RunFrames(20);
        const platform::UiBox card =
            runtime_->World().Find("OfferCard")->GetComponent<platform::UiRect>()->ScreenRect();
        ASSERT_GT(card.Size().x, 0.0f);
        // The ring's square and the card share no pixel: beside it or under it.
        const Ring ring = DrawnRing();
        const platform::UiBox square{ring.centre - glm::vec2(ring.radius),
                                     ring.centre + glm::vec2(ring.radius)};
        const platform::UiBox common = platform::Intersect(square, card);
        EXPECT_TRUE(common.max.x <= common.min.x || common.max.y <= common.min.y) << left;
    }
    MYSpawnManager::controllerLeft = false;
}

} // namespace
