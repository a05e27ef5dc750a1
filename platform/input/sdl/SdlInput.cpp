/*
 * Translates SDL events into InputBackend's Feed calls. HandleEvent sorts each event by type and
 * passes it to a handler, which converts SDL's codes, positions and axis values to the game's own
 * before feeding them. Between events the class keeps the window size used to scale mouse
 * positions, the last stick deflection, the touch-only switch and the instance IDs of the opened
 * gamepads. Attach and detach events fill and free those gamepad slots, and the destructor closes
 * what is still open.
 */
#include "platform/input/sdl/SdlInput.h"

#include "platform/log/Log.h"
#include "platform/screen/Screen.h"

#include <SDL.h>

#include <string>

namespace platform {
namespace {

// Keys by their place on the keyboard, not the letter printed on them, so WASD steers from
// the same spot on every layout.
Key FromScancode(SDL_Scancode code) {
    // SDL's letter codes run from A to Z without a gap, so the offset carries over as long as Key
    // lists its letters in the same order: D is 3 past A and becomes Key::A + 3.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    }
    // SDL places 0 after 9, so this range starts at 1 and 0 has its own case below.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
    }
    switch (code) {
    case SDL_SCANCODE_0:
        return Key::Alpha0;
    case SDL_SCANCODE_UP:
        return Key::UpArrow;
    case SDL_SCANCODE_DOWN:
        return Key::DownArrow;
    case SDL_SCANCODE_LEFT:
        return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT:
        return Key::RightArrow;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return Key::Return;
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_LSHIFT:
        return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
        return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
        return Key::LeftControl;
    case SDL_SCANCODE_RCTRL:
        return Key::RightControl;
    case SDL_SCANCODE_LALT:
        return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
        return Key::RightAlt;
    case SDL_SCANCODE_AC_BACK:
        return Key::Back;
    default:
        return Key::None;
    }
}

// SDL numbers buttons left 1, middle 2, right 3; the game counts left 0, right 1, middle 2.
int FromMouseButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        // Other buttons land at or above kMouseButtons, so they cannot be mistaken for the three
        // mapped ones: SDL's button 4 gives kMouseButtons + 4.
        return InputBackend::kMouseButtons + button;
    }
}

// OnPadButton casts SDL's button number straight to PadButton, so a change of order in these
// entries has to stop the build.
static_assert(SDL_CONTROLLER_BUTTON_A == static_cast<int>(PadButton::A) &&
                  SDL_CONTROLLER_BUTTON_BACK == static_cast<int>(PadButton::Back) &&
                  SDL_CONTROLLER_BUTTON_DPAD_RIGHT == static_cast<int>(PadButton::DpadRight),
              "PadButton follows SDL's controller button order");

// A Sint16 reaches from -32768 to 32767. Dividing each side by its own limit makes both ends
// exact: -32768 gives -1 and 32767 gives 1.
float AxisFraction(Sint16 value) {
    return value < 0 ? static_cast<float>(value) / 32768.0f : static_cast<float>(value) / 32767.0f;
}

} // namespace

SdlInput::SdlInput() {
    // Instance ID 0 is valid, so a free slot is marked -1; left at zero, all slots would look
    // taken.
    pads_.fill(-1);
}

SdlInput::~SdlInput() {
    for (std::int32_t& slot : pads_) {
        if (slot >= 0) {
            CloseOpened(slot);
        }
    }
}

void SdlInput::SetWindowSize(int width, int height) {
    // A negative size is stored as 0, which FromWindow treats as a scale of 1.
    windowWidth_ = width > 0 ? width : 0;
    windowHeight_ = height > 0 ? height : 0;
}

void SdlInput::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        OnKey(event);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        OnMouse(event);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        OnFinger(event);
        break;
    case SDL_WINDOWEVENT:
        OnWindow(event);
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        FeedFocusLost();
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (!touchOnly_) {
            OnPadAxis(event);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (!touchOnly_) {
            OnPadButton(event);
        }
        break;
    // Attaching and detaching are handled in touch-only mode too, so a pad plugged in meanwhile is
    // already open when the mode is switched off.
    case SDL_CONTROLLERDEVICEADDED:
        OpenPad(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        ClosePad(event.cdevice.which);
        break;
    default:
        break;
    }
}

// Scales points to pixels, then flips y. With an 800x600 window and a 1600x1200 screen both scales
// are 2, so (100, 50) becomes (200, 1200 - 100) = (200, 1100).
glm::vec2 SdlInput::FromWindow(float x, float y) const {
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    const float sx = windowWidth_ > 0 ? width / static_cast<float>(windowWidth_) : 1.0f;
    const float sy = windowHeight_ > 0 ? height / static_cast<float>(windowHeight_) : 1.0f;
    return glm::vec2(x * sx, height - y * sy);
}

void SdlInput::OnKey(const SDL_Event& event) {
    const bool down = event.type == SDL_KEYDOWN;
    // A held key makes SDL send further key-down events marked as repeats; only the first is a
    // press.
    if (down && event.key.repeat != 0) {
        return;
    }
    const Key key = FromScancode(event.key.keysym.scancode);
    // The press and the release both take this path, so Key::Back does not stay down. Key::Escape
    // itself is not fed here.
    if (touchOnly_) {
        if (key == Key::Escape || key == Key::Back) {
            FeedKey(Key::Back, down);
        }
        return;
    }
    if (key == Key::None) {
        FeedOtherKey(down);
    } else {
        FeedKey(key, down);
    }
}

void SdlInput::OnMouse(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        FeedMouseMove(
            FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        return;
    }
    if (event.button.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    // The button event carries its own position, fed first so that the press or release counts
    // where it happened, even without a motion event before it.
    FeedMouseMove(
        FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
    FeedMouseButton(FromMouseButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
}

void SdlInput::OnFinger(const SDL_Event& event) {
    const SDL_TouchFingerEvent& f = event.tfinger;
    if (f.touchId == SDL_MOUSE_TOUCHID) {
        return;
    }
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    // Fractions need no window size. SDL measures y from the top, so f.y = 0.25 on a screen 1000
    // pixels high gives 750.
    const glm::vec2 position(f.x * width, (1.0f - f.y) * height);
    if (event.type == SDL_FINGERDOWN) {
        FeedFingerDown(f.touchId, f.fingerId, position);
    } else if (event.type == SDL_FINGERMOTION) {
        FeedFingerMove(f.touchId, f.fingerId, position);
    } else {
        FeedFingerUp(f.touchId, f.fingerId, position);
    }
}

void SdlInput::OnWindow(const SDL_Event& event) {
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        FeedFocusLost();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        SetWindowSize(event.window.data1, event.window.data2);
        break;
    default:
        break;
    }
}

// Only the left stick steers; SDL's y axis points down, the game's up.
void SdlInput::OnPadAxis(const SDL_Event& event) {
    // SDL reports one axis per event, so stick_ keeps the other one and the pair is fed together.
    // Pushing fully up reads -32768 and becomes +1.
    if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        stick_.x = AxisFraction(event.caxis.value);
    } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        stick_.y = -AxisFraction(event.caxis.value);
    } else {
        return;
    }
    FeedStick(stick_);
}

void SdlInput::OnPadButton(const SDL_Event& event) {
    const int button = event.cbutton.button;
    // Checked before the cast: a number at or past Count has no PadButton and is dropped.
    if (button < 0 || button >= static_cast<int>(PadButton::Count)) {
        return;
    }
    FeedPadButton(static_cast<PadButton>(button), event.type == SDL_CONTROLLERBUTTONDOWN);
}

// An attach event carries a device index, while a detach event carries an instance ID. Indices
// shift as devices come and go, so pads_ stores the instance ID, which stays with the pad while it
// is attached.
void SdlInput::OpenPad(int deviceIndex) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        return;
    }
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0) {
        return;
    }
    // A pad announced twice must not take a second slot, nor be opened again, since SDL counts
    // opens and expects as many closes.
    for (std::int32_t open : pads_) {
        if (open == id) {
            return;
        }
    }
    for (std::int32_t& slot : pads_) {
        if (slot >= 0) {
            continue;
        }
        SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
        if (pad == nullptr) {
            Log::Warning(std::string("input: gamepad could not be opened: ") + SDL_GetError());
            // The slot is still -1 here, so a failed open leaves it free for the next pad.
            return;
        }
        slot = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        const char* name = SDL_GameControllerName(pad);
        Log::Info(std::string("input: gamepad \"") + (name != nullptr ? name : "unnamed") +
                  "\" connected");
        return;
    }
    Log::Warning("input: more than " + std::to_string(kMaxPads) +
                 " gamepads attached; the new one is not used");
}

// A pad that goes away mid-press lets go of everything without firing its releases.
void SdlInput::ClosePad(std::int32_t instanceId) {
    // Without this, the next event for one axis would feed the lost pad's old value for the other.
    stick_ = glm::vec2(0.0f);
    FeedPadLost();
    for (std::int32_t& slot : pads_) {
        if (slot == instanceId) {
            CloseOpened(slot);
            Log::Info("input: gamepad disconnected");
        }
    }
}

// Frees the slot through the reference, whether or not there was a pad to close. Once the
// controller subsystem has shut down SDL has released its pads, so it is not asked for one.
void SdlInput::CloseOpened(std::int32_t& slot) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(slot)) {
            SDL_GameControllerClose(pad);
        }
    }
    slot = -1;
}

} // namespace platform
