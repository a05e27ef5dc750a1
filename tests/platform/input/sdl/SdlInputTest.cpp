// The SDL backend fed with made-up SDL events (no window, no SDL_Init): each device event
// must come out of the latch as the same touches, keys and back action as on the scripted
// backend, in pixels with the origin at the bottom-left.

#include "platform/input/sdl/SdlInput.h"
#include "common/AllocationCounter.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/screen/Screen.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

namespace platform {
namespace {

// Small builders fill in SDL_Event structures, Feed passes them to SdlInput::HandleEvent, and
// Frame latches them so the tests can read the outcome through the static Input calls. HandleEvent
// translates scancodes, button numbers, window coordinates, finger fractions and axis values. The
// fixture fixes the screen at 1000 by 500 pixels, which the expected positions rely on: y is
// flipped as 500 minus the distance from the top. Events fed between two Frame calls belong to the
// same frame, so the order and number of Frame calls matter in each test.
SDL_Event KeyEvent(SDL_Scancode code, bool down, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    return e;
}

// Coordinates are window coordinates with y counted from the top. Pass SDL_TOUCH_MOUSEID as which
// to imitate motion that SDL derives from a finger.
SDL_Event MotionEvent(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// button takes SDL's own numbering, not the game's. As with motion, which tells a real mouse from
// one that SDL derives from touches.
SDL_Event ButtonEvent(Uint8 button, bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// x and y are fractions of the screen from 0 to 1, with y counted from the top. The default device
// is just some id other than SDL_MOUSE_TOUCHID, which marks touches derived from the mouse.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The controller id is 0 here, in AxisEvent and in the removal event further down, so they all
// concern the same gamepad.
SDL_Event PadButtonEvent(SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = 0;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// value is SDL's raw signed 16-bit reading, from -32768 to 32767, with 0 at rest.
SDL_Event AxisEvent(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 0;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

// For a size change, data1 and data2 carry the new width and height.
SDL_Event WindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

class SdlInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1000, 500);
        Input::SetBackend(&input);
    }
    void TearDown() override {
        Input::SetBackend(nullptr);
        // The screen size is static and outlives the fixture, so it is set back for tests that run
        // later.
        Screen::SetSize(1024, 768);
    }
    void Feed(const SDL_Event& e) { input.HandleEvent(e); }
    void Frame() { input.BeginFrame(); }

    SdlInput input;
};

TEST_F(SdlInputTest, KeysMapByPlaceWithRepeatsIgnored) {
    struct Case {
        SDL_Scancode code;
        Key key;
    };
    // Scancodes name a place on the keyboard, not the printed letter. Two places may give one key:
    // Return and the keypad's Enter both become Key::Return.
    const Case cases[] = {
        {SDL_SCANCODE_V, Key::V},           {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_Z, Key::Z},           {SDL_SCANCODE_0, Key::Alpha0},
        {SDL_SCANCODE_1, Key::Alpha1},      {SDL_SCANCODE_9, Key::Alpha9},
        {SDL_SCANCODE_UP, Key::UpArrow},    {SDL_SCANCODE_LEFT, Key::LeftArrow},
        {SDL_SCANCODE_SPACE, Key::Space},   {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_RETURN, Key::Return}, {SDL_SCANCODE_KP_ENTER, Key::Return},
        {SDL_SCANCODE_AC_BACK, Key::Back},  {SDL_SCANCODE_RSHIFT, Key::RightShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KeyName(c.key)));
        Feed(KeyEvent(c.code, true));
        Frame();
        EXPECT_TRUE(Input::GetKeyDown(c.key));
        // A held key makes SDL send further key-down events with repeat set. They must not produce
        // a second down edge, while the key goes on reading as held.
        Feed(KeyEvent(c.code, true, 1)); // auto-repeat
        Frame();
        EXPECT_FALSE(Input::GetKeyDown(c.key));
        EXPECT_TRUE(Input::GetKey(c.key));
        Feed(KeyEvent(c.code, false));
        Frame();
        EXPECT_TRUE(Input::GetKeyUp(c.key));
        Frame();
        EXPECT_FALSE(Input::GetKeyUp(c.key));
        EXPECT_FALSE(Input::anyKey());
    }
    // A key outside the list still counts as held.
    Feed(KeyEvent(SDL_SCANCODE_F5, true));
    Frame();
    EXPECT_TRUE(Input::anyKey());
    Feed(KeyEvent(SDL_SCANCODE_F5, false));
    Frame();
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(SdlInputTest, BackActionFromEscapePhoneBackAndGamepad) {
    // Each row holds a press and its release, so keys and gamepad buttons can run through the same
    // loop.
    const SDL_Event presses[][2] = {
        {KeyEvent(SDL_SCANCODE_ESCAPE, true), KeyEvent(SDL_SCANCODE_ESCAPE, false)},
        {KeyEvent(SDL_SCANCODE_AC_BACK, true), KeyEvent(SDL_SCANCODE_AC_BACK, false)},
        {PadButtonEvent(SDL_CONTROLLER_BUTTON_B, true),
         PadButtonEvent(SDL_CONTROLLER_BUTTON_B, false)},
        {PadButtonEvent(SDL_CONTROLLER_BUTTON_BACK, true),
         PadButtonEvent(SDL_CONTROLLER_BUTTON_BACK, false)},
    };
    for (const auto& p : presses) {
        Feed(p[0]);
        Frame();
        EXPECT_FALSE(Input::backPressed());
        EXPECT_TRUE(Input::anyKey());
        Feed(p[1]);
        Frame();
        EXPECT_TRUE(Input::backPressed());
        Frame();
        EXPECT_FALSE(Input::backPressed());
    }
    Feed(PadButtonEvent(SDL_CONTROLLER_BUTTON_A, true));
    Feed(PadButtonEvent(SDL_CONTROLLER_BUTTON_A, false));
    Frame();
    EXPECT_FALSE(Input::backPressed());
}

// Touch only, as on a phone: keys and gamepad reach nothing, Escape (the stand-in for the
// phone's back button) and the back button give the back action alone, fingers and the mouse
// still touch.
TEST_F(SdlInputTest, TouchOnlyKeepsFingersMouseAndTheBackButton) {
    input.SetTouchOnly(true);
    // The area is set so that the right arrow and the stick would raise a virtual finger if they
    // got through; without it, the touch count of 0 below would prove little.
    Input::SetVirtualStickArea({850, 120}, 100);
    const SDL_Event ignored[][2] = {
        {KeyEvent(SDL_SCANCODE_RIGHT, true), KeyEvent(SDL_SCANCODE_RIGHT, false)},
        {KeyEvent(SDL_SCANCODE_RETURN, true), KeyEvent(SDL_SCANCODE_RETURN, false)},
        {KeyEvent(SDL_SCANCODE_F5, true), KeyEvent(SDL_SCANCODE_F5, false)},
        {PadButtonEvent(SDL_CONTROLLER_BUTTON_B, true),
         PadButtonEvent(SDL_CONTROLLER_BUTTON_B, false)},
        {AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 32767), AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 0)},
    };
    for (const auto& p : ignored) {
        Feed(p[0]);
        Frame();
        EXPECT_FALSE(Input::anyKey());
        EXPECT_EQ(Input::touchCount(), 0);
        Feed(p[1]);
        Frame();
        // Checked after the release, because that is when gamepad B would fire the back action if
        // it were let through.
        EXPECT_FALSE(Input::backPressed());
    }
    for (SDL_Scancode back : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        Feed(KeyEvent(back, true));
        Frame();
        // Escape gives the back action on its release but cannot be read as a key, so game code
        // that looks at keys sees nothing.
        EXPECT_FALSE(Input::GetKey(Key::Escape));
        Feed(KeyEvent(back, false));
        Frame();
        EXPECT_TRUE(Input::backPressed());
    }
    Feed(FingerEvent(SDL_FINGERDOWN, 4, 0.5f, 0.5f));
    Frame();
    EXPECT_EQ(Input::touchCount(), 1);
    Feed(FingerEvent(SDL_FINGERUP, 4, 0.5f, 0.5f));
    Feed(ButtonEvent(SDL_BUTTON_LEFT, true, 10, 10));
    // This frame holds the end of the finger and the start of the mouse press; the next one shows
    // the button still held.
    Frame();
    Frame();
    EXPECT_TRUE(Input::GetMouseButton(0));
}

// Window (0, 0) is the top-left corner; the game's (0, 0) is the bottom-left.
TEST_F(SdlInputTest, MouseIsTheFingerInBottomLeftPixels) {
    Feed(MotionEvent(100, 50));
    Frame();
    // 500 - 50 = 450. Motion without a pressed button moves the pointer but makes no touch.
    EXPECT_EQ(Input::mousePosition(), glm::vec2(100, 450));
    EXPECT_EQ(Input::touchCount(), 0);

    Feed(ButtonEvent(SDL_BUTTON_LEFT, true, 120, 60));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(120, 440));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));

    Feed(MotionEvent(130, 70));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The mouse went 10 down in the window, which is -10 in the game's upward y.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(10, -10));

    Feed(ButtonEvent(SDL_BUTTON_LEFT, false, 130, 70));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // Right is 1 and middle 2, as the game counts; neither is a touch.
    Feed(ButtonEvent(SDL_BUTTON_RIGHT, true, 0, 0));
    // SDL counts left 1, middle 2, right 3, so the translation is more than subtracting one: right
    // has to become 1 while middle stays 2.
    Feed(ButtonEvent(SDL_BUTTON_MIDDLE, true, 0, 0));
    Frame();
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetMouseButton(2));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, HighDpiWindowCoordinatesScaleToPixels) {
    Feed(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 250)); // points; the screen is 2x
    Feed(MotionEvent(100, 50));
    Frame();
    // The window is 500 wide and the screen 1000, so coordinates are doubled: x is 200, and y is
    // 500 - 100 = 400. Scaling has to come before the flip.
    EXPECT_EQ(Input::mousePosition(), glm::vec2(200, 400));
    // With no usable window size, coordinates count as pixels one to one, which gives 500 - 50 =
    // 450 and avoids a division by zero.
    input.SetWindowSize(0, 0);
    Feed(MotionEvent(100, 50));
    Frame();
    EXPECT_EQ(Input::mousePosition(), glm::vec2(100, 450));
}

TEST_F(SdlInputTest, FingerEventsUseFractionsOfTheScreen) {
    Feed(FingerEvent(SDL_FINGERDOWN, 11, 0.25f, 0.2f));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // 0.25 * 1000 = 250, and 500 - 0.2 * 500 = 400.
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(250, 400));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(250, 400));
    EXPECT_TRUE(Input::anyKey());

    Feed(FingerEvent(SDL_FINGERDOWN, 12, 1.0f, 1.0f));
    Feed(FingerEvent(SDL_FINGERMOTION, 11, 0.5f, 0.0f));
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // A fraction of 0 is the top edge, so y is the full height of 500; finger 12 at (1, 1) lands
    // in the bottom-right corner, (1000, 0).
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(500, 500));
    EXPECT_EQ(Input::GetTouch(1).position, glm::vec2(1000, 0));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

    Feed(FingerEvent(SDL_FINGERUP, 11, 0.5f, 0.0f));
    Feed(FingerEvent(SDL_FINGERUP, 12, 1.0f, 1.0f));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, MultiTouchOffKeepsTheFirstFingerOnly) {
    Input::setMultiTouchEnabled(false);
    Feed(FingerEvent(SDL_FINGERDOWN, 1, 0.1f, 0.1f));
    Frame();
    // Arrives a frame after the first finger and is ignored. The touch that remains is 0.1 of the
    // way in from the top-left, at (100, 450).
    Feed(FingerEvent(SDL_FINGERDOWN, 2, 0.9f, 0.9f));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 450));
}

// SDL mirrors fingers as mouse events and the mouse as fingers; neither may count twice.
TEST_F(SdlInputTest, MadeUpTouchesAndClicksAreDropped) {
    // SDL_MOUSE_TOUCHID marks a finger made from the mouse, and SDL_TOUCH_MOUSEID a click made
    // from a finger. If either were let through, one press would show up as two touches.
    Feed(FingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    Feed(ButtonEvent(SDL_BUTTON_LEFT, true, 10, 10, SDL_TOUCH_MOUSEID));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::anyKey());

    // Made-up motion is kept: after a finger lifts, the pointer stays where it was.
    Feed(FingerEvent(SDL_FINGERDOWN, 5, 0.2f, 0.4f));
    // This is the finger's own place in window coordinates: 0.2 * 1000 = 200 and 0.4 * 500 = 200.
    // In the game's pixels that is (200, 300), where the pointer is expected to stay.
    Feed(MotionEvent(200, 200, SDL_TOUCH_MOUSEID));
    Frame();
    Feed(FingerEvent(SDL_FINGERUP, 5, 0.2f, 0.4f));
    Frame();
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), glm::vec2(200, 300));
}

TEST_F(SdlInputTest, ArrowsAndLeftStickMoveTheVirtualFinger) {
    Input::SetVirtualStickArea({850, 120}, 100);
    Feed(KeyEvent(SDL_SCANCODE_RIGHT, true));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // 850 plus 0.8 of the radius of 100 is 930. Here a single key is checked, so the comparison
    // can be exact.
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(930, 120));
    Feed(KeyEvent(SDL_SCANCODE_RIGHT, false));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    // Stick pushed fully up: SDL's axis counts down as positive.
    Feed(AxisEvent(SDL_CONTROLLER_AXIS_LEFTY, -32768));
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_NEAR(Input::GetTouch(0).position.x, 850.0f, 1e-3);
    // Pushed up, the finger sits at 120 + 80 = 200. -32768 is one step further out than 32767 can
    // go, yet the finger must not pass the full reach.
    EXPECT_NEAR(Input::GetTouch(0).position.y, 200.0f, 1e-3);
    // The right stick does not steer; a small left-stick rest position is inside the dead zone.
    Feed(AxisEvent(SDL_CONTROLLER_AXIS_RIGHTX, 32767));
    // 3000 of 32767 is about 0.09, below the dead zone of 0.25, so the finger lifts even though
    // the axis never returns to exactly 0.
    Feed(AxisEvent(SDL_CONTROLLER_AXIS_LEFTY, 3000));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // A mouse press takes over from the stick.
    Feed(AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    Frame();
    Feed(ButtonEvent(SDL_BUTTON_LEFT, true, 10, 10));
    Frame();
    // The frame before this one may list the virtual finger as Ended beside the new mouse touch;
    // after this one just the mouse is left, at y = 500 - 10 = 490.
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(10, 490));

    // A gamepad that goes away lets go of its stick.
    Feed(ButtonEvent(SDL_BUTTON_LEFT, false, 10, 10));
    Frame();
    Frame();
    ASSERT_EQ(Input::touchCount(), 1); // the stick's finger is back
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 0;
    // No centring axis event follows when a gamepad is removed, so handling the removal has to
    // reset the stick itself; otherwise the finger would stay down for good.
    Feed(removed);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, FocusLossReleasesWithoutFiringBack) {
    Feed(KeyEvent(SDL_SCANCODE_ESCAPE, true));
    Feed(FingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Frame();
    Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Frame();
    EXPECT_FALSE(Input::anyKey());
    // The touch is reported once as Canceled rather than Ended, so game code can tell an
    // interruption from a lift.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    // The real key-up may arrive after the focus is lost. The key no longer counts as held, so
    // this release gives no edge and no back action.
    Feed(KeyEvent(SDL_SCANCODE_ESCAPE, false));
    Frame();
    EXPECT_FALSE(Input::backPressed());
}

TEST_F(SdlInputTest, EventsAndFramesAllocateNothing) {
    Input::SetVirtualStickArea({850, 120}, 100);
    // The list lets go of everything it presses and centres the stick, so it can be repeated from
    // the start without leftovers.
    const SDL_Event events[] = {
        MotionEvent(10, 10),
        ButtonEvent(SDL_BUTTON_LEFT, true, 10, 10),
        FingerEvent(SDL_FINGERDOWN, 3, 0.3f, 0.3f),
        KeyEvent(SDL_SCANCODE_V, true),
        FingerEvent(SDL_FINGERMOTION, 3, 0.4f, 0.3f),
        ButtonEvent(SDL_BUTTON_LEFT, false, 12, 10),
        AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 20000),
        KeyEvent(SDL_SCANCODE_V, false),
        FingerEvent(SDL_FINGERUP, 3, 0.4f, 0.3f),
        AxisEvent(SDL_CONTROLLER_AXIS_LEFTX, 0),
        PadButtonEvent(SDL_CONTROLLER_BUTTON_B, true),
        PadButtonEvent(SDL_CONTROLLER_BUTTON_B, false),
    };
    // Taken after the setup and the event list, so that the difference covers just the loop.
    const long before = testing_support::AllocationCount();
    int reads = 0;
    for (int frame = 0; frame < 240; ++frame) {
        // One event per frame: 240 frames run through the 12 events 20 times, so an allocation
        // that shows up only after some repeats is caught too.
        Feed(events[frame % std::size(events)]);
        Frame();
        reads += Input::touchCount() + (Input::anyKey() ? 1 : 0);
    }
    EXPECT_EQ(testing_support::AllocationCount() - before, 0);
    // Guards against an empty success: if the events were ignored, nothing would be allocated
    // either, but reads would stay 0.
    EXPECT_GT(reads, 0);
}

} // namespace
} // namespace platform
