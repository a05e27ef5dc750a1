#pragma once
// What the game reads of the player's hands: the pointer, touches, keys, mouse buttons and
// the back action. Every call answers from the state latched at the start of the frame, so
// all components of one frame see the same presses and releases, whatever arrives from the
// system while the frame runs.
//
// Positions are screen pixels with the origin at the bottom-left corner and y up, the same
// points the cameras' screen-point rays take. The mouse acts as a finger on the desktop: the
// left button held is a touch. Arrow keys, WASD, a gamepad's d-pad and left stick move a
// virtual finger over the on-screen joystick (see SetVirtualStickArea), so steering code sees
// an ordinary held touch and never needs to know which device moved it.
//
// The query names follow the common engine's spelling (lower camel case for properties,
// Get... for per-key questions) so the game's input code reads the way it was designed.
// All calls come from the main thread; none of them allocates.

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class InputBackend;

// The keys the game and the script driver name. Keys outside this list still count for
// anyKey().
enum class Key : std::uint8_t {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Space,
    Escape,
    Return,
    Backspace,
    Tab,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    // The phone's system back button.
    Back,
    Count
};

// Parses a key's name, ignoring letter case: the enum's own names ("V", "Alpha0",
// "UpArrow", "Escape") and the short forms a script writes ("v", "0", "up", "esc",
// "enter"). Nothing for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);
// The enum's own name ("V", "UpArrow"); "None" for anything outside the list.
std::string_view KeyName(Key key);

// A touch goes Began (its first frame), then Moved or Stationary while held, then Ended (or
// Canceled when the system took it away) in exactly one frame, and is gone the frame after.
enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    // Small number, stable while the finger is down; the lowest free one is given out first.
    int fingerId = 0;
    glm::vec2 position{0.0f};
    // Movement since the previous frame; zero in the Began frame.
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // The pointer: the first touch of this frame (the finger on a phone, the virtual finger
    // while keys steer), otherwise the mouse.
    static glm::vec2 mousePosition();
    // Touches of this frame, oldest first; with multi-touch off at most one.
    static int touchCount();
    // Index from 0 to touchCount() - 1; outside that a Canceled touch at the pointer, with a
    // warning in the log.
    static Touch GetTouch(int index);

    // Some key, mouse button, gamepad button or touch is held in this frame. A press and
    // release that both fall between two frames count as held for one frame.
    static bool anyKey();
    // Some key, mouse button, gamepad button went down, or a touch began, in this frame.
    static bool anyKeyDown();
    static bool GetKey(Key key);
    // True in exactly the one frame the key went down / came up.
    static bool GetKeyDown(Key key);
    static bool GetKeyUp(Key key);
    // 0 left, 1 right, 2 middle; other numbers are never held.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    // On by default. Off, only the first finger is reported: a second finger that goes down
    // while the first is held is ignored until it lifts.
    static bool multiTouchEnabled();
    static void setMultiTouchEnabled(bool enabled);

    // True in the frame Escape, the phone's back button or a gamepad's B or Back button was
    // released: the one action the game binds to "back".
    static bool backPressed();

    // Where the on-screen joystick is, in pixels (bottom-left origin): keys and the gamepad
    // put the virtual finger at centre + direction x radius x 0.8. A radius of 0 (the
    // default) turns the virtual finger off.
    static void SetVirtualStickArea(glm::vec2 centre, float radius);

    // The backend the game reads; app/ installs it before the first frame. Without one, an
    // idle backend answers (nothing is ever held).
    static InputBackend& Backend();
    static void SetBackend(InputBackend* backend);
};

} // namespace platform
