// Touches through the shared latch: phases, the multi-touch switch, the mouse as finger, and
// the virtual finger that keys, d-pad and stick move over the on-screen joystick.

#include "platform/input/Input.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace platform {
namespace {

// Fingers, the mouse, keys, the d-pad and the stick are fed to a ScriptedInput, and each
// BeginFrame turns them into the list of touches that Input reports. A touch starts as Began, is
// Moved or Stationary while held, and stays in the list for one last frame as Ended or Canceled,
// so many tests run an extra frame before expecting an empty list. The virtual finger needs a
// stick area, a direction and no real touch in its way; the later tests take these conditions away
// one by one. The constants below give its expected distance from the centre of that area.
constexpr glm::vec2 kCentre{800.0f, 150.0f};
constexpr float kRadius = 100.0f;
// 80 pixels, the distance for a held key, a d-pad press or a fully pushed stick.
constexpr float kReach = kRadius * 0.8f;
// The x and y share of a diagonal of length kReach: 80 / 1.414 is about 56.57. It is const rather
// than constexpr because std::sqrt is not portably usable in constant expressions.
const float kDiagonal = kReach / std::sqrt(2.0f);

class TouchTest : public ::testing::Test {
protected:
    void SetUp() override { Input::SetBackend(&input); }
    void TearDown() override { Input::SetBackend(nullptr); }

    // Runs a frame and returns its one touch; fails when there is not exactly one.
    Touch OnlyTouch() {
        // Every call advances by one frame, so two calls in a row read two different frames. Feed
        // input before the call, not between it and the checks.
        input.BeginFrame();
        EXPECT_EQ(Input::touchCount(), 1);
        return Input::GetTouch(0);
    }

    ScriptedInput input;
};

TEST_F(TouchTest, MouseTouchGoesThroughEveryPhaseOnce) {
    input.Touch(100, 200);
    Touch t = OnlyTouch();
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_EQ(t.position, glm::vec2(100, 200));
    EXPECT_EQ(t.deltaPosition, glm::vec2(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));

    // With nothing fed, the held touch becomes Stationary, so Began lasts exactly one frame.
    t = OnlyTouch();
    EXPECT_EQ(t.phase, TouchPhase::Stationary);
    EXPECT_EQ(t.deltaPosition, glm::vec2(0));

    input.Touch(110, 190);
    input.Touch(130, 180); // two moves in one frame add up
    t = OnlyTouch();
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    EXPECT_EQ(t.position, glm::vec2(130, 180));
    // The delta is measured from the last frame's position, not from the last event: (130, 180) -
    // (100, 200) = (30, -20). The stop at (110, 190) leaves no trace.
    EXPECT_EQ(t.deltaPosition, glm::vec2(30, -20));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(130, 180));

    input.Release();
    t = OnlyTouch();
    EXPECT_EQ(t.phase, TouchPhase::Ended);
    EXPECT_EQ(t.fingerId, 0);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));

    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    // The pointer keeps its last position when no touch is left.
    EXPECT_EQ(Input::mousePosition(), glm::vec2(130, 180));
}

TEST_F(TouchTest, ATapBetweenTwoFramesBeginsThenEnds) {
    // Down, move and up all arrive before one frame. The touch begins at its latest position, (48,
    // 52), and its end is held back to the next frame, so a reader sees Began and Ended
    // separately. Buttons differ: there both edges of a tap share one frame.
    input.FingerDown(3, {40, 50});
    input.FingerMove(3, {45, 50});
    input.FingerUp(3, {48, 52});
    Touch t = OnlyTouch();
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.position, glm::vec2(48, 52));
    EXPECT_TRUE(Input::anyKey());
    t = OnlyTouch();
    EXPECT_EQ(t.phase, TouchPhase::Ended);
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(TouchTest, FingersAreReportedOldestFirstWithTheLowestFreeId) {
    input.FingerDown(100, {1, 1});
    input.FingerDown(200, {2, 2});
    input.BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Ids are small numbers handed out by the latch, not the device's 100 and 200.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(1, 1)); // the pointer is the oldest finger

    input.FingerUp(100, {1, 1});
    input.BeginFrame();
    input.FingerDown(300, {3, 3}); // id 0 is free again once the Ended frame is over
    input.BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Order follows age and ids follow free numbers, so the two can disagree: the finger at (2, 2)
    // moves up to index 0 but keeps id 1, while the newcomer is second with id 0. Track a finger
    // by its id, not by its index.
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(2, 2));
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, glm::vec2(3, 3));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(TouchTest, MultiTouchOffReportsOnlyTheFirstFinger) {
    EXPECT_TRUE(Input::multiTouchEnabled());
    Input::setMultiTouchEnabled(false);
    EXPECT_FALSE(Input::multiTouchEnabled());

    input.FingerDown(1, {10, 10});
    input.FingerDown(2, {20, 20}); // together in one frame: the older one wins
    input.BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(10, 10));

    // Neither a new finger nor movement of an ignored one may replace or disturb the finger that
    // is being reported.
    input.FingerDown(3, {30, 30});
    input.FingerMove(2, {25, 25});
    input.BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(10, 10));

    // The first lifts; the others stay ignored for as long as they are down.
    input.FingerUp(1, {10, 10});
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // Fingers 2 and 3 are still down here, yet neither is promoted to a touch, and they do not
    // count for anyKey either.
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::anyKey());

    input.FingerUp(2, {25, 25});
    input.FingerUp(3, {30, 30});
    // Finger 4 lands in the same frame in which the last ignored fingers lift. Events count in the
    // order they arrive, so the screen is already empty when it comes down and it may begin.
    input.FingerDown(4, {40, 40});
    Touch t = OnlyTouch();
    EXPECT_EQ(t.phase, TouchPhase::Began);
    EXPECT_EQ(t.position, glm::vec2(40, 40));
}

TEST_F(TouchTest, FocusLossCancelsTouches) {
    input.FingerDown(1, {10, 10});
    input.Touch(5, 5);
    input.BeginFrame();
    input.FingerDown(2, {20, 20}); // not yet seen: simply gone
    input.FocusLost();
    input.BeginFrame();
    // The two are finger 1 and the mouse's touch. Finger 2 had not appeared in any frame, so there
    // is no touch to cancel for it. A canceled touch, like an ended one, is not held.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    EXPECT_FALSE(Input::anyKey());
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    // The mouse can press again afterwards.
    input.Touch(6, 6);
    EXPECT_EQ(OnlyTouch().phase, TouchPhase::Began);
}

TEST_F(TouchTest, FingersBeyondTheSlotsAreIgnoredWithAWarning) {
    LogCapture log;
    // Two fingers more than there are slots, so ids kMaxTouches and kMaxTouches + 1 go without
    // one.
    for (int i = 0; i < InputBackend::kMaxTouches + 2; ++i) {
        input.FingerDown(i, {static_cast<float>(i), 0});
    }
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), InputBackend::kMaxTouches);
    EXPECT_TRUE(log.Contains("fingers down at once", LogLevel::Warning));
    input.FingerUp(0, {0, 0});
    // The lift of an ignored finger must not free somebody else's slot. The count stays at
    // kMaxTouches for now because finger 0 is still listed as Ended, and drops by one, not two, in
    // the next frame.
    input.FingerUp(InputBackend::kMaxTouches, {0, 0}); // one that never got a slot
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), InputBackend::kMaxTouches);
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), InputBackend::kMaxTouches - 1);
}

// Each steering control, held, puts the virtual finger at the centre plus its direction
// times 0.8 of the radius.
TEST_F(TouchTest, VirtualFingerSitsWhereTheKeysPoint) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<PadButton> pad;
        // Expected distance from kCentre in pixels, with y pointing up.
        glm::vec2 offset;
    };
    // Directions are combined per axis before they are scaled. Up and right gives (1, 1),
    // shortened to length 1, so the finger is 56.57 pixels along each axis and still 80 from the
    // centre. Left and right add up to 0 and leave up alone. Left arrow with A stays at -80
    // instead of -160.
    const std::vector<Case> cases = {
        {"up", {Key::UpArrow}, {}, {0, kReach}},
        {"down", {Key::DownArrow}, {}, {0, -kReach}},
        {"left", {Key::LeftArrow}, {}, {-kReach, 0}},
        {"right", {Key::RightArrow}, {}, {kReach, 0}},
        {"W", {Key::W}, {}, {0, kReach}},
        {"A", {Key::A}, {}, {-kReach, 0}},
        {"S", {Key::S}, {}, {0, -kReach}},
        {"D", {Key::D}, {}, {kReach, 0}},
        {"up and right", {Key::UpArrow, Key::RightArrow}, {}, {kDiagonal, kDiagonal}},
        {"down and left", {Key::DownArrow, Key::LeftArrow}, {}, {-kDiagonal, -kDiagonal}},
        {"W and D", {Key::W, Key::D}, {}, {kDiagonal, kDiagonal}},
        {"S and right arrow", {Key::S, Key::RightArrow}, {}, {kDiagonal, -kDiagonal}},
        {"left and right cancel, up stays",
         {Key::LeftArrow, Key::RightArrow, Key::UpArrow},
         {},
         {0, kReach}},
        {"arrow and its WASD twin count once", {Key::LeftArrow, Key::A}, {}, {-kReach, 0}},
        {"d-pad up", {}, {PadButton::DpadUp}, {0, kReach}},
        {"d-pad left and down",
         {},
         {PadButton::DpadLeft, PadButton::DpadDown},
         {-kDiagonal, -kDiagonal}},
    };
    Input::SetVirtualStickArea(kCentre, kRadius);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Key k : c.keys) {
            input.Key(k, true);
        }
        for (PadButton b : c.pad) {
            input.Pad(b, true);
        }
        Touch t = OnlyTouch();
        EXPECT_EQ(t.phase, TouchPhase::Began);
        // Positions are compared with a tolerance, because the diagonals go through a square root.
        EXPECT_NEAR(t.position.x, kCentre.x + c.offset.x, 1e-3);
        EXPECT_NEAR(t.position.y, kCentre.y + c.offset.y, 1e-3);
        EXPECT_EQ(Input::mousePosition(), t.position);
        EXPECT_TRUE(Input::anyKey());
        EXPECT_EQ(OnlyTouch().phase, TouchPhase::Stationary);
        for (Key k : c.keys) {
            input.Key(k, false);
        }
        for (PadButton b : c.pad) {
            input.Pad(b, false);
        }
        // With every key and button up the finger ends. The case then runs one more frame, so the
        // next case can expect Began with exactly one touch.
        t = OnlyTouch();
        EXPECT_EQ(t.phase, TouchPhase::Ended);
        input.BeginFrame();
        EXPECT_EQ(Input::touchCount(), 0);
    }
}

TEST_F(TouchTest, VirtualFingerMovesWhenTheDirectionChanges) {
    Input::SetVirtualStickArea(kCentre, kRadius);
    input.Key(Key::LeftArrow, true);
    EXPECT_EQ(OnlyTouch().phase, TouchPhase::Began);
    input.Key(Key::UpArrow, true);
    Touch t = OnlyTouch();
    EXPECT_EQ(t.phase, TouchPhase::Moved);
    // Left alone puts the finger at (-80, 0) from the centre, left and up at (-56.57, 56.57), so
    // the delta is about (23.43, 56.57). The finger slides there as the same touch instead of
    // lifting and starting again.
    EXPECT_NEAR(t.deltaPosition.x, kReach - kDiagonal, 1e-3);
    EXPECT_NEAR(t.deltaPosition.y, kDiagonal, 1e-3);
    EXPECT_EQ(t.fingerId, 0);
}

// Opposite keys alone point nowhere: no finger, though the keys still count as held.
TEST_F(TouchTest, NoVirtualFingerWithoutDirectionOrArea) {
    Input::SetVirtualStickArea(kCentre, kRadius);
    input.Key(Key::LeftArrow, true);
    input.Key(Key::RightArrow, true);
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::anyKey());

    // Left is now held alone and would give a direction, so the zero radius is the one reason left
    // for having no finger.
    input.Key(Key::RightArrow, false);
    Input::SetVirtualStickArea(kCentre, 0.0f);
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);

    Input::SetVirtualStickArea(kCentre, kRadius);
    EXPECT_EQ(OnlyTouch().phase, TouchPhase::Began);
    Input::SetVirtualStickArea(kCentre, std::nanf("")); // unusable: treated as off
    // Losing the area while the finger is down has to finish the touch with Ended, so that code
    // following it sees the release.
    EXPECT_EQ(OnlyTouch().phase, TouchPhase::Ended);
}

// Menus hold the arrows for their focus: the virtual finger lifts and stays up, and it is
// always told apart from a real finger.
TEST_F(TouchTest, SuspendedSteeringLiftsTheVirtualFinger) {
    Input::SetVirtualStickArea(kCentre, kRadius);
    input.Key(Key::UpArrow, true);
    EXPECT_EQ(OnlyTouch().phase, TouchPhase::Began);
    EXPECT_TRUE(input.IsVirtualTouch(0));
    input.SetSteeringSuspended(true);
    // The arrow is still down; suspending alone lifts the finger. GetKey goes on reporting the
    // arrow, which is what lets a menu read it.
    EXPECT_EQ(OnlyTouch().phase, TouchPhase::Ended);
    input.BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::GetKey(Key::UpArrow));
    input.FingerDown(0, {10.0f, 10.0f});
    EXPECT_EQ(OnlyTouch().phase, TouchPhase::Began);
    // The same argument gave true for the virtual finger above, so the answer belongs to the
    // current touch and must not be remembered across frames.
    EXPECT_FALSE(input.IsVirtualTouch(0));
    input.FingerUp(0, {10.0f, 10.0f});
    // Uses up the frame in which the real finger is Ended; otherwise OnlyTouch would find two
    // touches below.
    input.BeginFrame();
    input.SetSteeringSuspended(false);
    // The arrow was never released, so steering resumes by itself with a new touch.
    EXPECT_EQ(OnlyTouch().phase, TouchPhase::Began);
    EXPECT_TRUE(input.IsVirtualTouch(0));
}

// A real hand on the screen always wins over the keys; with multi-touch off the mouse's
// touch begins the frame after the virtual finger ends, so at most one touch shows.
TEST_F(TouchTest, VirtualFingerGivesWayToTheMouse) {
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi ? "multi-touch on" : "multi-touch off");
        Input::setMultiTouchEnabled(multi);
        Input::SetVirtualStickArea(kCentre, kRadius);
        input.Key(Key::UpArrow, true);
        EXPECT_EQ(OnlyTouch().phase, TouchPhase::Began);

        input.Touch(10, 20);
        input.BeginFrame();
        if (multi) {
            // The virtual finger is older and comes first, as Ended. The mouse's touch begins in
            // the same frame, because two touches may be listed together.
            ASSERT_EQ(Input::touchCount(), 2);
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
            EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
            EXPECT_EQ(Input::GetTouch(1).position, glm::vec2(10, 20));
        } else {
            ASSERT_EQ(Input::touchCount(), 1);
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
            Touch t = OnlyTouch();
            EXPECT_EQ(t.phase, TouchPhase::Began);
            EXPECT_EQ(t.position, glm::vec2(10, 20));
        }
        // Held mouse: the keys make no finger.
        Touch t = OnlyTouch();
        // In both modes the mouse's touch has begun by now, so one more frame without input finds
        // it Stationary, even though the up arrow is still held.
        EXPECT_EQ(t.phase, TouchPhase::Stationary);
        EXPECT_EQ(Input::mousePosition(), glm::vec2(10, 20));

        // Mouse up with the key still held: the virtual finger comes back.
        input.Release();
        input.BeginFrame();
        if (multi) {
            ASSERT_EQ(Input::touchCount(), 2);
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
            EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
        } else {
            // The handover back follows the same rule as the one above: with multi-touch off, the
            // virtual finger waits until the mouse's Ended frame is over.
            ASSERT_EQ(Input::touchCount(), 1);
            EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
            EXPECT_EQ(OnlyTouch().phase, TouchPhase::Began);
        }
        input.Key(Key::UpArrow, false);
        EXPECT_EQ(OnlyTouch().phase, TouchPhase::Ended);
        // Empties the touch list so that the second pass starts from the same state as the first.
        input.BeginFrame();
        ASSERT_EQ(Input::touchCount(), 0);
    }
}

TEST_F(TouchTest, StickSteersPastItsDeadZone) {
    struct Case {
        const char* name;
        glm::vec2 deflection;
        bool finger;
        glm::vec2 offset;
    };
    // This is 0.625. Travel is counted from the edge of the dead zone, so (0.625 - 0.25) / 0.75 =
    // 0.5 and the finger sits at half the reach, 40 pixels from the centre.
    const float mid = 0.25f + 0.75f * 0.5f; // half-way between the dead zone and full travel
    // The dead zone applies to the length of the deflection: (0.2, 0.1) is about 0.22 long and
    // stays under 0.25. The corner (1, 1) is 1.41 long and is cut back to 1, so it reaches no
    // further than a diagonal key press.
    const std::vector<Case> cases = {
        {"inside the dead zone", {0.2f, 0.1f}, false, {}},
        {"full right", {1, 0}, true, {kReach, 0}},
        {"full down", {0, -1}, true, {0, -kReach}},
        {"half-way up", {0, mid}, true, {0, kReach * 0.5f}},
        {"corner is kept on the circle", {1, 1}, true, {kDiagonal, kDiagonal}},
    };
    Input::SetVirtualStickArea(kCentre, kRadius);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.Stick(c.deflection);
        input.BeginFrame();
        ASSERT_EQ(Input::touchCount(), c.finger ? 1 : 0);
        if (c.finger) {
            const Touch t = Input::GetTouch(0);
            EXPECT_EQ(t.phase, TouchPhase::Began);
            EXPECT_NEAR(t.position.x, kCentre.x + c.offset.x, 1e-3);
            EXPECT_NEAR(t.position.y, kCentre.y + c.offset.y, 1e-3);
            EXPECT_TRUE(Input::anyKey()); // steering code sees a held touch
        }
        input.Stick({0, 0});
        input.BeginFrame();
        // The first frame after centring the stick may show the touch as Ended; the second one is
        // empty.
        input.BeginFrame();
        ASSERT_EQ(Input::touchCount(), 0);
    }
    // Keys win over the stick.
    input.Stick({1, 0});
    input.Key(Key::LeftArrow, true);
    // The stick alone would put the finger at x = 880 and the arrow at 720. The result is 720, so
    // the two are not added up or averaged.
    EXPECT_NEAR(OnlyTouch().position.x, kCentre.x - kReach, 1e-3);
}

} // namespace
} // namespace platform
