/*
 * Turns raw device events into one steady view per frame. The Feed calls only change raw levels,
 * edge flags and finger slots; BeginFrame then latches the buttons, frees finished slots, moves
 * the virtual finger and rebuilds the touch list that the queries read. A slot goes from used to
 * reported to finished, and is emptied at the start of the frame after that. The mouse and the
 * steering keys go through the same slots as real fingers, under device numbers of their own.
 */
#include "platform/input/InputBackend.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {
namespace {

// Finger names the backend gives itself; real devices are numbered from 0 up, and -1 is the
// number SDL gives touches it made up from the mouse, which backends drop.
constexpr std::int64_t kMouseDevice = -2;
constexpr std::int64_t kVirtualDevice = -3;

} // namespace

// A repeated down or up, such as a key's auto-repeat, changes nothing; only a real change of level
// leaves an edge for the next Latch.
void InputBackend::Button::Set(bool isDown) {
    if (raw == isDown) {
        return;
    }
    raw = isDown;
    if (isDown) {
        pressedSince = true;
    } else {
        releasedSince = true;
    }
}

// A tap between two frames leaves raw false with both edges set, so this frame sees down, held and
// up together and the next sees none of them. Clearing the edges is what limits down and up to a
// single frame.
void InputBackend::Button::Latch() {
    down = pressedSince;
    up = releasedSince;
    held = raw || pressedSince;
    pressedSince = false;
    releasedSince = false;
}

// What the current frame sees is left alone and changes at the next Latch. With raw now false, the
// real release that may arrive later makes no edge either.
void InputBackend::Button::Drop() {
    raw = false;
    pressedSince = false;
    releasedSince = false;
}

// The order matters: polled devices must feed before anything is latched, and steering reads the
// latched keys.
void InputBackend::BeginFrame() {
    Poll();
    for (Button& b : keys_) {
        b.Latch();
    }
    for (Button& b : mouse_) {
        b.Latch();
    }
    for (Button& b : pad_) {
        b.Latch();
    }
    otherDown_ = otherPressedSince_;
    otherHeld_ = otherKeysRaw_ > 0 || otherPressedSince_;
    otherPressedSince_ = false;
    stick_ = stickRaw_;

    for (Slot& s : slots_) {
        // An ended touch stays in its slot for the frame that shows it and is emptied here. A
        // suppressed finger was never shown, so it can go as soon as it is up.
        if (s.finished || (s.suppressed && (s.lifted || s.canceled))) {
            s = Slot{};
        }
    }
    // Must come before the reports, so that a virtual finger put down or lifted now shows in this
    // same frame.
    UpdateVirtualFinger();
    touchCount_ = 0;
    int visible = 0;
    int staying = 0;
    // Held fingers go first because their counts decide whether a newcomer may appear when
    // multi-touch is off.
    ReportHeldSlots(visible, staying);
    ReportNewSlots(visible, staying);
    SortReported();
    // On the frame a touch ends it is still in the list, so the pointer stays at the lift point
    // for that frame before going back to the mouse.
    pointer_ = touchCount_ > 0 ? touches_[0].position : mouseRaw_;
}

const Touch* InputBackend::TouchAt(int index) const {
    if (index < 0 || index >= touchCount_) {
        return nullptr;
    }
    return &touches_[index];
}

bool InputBackend::AnyHeld() const {
    auto held = [](const Button& b) { return b.held; };
    if (otherHeld_ || std::any_of(keys_.begin(), keys_.end(), held) ||
        std::any_of(mouse_.begin(), mouse_.end(), held) ||
        std::any_of(pad_.begin(), pad_.end(), held)) {
        return true;
    }
    // Touches that end in this frame are listed but no longer count as held.
    for (int i = 0; i < touchCount_; ++i) {
        if (touches_[i].phase != TouchPhase::Ended && touches_[i].phase != TouchPhase::Canceled) {
            return true;
        }
    }
    return false;
}

bool InputBackend::AnyPressed() const {
    auto down = [](const Button& b) { return b.down; };
    if (otherDown_ || std::any_of(keys_.begin(), keys_.end(), down) ||
        std::any_of(mouse_.begin(), mouse_.end(), down) ||
        std::any_of(pad_.begin(), pad_.end(), down)) {
        return true;
    }
    for (int i = 0; i < touchCount_; ++i) {
        if (touches_[i].phase == TouchPhase::Began) {
            return true;
        }
    }
    return false;
}

bool InputBackend::KeyHeld(Key key) const {
    const int i = static_cast<int>(key);
    // Index 0 is Key::None, which is never held, pressed or released.
    return i > 0 && i < static_cast<int>(Key::Count) && keys_[i].held;
}

bool InputBackend::KeyPressed(Key key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < static_cast<int>(Key::Count) && keys_[i].down;
}

bool InputBackend::KeyReleased(Key key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < static_cast<int>(Key::Count) && keys_[i].up;
}

bool InputBackend::MouseHeld(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[button].held;
}

bool InputBackend::MousePressed(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[button].down;
}

bool InputBackend::MouseReleased(int button) const {
    return button >= 0 && button < kMouseButtons && mouse_[button].up;
}

bool InputBackend::PadHeld(PadButton button) const {
    const int i = static_cast<int>(button);
    return i >= 0 && i < static_cast<int>(PadButton::Count) && pad_[i].held;
}

bool InputBackend::PadPressed(PadButton button) const {
    const int i = static_cast<int>(button);
    return i >= 0 && i < static_cast<int>(PadButton::Count) && pad_[i].down;
}

bool InputBackend::IsVirtualTouch(int index) const {
    return index >= 0 && index < touchCount_ && touchVirtual_[index];
}

bool InputBackend::BackReleased() const {
    return keys_[static_cast<int>(Key::Escape)].up || keys_[static_cast<int>(Key::Back)].up ||
           pad_[static_cast<int>(PadButton::B)].up || pad_[static_cast<int>(PadButton::Back)].up;
}

void InputBackend::SetVirtualStickArea(glm::vec2 centre, float radius) {
    // A NaN or infinite value would spread into the virtual finger's position. The old centre is
    // kept, but the zero radius lifts the finger at the next frame.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(radius) ||
        radius < 0.0f) {
        Log::Warning("input: virtual joystick area ignored (centre or radius not a usable "
                     "number); keys and gamepad stop steering");
        stickRadius_ = 0.0f;
        return;
    }
    stickCentre_ = centre;
    stickRadius_ = radius;
}

void InputBackend::FeedKey(Key key, bool down) {
    const int i = static_cast<int>(key);
    if (i > 0 && i < static_cast<int>(Key::Count)) {
        keys_[i].Set(down);
    }
}

void InputBackend::FeedOtherKey(bool down) {
    if (down) {
        ++otherKeysRaw_;
        // Remembered apart from the count, so a press released before the next frame still counts
        // as held once.
        otherPressedSince_ = true;
    } else if (otherKeysRaw_ > 0) {
        --otherKeysRaw_;
    }
}

void InputBackend::FeedMouseMove(glm::vec2 position) {
    mouseRaw_ = position;
    // Has an effect only while the left button is down; otherwise the mouse has no live slot and
    // just its position is stored.
    FeedFingerMove(kMouseDevice, 0, position);
}

void InputBackend::FeedMouseButton(int button, bool down) {
    if (button < 0 || button >= kMouseButtons) {
        // Further mouse buttons have no state of their own and count only for AnyHeld and
        // AnyPressed.
        FeedOtherKey(down);
        return;
    }
    mouse_[button].Set(down);
    if (button != 0) {
        return;
    }
    if (down) {
        FeedFingerDown(kMouseDevice, 0, mouseRaw_);
    } else {
        FeedFingerUp(kMouseDevice, 0, mouseRaw_);
    }
}

void InputBackend::FeedFingerDown(std::int64_t device, std::int64_t finger, glm::vec2 position) {
    // UpdateVirtualFinger relies on this: it feeds a down each frame, which starts the finger once
    // and moves it from then on.
    if (Slot* live = FindLiveSlot(device, finger)) {
        live->position = position;
        return;
    }
    // A slot stays taken until the frame after its touch was shown ending, so fingers just lifted
    // still count towards the limit.
    Slot* slot = FreeSlot();
    if (slot == nullptr) {
        Log::Warning("input: more than " + std::to_string(kMaxTouches) +
                     " fingers down at once; the new one is ignored until it lifts");
        return;
    }
    *slot = Slot{};
    slot->used = true;
    slot->device = device;
    slot->finger = finger;
    slot->order = nextOrder_++;
    slot->position = position;
    slot->reportedPosition = position;
}

void InputBackend::FeedFingerMove(std::int64_t device, std::int64_t finger, glm::vec2 position) {
    if (Slot* live = FindLiveSlot(device, finger)) {
        live->position = position;
    }
}

// Once lifted, the slot is no longer live, so the same finger coming down again before the next
// frame gets a second slot and becomes a separate touch.
void InputBackend::FeedFingerUp(std::int64_t device, std::int64_t finger, glm::vec2 position) {
    if (Slot* live = FindLiveSlot(device, finger)) {
        live->position = position;
        live->lifted = true;
    }
}

void InputBackend::FeedStick(glm::vec2 deflection) {
    // Checked before the clamp, which would let a NaN through.
    if (!std::isfinite(deflection.x) || !std::isfinite(deflection.y)) {
        deflection = glm::vec2(0.0f);
    }
    stickRaw_ = glm::clamp(deflection, glm::vec2(-1.0f), glm::vec2(1.0f));
}

void InputBackend::FeedPadButton(PadButton button, bool down) {
    const int i = static_cast<int>(button);
    if (i >= 0 && i < static_cast<int>(PadButton::Count)) {
        pad_[i].Set(down);
    }
}

void InputBackend::FeedPadLost() {
    for (Button& b : pad_) {
        b.Drop();
    }
    stickRaw_ = glm::vec2(0.0f);
}

void InputBackend::FeedFocusLost() {
    for (Button& b : keys_) {
        b.Drop();
    }
    for (Button& b : mouse_) {
        b.Drop();
    }
    FeedPadLost();
    otherKeysRaw_ = 0;
    otherPressedSince_ = false;
    for (Slot& s : slots_) {
        if (!s.used || s.finished) {
            continue;
        }
        // The game has seen this finger begin, so it must also see it end. One it never saw can
        // vanish at once.
        if (s.reported && !s.suppressed) {
            s.canceled = true;
        } else {
            s = Slot{};
        }
    }
}

InputBackend::Slot* InputBackend::FindLiveSlot(std::int64_t device, std::int64_t finger) {
    for (Slot& s : slots_) {
        // Slots waiting to report their end are passed over, so a late move cannot shift a finger
        // that is already up.
        if (s.used && !s.lifted && !s.canceled && s.device == device && s.finger == finger) {
            return &s;
        }
    }
    return nullptr;
}

InputBackend::Slot* InputBackend::FreeSlot() {
    for (Slot& s : slots_) {
        if (!s.used) {
            return &s;
        }
    }
    return nullptr;
}

// A finger or the mouse is on the screen (or was, between the last two frames): the
// virtual finger gives way to it.
bool InputBackend::RealTouchActive() const {
    for (const Slot& s : slots_) {
        // A lifted finger still counts while unreported, so a quick tap also pushes the virtual
        // finger aside. A suppressed one does not count.
        if (s.used && s.device != kVirtualDevice && !s.suppressed && !s.finished && !s.canceled &&
            (!s.lifted || !s.reported)) {
            return true;
        }
    }
    return false;
}

// Keys and the d-pad give full deflection (diagonals stay on the circle); otherwise the
// stick, with its dead zone cut out and the rest stretched back to full travel.
glm::vec2 InputBackend::SteerDirection() const {
    auto held = [this](Key a, Key b, PadButton c) {
        return keys_[static_cast<int>(a)].held || keys_[static_cast<int>(b)].held ||
               pad_[static_cast<int>(c)].held;
    };
    // Opposite keys cancel out: with left and right both held x is 0, and if y is 0 as well the
    // stick decides.
    const float x = (held(Key::RightArrow, Key::D, PadButton::DpadRight) ? 1.0f : 0.0f) -
                    (held(Key::LeftArrow, Key::A, PadButton::DpadLeft) ? 1.0f : 0.0f);
    const float y = (held(Key::UpArrow, Key::W, PadButton::DpadUp) ? 1.0f : 0.0f) -
                    (held(Key::DownArrow, Key::S, PadButton::DpadDown) ? 1.0f : 0.0f);
    if (x != 0.0f || y != 0.0f) {
        return glm::normalize(glm::vec2(x, y));
    }
    const float length = glm::length(stickRaw_);
    if (length <= kStickDeadZone) {
        return glm::vec2(0.0f);
    }
    // With a dead zone of 0.25, a length of 0.625 gives (0.625 - 0.25) / 0.75 = 0.5. The cap is
    // for corners: a deflection of (1, 1) is about 1.41 long and would reach past the circle.
    const float reach = std::min(1.0f, (length - kStickDeadZone) / (1.0f - kStickDeadZone));
    return stickRaw_ / length * reach;
}

void InputBackend::UpdateVirtualFinger() {
    const glm::vec2 direction = SteerDirection();
    Slot* finger = FindLiveSlot(kVirtualDevice, 0);
    const bool wanted =
        stickRadius_ > 0.0f && !steeringSuspended_ && (direction.x != 0.0f || direction.y != 0.0f) && !RealTouchActive();
    if (!wanted) {
        if (finger != nullptr) {
            // The position is not touched, so the touch ends where it last was and not at the
            // stick's centre.
            finger->lifted = true;
        }
        return;
    }
    // With a radius of 100 and Right held, the finger sits 80 pixels to the right of the centre.
    const glm::vec2 position = stickCentre_ + direction * (stickRadius_ * kVirtualReach);
    FeedFingerDown(kVirtualDevice, 0, position);
}

// Fingers already seen: they move, stand, or end in this frame.
void InputBackend::ReportHeldSlots(int& visible, int& staying) {
    for (Slot& s : slots_) {
        if (!s.used || !s.reported) {
            continue;
        }
        ++visible;
        if (s.canceled || s.lifted) {
            // Canceled wins when a finger lifted and the focus was lost between the same two
            // frames.
            Report(s, s.canceled ? TouchPhase::Canceled : TouchPhase::Ended);
            s.finished = true;
            continue;
        }
        ++staying;
        const bool moved = s.position != s.reportedPosition;
        Report(s, moved ? TouchPhase::Moved : TouchPhase::Stationary);
    }
}

// Fingers not yet seen, oldest first. With multi-touch off a newcomer waits one frame while
// the only other finger is ending (so the mouse can take over from the virtual finger), and
// is ignored for its whole life while another finger stays down.
void InputBackend::ReportNewSlots(int visible, int staying) {
    // Each pass picks the lowest order above the last one handled. The flag is needed because the
    // very first finger has order 0, which is not above the starting value.
    std::uint32_t after = 0;
    bool first = true;
    while (true) {
        Slot* next = nullptr;
        for (Slot& s : slots_) {
            if (s.used && !s.reported && !s.suppressed && (first || s.order > after) &&
                (next == nullptr || s.order < next->order)) {
                next = &s;
            }
        }
        if (next == nullptr) {
            return;
        }
        first = false;
        after = next->order;
        if (multiTouch_ || visible == 0) {
            next->fingerId = LowestFreeFingerId();
            next->reported = true;
            Report(*next, TouchPhase::Began);
            ++visible;
            // Counted at once, so with multi-touch off a second newcomer in the same frame finds
            // one staying and is suppressed.
            ++staying;
        } else if (staying > 0) {
            next->suppressed = true;
        }
    }
}

// A slot is reported at most once a frame, so the touch arrays, as long as the slot array, cannot
// overflow.
void InputBackend::Report(Slot& slot, TouchPhase phase) {
    Touch& t = touches_[touchCount_];
    t.fingerId = slot.fingerId;
    t.position = slot.position;
    t.deltaPosition =
        phase == TouchPhase::Began ? glm::vec2(0.0f) : slot.position - slot.reportedPosition;
    t.phase = phase;
    // Must follow the delta, which is measured from the position last shown. Several moves between
    // frames add up: x going 10, 14, 20 gives a delta of 10.
    slot.reportedPosition = slot.position;
    touchOrder_[touchCount_] = slot.order;
    touchVirtual_[touchCount_] = slot.device == kVirtualDevice;
    ++touchCount_;
}

// A finger ending in this frame still holds its number, so a newcomer in the same frame gets
// another one. The loop ends because there are no more numbers in use than slots.
int InputBackend::LowestFreeFingerId() const {
    for (int id = 0;; ++id) {
        bool taken = false;
        for (const Slot& s : slots_) {
            if (s.used && s.reported && s.fingerId == id) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            return id;
        }
    }
}

// Oldest first, so touch 0 is the finger that has been down longest.
void InputBackend::SortReported() {
    // Slots are reused, so their place says nothing about age. The three arrays describe the same
    // touch at each index and have to be swapped together, or IsVirtualTouch would answer for the
    // wrong one.
    for (int i = 1; i < touchCount_; ++i) {
        for (int j = i; j > 0 && touchOrder_[j - 1] > touchOrder_[j]; --j) {
            std::swap(touchOrder_[j - 1], touchOrder_[j]);
            std::swap(touches_[j - 1], touches_[j]);
            std::swap(touchVirtual_[j - 1], touchVirtual_[j]);
        }
    }
}

} // namespace platform
