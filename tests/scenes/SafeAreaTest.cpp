// The safe area of a notched phone: every control and the in-run display keep inside the
// rectangle the insets leave, at several sizes, in the menu and in a run, while the tunnel's
// camera still draws the whole screen.

#include "GameSceneFixture.h"

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/screen/Screen.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

struct SafeCase {
    const char* name;
    int width;
    int height;
    platform::SafeInsets insets;
};

const SafeCase kCases[] = {
    {"wide phone, notch either side", 2340, 1080, {90, 0, 90, 0}},
    {"full HD, bars top and bottom", 1920, 1080, {0, 48, 0, 64}},
    {"small, all four sides", 1280, 720, {60, 30, 40, 24}},
    {"portrait phone, notch on top", 1080, 2340, {0, 90, 0, 60}},
};

class SafeAreaTest : public GameSceneFixture, public ::testing::WithParamInterface<SafeCase> {
protected:
    platform::UiBox Safe() const {
        const SafeCase& c = GetParam();
        return {{static_cast<float>(c.insets.left), static_cast<float>(c.insets.bottom)},
                {static_cast<float>(c.width - c.insets.right),
                 static_cast<float>(c.height - c.insets.top)}};
    }
    // Every control a finger can press (and every text) that is on screen lies inside the
    // safe rectangle; returns how many were looked at.
    int ExpectInside(const char* canvas) {
        std::vector<platform::UiRect*> rects;
        Object(canvas).GetComponentsInChildren(rects);
        const platform::UiBox safe = Safe();
        int seen = 0;
        for (platform::UiRect* r : rects) {
            platform::GameObject& o = r->gameObject();
            const bool control = o.GetComponent<platform::Button>() != nullptr ||
                                 o.GetComponent<platform::Text>() != nullptr;
            const platform::UiBox b = r->ScreenRect();
            if (!control || !o.ActiveInHierarchy() || !(b.Size().x > 0.0f)) {
                continue;
            }
            ++seen;
            EXPECT_GE(b.min.x, safe.min.x - 0.5f) << o.Name();
            EXPECT_GE(b.min.y, safe.min.y - 0.5f) << o.Name();
            EXPECT_LE(b.max.x, safe.max.x + 0.5f) << o.Name();
            EXPECT_LE(b.max.y, safe.max.y + 0.5f) << o.Name();
        }
        return seen;
    }
    void LaunchWithInsets() {
        const SafeCase& c = GetParam();
        Launch(false, c.width, c.height,
               [&c](RuntimeOptions& o) { o.safeArea = c.insets; });
    }
};

TEST_P(SafeAreaTest, NoControlOutsideTheSafeRectangle) {
    LaunchWithInsets();
    EXPECT_GT(ExpectInside("MenuCanvas"), 8);
    StartSurvival();
    runtime_->RunFrames(kFirstCountdownFrames + 10);
    EXPECT_GT(ExpectInside("GamePlayCanvas"), 1);
    // The joystick's ring, as far as the knob reaches, stays clear of the side and bottom.
    const platform::InputBackend& input = platform::Input::Backend();
    const glm::vec2 c = input.VirtualStickCentre();
    const float r = input.VirtualStickRadius();
    ASSERT_GT(r, 0.0f);
    const platform::UiBox safe = Safe();
    EXPECT_GE(c.x - r, safe.min.x);
    EXPECT_LE(c.x + r, safe.max.x);
    EXPECT_GE(c.y - r, safe.min.y);
    // The tunnel is still drawn edge to edge.
    EXPECT_EQ(platform::Screen::Width(), GetParam().width);
    ASSERT_FALSE(platform::Camera::Active().empty());
    for (const platform::Camera* camera : platform::Camera::Active()) {
        EXPECT_EQ(camera->viewportOrigin, glm::vec3(0.0f));
        EXPECT_EQ(glm::vec2(camera->viewportSize), glm::vec2(1.0f));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SafeAreaTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SafeCase>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n) {
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return n;
                         });

} // namespace
