// Keys, mouse buttons, the back action and anyKey through the shared latch, driven by the
// scripted backend and read through the game's Input calls.

#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Feeds go into a ScriptedInput, BeginFrame turns what has piled up into one frame's state, and
// the static Input calls read that state. Nearly every test follows this feed, BeginFrame, read
// cycle, and a read before the next BeginFrame still sees the old frame. Buttons share one table
// of frame sequences, which RunButtonCases plays through a pair of feed and read callbacks, so
// keys and mouse buttons are held to the same rules. The fixture installs its own backend and
// removes it again, since Input is static and would otherwise keep pointing at a destroyed object.
class InputLatchTest : public ::testing::Test {
protected:
    void SetUp() override { Input::SetBackend(&input); }
    void TearDown() override { Input::SetBackend(nullptr); }

    ScriptedInput input;
};

// One frame of a button's life: what is fed before the frame ('d' down, 'u' up, in order)
// and what the frame must then read.
struct ButtonFrame {
    const char* feed;
    bool held;
    bool down;
    bool up;
};

// The frames run in order on one button, so a row's expected values depend on the rows before it.
struct ButtonCase {
    const char* name;
    std::vector<ButtonFrame> frames;
};

// In "ud" on a held button, the button ends the frame held, yet both edges read true, because the
// edges record what happened since the last frame rather than compare two end states. The same
// holds for "du" on a released one, which still reads as held for that frame so that a quick tap
// is not lost.
const std::vector<ButtonCase>& ButtonCases() {
    static const std::vector<ButtonCase> cases = {
        {"press, hold, release, gone",
         {{"d", true, true, false},
          {"", true, false, false},
          {"", true, false, false},
          {"u", false, false, true},
          {"", false, false, false}}},
        {"tap between two frames is held for one frame with both edges",
         {{"du", true, true, true}, {"", false, false, false}}},
        {"release and press again between frames",
         {{"d", true, true, false}, {"ud", true, true, true}, {"", true, false, false}}},
        {"a second down while held is no new press",
         {{"dd", true, true, false}, {"d", true, false, false}}},
        {"an up without a down is nothing", {{"u", false, false, false}}},
    };
    return cases;
}

// Plays the table against any button. feed(true) presses and feed(false) releases; read fills in
// held, down and up for the current frame. All characters of a frame's feed go in before its
// single BeginFrame.
template <class Feed, class Read> void RunButtonCases(Feed feed, Read read) {
    for (const ButtonCase& c : ButtonCases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from a released button with no edges left over.
        feed(false);
        // Two frames are needed, since some cases end with the button held, such as "a second down
        // while held". The first frame turns the release into an up edge, and the second clears
        // that edge.
        Input::Backend().BeginFrame();
        Input::Backend().BeginFrame();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const ButtonFrame& f = c.frames[i];
            for (const char* p = f.feed; *p != '\0'; ++p) {
                feed(*p == 'd');
            }
            Input::Backend().BeginFrame();
            bool held = false;
            bool down = false;
            bool up = false;
            read(held, down, up);
            EXPECT_EQ(held, f.held);
            EXPECT_EQ(down, f.down);
            EXPECT_EQ(up, f.up);
        }
    }
}

TEST_F(InputLatchTest, KeysLatchOncePerFrame) {
    RunButtonCases([this](bool d) { input.Key(Key::V, d); },
                   [](bool& held, bool& down, bool& up) {
                       held = Input::GetKey(Key::V);
                       down = Input::GetKeyDown(Key::V);
                       up = Input::GetKeyUp(Key::V);
                   });
}

TEST_F(InputLatchTest, MouseButtonsLatchOncePerFrame) {
    for (int button = 0; button < 3; ++button) {
        SCOPED_TRACE("button " + std::to_string(button));
        RunButtonCases([this, button](bool d) { input.MouseButton(button, d); },
                       [button](bool& held, bool& down, bool& up) {
                           held = Input::GetMouseButton(button);
                           down = Input::GetMouseButtonDown(button);
                           up = Input::GetMouseButtonUp(button);
                       });
    }
    // Indexes outside 0 to 2 read as not held instead of failing. Extra buttons still count
    // towards anyKey, as the button 4 case further down shows.
    EXPECT_FALSE(Input::GetMouseButton(3));
    EXPECT_FALSE(Input::GetMouseButton(-1));
}

// The state a frame reads does not change while the frame runs, whatever arrives.
TEST_F(InputLatchTest, FeedsDuringAFrameWaitForTheNext) {
    input.BeginFrame();
    input.Key(Key::V, true);
    EXPECT_FALSE(Input::GetKey(Key::V));
    EXPECT_FALSE(Input::GetKeyDown(Key::V));
    input.BeginFrame();
    // Fed while the press is still being read: this frame keeps its down edge, and the up edge
    // appears after the next BeginFrame.
    input.Key(Key::V, false);
    EXPECT_TRUE(Input::GetKeyDown(Key::V));
    EXPECT_FALSE(Input::GetKeyUp(Key::V));
    input.BeginFrame();
    EXPECT_TRUE(Input::GetKeyUp(Key::V));
}

TEST_F(InputLatchTest, BackActionFiresInTheReleaseFrameOfEachBackControl) {
    struct Case {
        const char* name;
        // Takes true to press and false to release, so keys and gamepad buttons fit one table.
        std::function<void(bool)> press;
    };
    const std::vector<Case> cases = {
        {"Escape", [this](bool d) { input.Key(Key::Escape, d); }},
        {"phone back button", [this](bool d) { input.Key(Key::Back, d); }},
        {"gamepad B", [this](bool d) { input.Pad(PadButton::B, d); }},
        {"gamepad Back", [this](bool d) { input.Pad(PadButton::Back, d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press(true);
        input.BeginFrame();
        EXPECT_FALSE(Input::backPressed());
        // A second held frame shows that neither the press nor holding on fires the action; it
        // waits for the release and then lasts one frame.
        input.BeginFrame();
        EXPECT_FALSE(Input::backPressed());
        c.press(false);
        input.BeginFrame();
        EXPECT_TRUE(Input::backPressed());
        input.BeginFrame();
        EXPECT_FALSE(Input::backPressed());
    }
    for (auto other : {Key::Space, Key::Backspace, Key::Return}) {
        // Down and up before one frame already give an up edge, which is enough to fire the action
        // for a real back control. Backspace is here because its name is close to Back.
        input.Key(other, true);
        input.Key(other, false);
        input.BeginFrame();
        EXPECT_FALSE(Input::backPressed()) << KeyName(other);
    }
    input.Pad(PadButton::A, true);
    input.Pad(PadButton::A, false);
    input.BeginFrame();
    EXPECT_FALSE(Input::backPressed());
}

TEST_F(InputLatchTest, AnyKeyCountsEveryKindOfHold) {
    struct Case {
        const char* name;
        std::function<void()> hold;
        // Must undo hold completely: the cases share one backend, and a leftover hold would keep
        // anyKey true and spoil the next case.
        std::function<void()> let;
    };
    const std::vector<Case> cases = {
        {"a listed key", [this] { input.Key(Key::Space, true); },
         [this] { input.Key(Key::Space, false); }},
        {"a key outside the list", [this] { input.OtherKey(true); },
         [this] { input.OtherKey(false); }},
        {"the right mouse button", [this] { input.MouseButton(1, true); },
         [this] { input.MouseButton(1, false); }},
        {"an extra mouse button", [this] { input.MouseButton(4, true); },
         [this] { input.MouseButton(4, false); }},
        {"a gamepad button", [this] { input.Pad(PadButton::Start, true); },
         [this] { input.Pad(PadButton::Start, false); }},
        {"a finger",
         [this] {
             input.FingerDown(7, {10, 10});
         },
         [this] {
             input.FingerUp(7, {10, 10});
         }},
        {"the mouse's touch", [this] { input.Touch(10, 10); }, [this] { input.Release(); }},
    };
    input.BeginFrame();
    EXPECT_FALSE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hold();
        input.BeginFrame();
        EXPECT_TRUE(Input::anyKey());
        EXPECT_TRUE(Input::anyKeyDown());
        // Nothing new is fed, so the hold goes on while its down edge is gone.
        input.BeginFrame();
        EXPECT_TRUE(Input::anyKey());
        EXPECT_FALSE(Input::anyKeyDown());
        c.let();
        input.BeginFrame();
        // An ending touch is no longer held.
        EXPECT_FALSE(Input::anyKey());
        input.BeginFrame();
        EXPECT_FALSE(Input::anyKey());
    }
}

TEST_F(InputLatchTest, TwoKeysOutsideTheListHeldTogetherNeedBothReleases) {
    // OtherKey receives no key identity, just down or up, so holds can only be counted: two downs
    // and one up leave one key held.
    input.OtherKey(true);
    input.OtherKey(true);
    input.OtherKey(false);
    input.BeginFrame();
    EXPECT_TRUE(Input::anyKey());
    input.OtherKey(false);
    input.OtherKey(false); // one too many: ignored
    input.BeginFrame();
    EXPECT_FALSE(Input::anyKey());
    // If the surplus release had taken the count to -1, this press would bring it to 0 and anyKey
    // would wrongly stay false.
    input.OtherKey(true);
    input.BeginFrame();
    EXPECT_TRUE(Input::anyKey());
}

// Switching away from the window must not leave a key stuck, nor fire the back action or a
// key-up the player never made.
TEST_F(InputLatchTest, LosingFocusLetsGoWithoutEdges) {
    input.Key(Key::Escape, true);
    input.Key(Key::V, true);
    input.MouseButton(1, true);
    input.OtherKey(true);
    input.Pad(PadButton::B, true);
    input.BeginFrame();
    ASSERT_TRUE(Input::anyKey());
    // An ordinary release of these holds would give up edges for V and button 1, and the back
    // action for Escape and gamepad B. Losing focus has to drop the holds without recording any of
    // that.
    input.FocusLost();
    input.BeginFrame();
    EXPECT_FALSE(Input::anyKey());
    EXPECT_FALSE(Input::GetKey(Key::V));
    EXPECT_FALSE(Input::GetKeyUp(Key::V));
    EXPECT_FALSE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::backPressed());
    // Releases arriving after focus comes back change nothing.
    input.Key(Key::Escape, false);
    input.Pad(PadButton::B, false);
    input.BeginFrame();
    EXPECT_FALSE(Input::backPressed());
}

TEST_F(InputLatchTest, KeyNamesParseIgnoringCaseWithShortForms) {
    struct Case {
        const char* text;
        Key key;
    };
    const Case cases[] = {
        {"V", Key::V},
        {"v", Key::V},
        {"Alpha0", Key::Alpha0},
        {"0", Key::Alpha0},
        {"9", Key::Alpha9},
        {"UpArrow", Key::UpArrow},
        {"up", Key::UpArrow},
        {"LEFT", Key::LeftArrow},
        {"escape", Key::Escape},
        {"Esc", Key::Escape},
        {"enter", Key::Return},
        {"Return", Key::Return},
        {"space", Key::Space},
        {"back", Key::Back},
        {"shift", Key::LeftShift},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyFromName(c.text), c.key) << c.text;
    }
    // Names must match in full and are not trimmed: "up " with its space and the bare prefix
    // "Alpha" are refused. "None" is refused too, so a script cannot press a key that is no key.
    for (const char* bad : {"", "none", "None", "vv", "f13", "up ", "Alpha"}) {
        EXPECT_EQ(KeyFromName(bad), std::nullopt) << '"' << bad << '"';
    }
    // Every key's own name reads back as that key.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        // Walking the enum covers newly added keys without a table entry, as long as the values
        // stay contiguous and Count stays last. Value 0 is skipped.
        const Key key = static_cast<Key>(i);
        EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
    }
}

TEST_F(InputLatchTest, ScriptedKeyByNameRefusesUnknownNamesInTheLog) {
    // The capture has to exist before the call whose warning it should see.
    LogCapture log;
    EXPECT_FALSE(input.Key("Hyper", true));
    EXPECT_TRUE(log.Contains("unknown key name \"Hyper\"", LogLevel::Warning));
    EXPECT_TRUE(input.Key("v", true));
    input.BeginFrame();
    EXPECT_TRUE(Input::GetKey(Key::V));
}

TEST_F(InputLatchTest, WithoutABackendNothingIsHeld) {
    Input::SetBackend(nullptr);
    // Backend() must stay callable after SetBackend(nullptr), so game code needs no null check.
    // TearDown will pass nullptr a second time, which therefore has to be allowed as well.
    Input::Backend().BeginFrame();
    EXPECT_FALSE(Input::anyKey());
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetKeyUp(Key::V));
}

TEST_F(InputLatchTest, TouchOutsideTheFrameIsCanceledWithAWarning) {
    input.Touch(5, 6);
    input.BeginFrame();
    LogCapture log;
    // One touch exists, so index 1 is just past the end. The result carries finger id -1 and the
    // pointer's position, (5, 6), and the real touch at index 0 is left as it was.
    const Touch t = Input::GetTouch(1);
    EXPECT_EQ(t.phase, TouchPhase::Canceled);
    EXPECT_EQ(t.fingerId, -1);
    EXPECT_EQ(t.position, glm::vec2(5, 6));
    EXPECT_TRUE(log.Contains("GetTouch(1)", LogLevel::Warning));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
}

// The latch runs first in the world's frame, so a component's Update reads this frame's edges.
TEST_F(InputLatchTest, TheWorldLatchesInputFirstInEveryFrame) {
    World world;
    InputSystem system(input);
    world.AddSystem(&system);
    input.Key(Key::V, true);
    input.Key(Key::V, false);
    // There is no direct BeginFrame here: World::Frame reaches the latch through the InputSystem.
    // The second Frame shows that it latches again, since the up edge is gone.
    world.Frame(1.0f / 60.0f);
    EXPECT_TRUE(Input::GetKeyUp(Key::V));
    world.Frame(1.0f / 60.0f);
    EXPECT_FALSE(Input::GetKeyUp(Key::V));
    // system is declared after world and so is destroyed first; removing it keeps the world from
    // holding a pointer to a dead object.
    world.RemoveSystem(&system);
}

} // namespace
} // namespace platform
