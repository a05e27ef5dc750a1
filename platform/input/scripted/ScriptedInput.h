#pragma once
// The headless runtime's input: no device, only calls. The script driver's `touch`,
// `release` and `key` commands land here, and tests use the finer calls below to stand in
// for fingers, a mouse and a gamepad. Everything goes through the same latch as the desktop
// backend, so what a script does reads exactly like the player doing it: a call between two
// frames shows in the next one.

#include "platform/input/InputBackend.h"

#include <string_view>

namespace platform {

class ScriptedInput final : public InputBackend {
public:
    ScriptedInput() = default;

    // Presses touch 0 at pixel (x, y), bottom-left origin, or moves it there when it is
    // already down. It is the mouse's finger: the pointer and mouse button 0 follow it.
    void Touch(float x, float y);
    // Lifts touch 0; nothing happens when it is not down.
    void Release();
    // Presses or releases a key by any name KeyFromName knows. False, with a warning in the
    // log, for an unknown name.
    bool Key(std::string_view name, bool down);
    void Key(platform::Key key, bool down) { FeedKey(key, down); }

    // Finer controls for tests; see InputBackend for what each one means.
    void MouseMove(glm::vec2 position) { FeedMouseMove(position); }
    void MouseButton(int button, bool down) { FeedMouseButton(button, down); }
    void OtherKey(bool down) { FeedOtherKey(down); }
    void FingerDown(int finger, glm::vec2 position) { FeedFingerDown(0, finger, position); }
    void FingerMove(int finger, glm::vec2 position) { FeedFingerMove(0, finger, position); }
    void FingerUp(int finger, glm::vec2 position) { FeedFingerUp(0, finger, position); }
    void Stick(glm::vec2 deflection) { FeedStick(deflection); }
    void Pad(PadButton button, bool down) { FeedPadButton(button, down); }
    void FocusLost() { FeedFocusLost(); }
};

} // namespace platform
