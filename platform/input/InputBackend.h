#pragma once
// The shared heart of every input backend: raw device state fed in as it arrives, and the
// per-frame view latched from it in BeginFrame. Backends only translate their devices'
// events into the Feed... calls; the latching, the mouse-as-finger, the virtual finger and
// the multi-touch rule live here once, so the desktop and the headless runtime behave alike.
//
// Nothing is lost between frames: a press and a release that both arrive before the next
// BeginFrame read as down, held and up in that one frame; a touch that begins and ends
// before it reads Began in that frame and Ended in the next. Losing the window's focus
// releases everything silently (no up edges, touches Canceled), so a key held while the
// player switched away neither sticks nor fires an action.
//
// State lives in fixed arrays: feeding and latching never allocate.

#include "platform/input/Input.h"

#include <array>
#include <cstdint>

namespace platform {

// Gamepad buttons by the common controller layout (A at the bottom, B on the right).
enum class PadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};

class InputBackend {
public:
    static constexpr int kMaxTouches = 10;
    static constexpr int kMouseButtons = 3;
    // Stick deflections below this fraction of full travel read as centred.
    static constexpr float kStickDeadZone = 0.25f;
    // How far out on the joystick's radius the virtual finger sits at full deflection.
    static constexpr float kVirtualReach = 0.8f;

    virtual ~InputBackend() = default;
    InputBackend(const InputBackend&) = delete;
    InputBackend& operator=(const InputBackend&) = delete;

    // Once per frame, before any component step: takes everything fed since the last call
    // and makes it this frame's state.
    void BeginFrame();

    glm::vec2 PointerPosition() const { return pointer_; }
    // The mouse alone, whatever touches there are.
    glm::vec2 MousePosition() const { return mouseRaw_; }
    int TouchCount() const { return touchCount_; }
    // Null outside 0..TouchCount()-1.
    const Touch* TouchAt(int index) const;
    bool AnyHeld() const;
    bool AnyPressed() const;
    bool KeyHeld(Key key) const;
    bool KeyPressed(Key key) const;
    bool KeyReleased(Key key) const;
    bool MouseHeld(int button) const;
    bool MousePressed(int button) const;
    bool MouseReleased(int button) const;
    bool PadHeld(PadButton button) const;
    // True in exactly the one frame the button went down.
    bool PadPressed(PadButton button) const;
    // The left stick as of this frame, full-travel units with y up, dead zone not applied.
    glm::vec2 Stick() const { return stick_; }
    bool BackReleased() const;
    // Touch `index` of this frame is the virtual finger that keys and the gamepad move, not a
    // finger or the mouse; menus take their presses from the pointer only.
    bool IsVirtualTouch(int index) const;

    bool MultiTouch() const { return multiTouch_; }
    // Takes effect for fingers that go down from now on.
    void SetMultiTouch(bool enabled) { multiTouch_ = enabled; }
    // The joystick's centre and radius in pixels; radius 0 turns the virtual finger off.
    void SetVirtualStickArea(glm::vec2 centre, float radius);
    glm::vec2 VirtualStickCentre() const { return stickCentre_; }
    float VirtualStickRadius() const { return stickRadius_; }
    // While a menu takes the arrow keys and the d-pad, they move its focus and steer
    // nothing: the virtual finger lifts and stays up until the suspension ends. Takes effect
    // at the next frame.
    void SetSteeringSuspended(bool suspended) { steeringSuspended_ = suspended; }
    bool SteeringSuspended() const { return steeringSuspended_; }

protected:
    InputBackend() = default;

    // Called first in BeginFrame, for backends that read devices by polling.
    virtual void Poll() {}

    // Raw feeds; any number of them may come between two frames. Positions in pixels,
    // bottom-left origin.
    void FeedKey(Key key, bool down);
    // A key outside the Key list, for anyKey(); the caller pairs every down with an up.
    void FeedOtherKey(bool down);
    void FeedMouseMove(glm::vec2 position);
    // Button 0 also presses and lifts the mouse's touch at the mouse position.
    void FeedMouseButton(int button, bool down);
    // A finger is named by its device and its number on that device; a down for a finger
    // that is already down is a move.
    void FeedFingerDown(std::int64_t device, std::int64_t finger, glm::vec2 position);
    void FeedFingerMove(std::int64_t device, std::int64_t finger, glm::vec2 position);
    void FeedFingerUp(std::int64_t device, std::int64_t finger, glm::vec2 position);
    // Full-travel units with y up; the dead zone is applied here.
    void FeedStick(glm::vec2 deflection);
    void FeedPadButton(PadButton button, bool down);
    // The gamepad went away: its buttons and stick are let go without up edges.
    void FeedPadLost();
    // Everything held is let go without up edges; reported touches end Canceled.
    void FeedFocusLost();

private:
    // One key or button: the raw level and the edges since the last frame, then what the
    // frame sees.
    struct Button {
        bool raw = false;
        bool pressedSince = false;
        bool releasedSince = false;
        bool held = false;
        bool down = false;
        bool up = false;
        void Set(bool isDown);
        void Latch();
        void Drop();
    };
    // One finger slot, from the first down until the frame after it was reported ended.
    struct Slot {
        bool used = false;
        std::int64_t device = 0;
        std::int64_t finger = 0;
        std::uint32_t order = 0; // when it went down, for oldest-first reporting
        glm::vec2 position{0.0f};
        glm::vec2 reportedPosition{0.0f};
        int fingerId = -1;
        bool reported = false;   // its Began frame has been seen
        bool lifted = false;     // the finger is up; report Ended next
        bool canceled = false;   // taken away; report Canceled next
        bool suppressed = false; // multi-touch off and another finger was first
        bool finished = false;   // reported Ended or Canceled; free at the next frame
    };

    Slot* FindLiveSlot(std::int64_t device, std::int64_t finger);
    Slot* FreeSlot();
    bool RealTouchActive() const;
    glm::vec2 SteerDirection() const;
    void UpdateVirtualFinger();
    void ReportHeldSlots(int& visible, int& staying);
    void ReportNewSlots(int visible, int staying);
    void Report(Slot& slot, TouchPhase phase);
    int LowestFreeFingerId() const;
    void SortReported();

    std::array<Button, static_cast<int>(Key::Count)> keys_{};
    std::array<Button, kMouseButtons> mouse_{};
    std::array<Button, static_cast<int>(PadButton::Count)> pad_{};
    int otherKeysRaw_ = 0;
    bool otherPressedSince_ = false;
    bool otherHeld_ = false;
    bool otherDown_ = false;

    std::array<Slot, kMaxTouches> slots_{};
    std::uint32_t nextOrder_ = 0;
    std::array<Touch, kMaxTouches> touches_{};
    std::array<std::uint32_t, kMaxTouches> touchOrder_{};
    std::array<bool, kMaxTouches> touchVirtual_{};
    int touchCount_ = 0;

    glm::vec2 mouseRaw_{0.0f};
    glm::vec2 pointer_{0.0f};
    glm::vec2 stickRaw_{0.0f};
    glm::vec2 stick_{0.0f};
    bool steeringSuspended_ = false;
    glm::vec2 stickCentre_{0.0f};
    float stickRadius_ = 0.0f;
    bool multiTouch_ = true;
};

} // namespace platform
