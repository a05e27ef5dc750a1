/*
 * Turns the input state into one pointer and one set of menu requests per frame and hands both to
 * the interface. BeginFrame reads the pointer first, because whether it moved, pressed or released
 * is part of the navigation. The last pointer position and last stick step carry over between
 * frames to detect changes.
 */
#include "app/UiPointerFeed.h"

#include "platform/input/InputBackend.h"

#include <cmath>

namespace {

using platform::Input;
using platform::Key;
using platform::PadButton;

bool Down(Key a, Key b) {
    return Input::GetKeyDown(a) || Input::GetKeyDown(b);
}

// A stick direction in whole steps: each axis -1, 0 or 1 once it is pushed far enough.
glm::ivec2 StickSteps(glm::vec2 stick, float threshold) {
    auto step = [threshold](float v) { return v >= threshold ? 1 : (v <= -threshold ? -1 : 0); };
    return {step(stick.x), step(stick.y)};
}

} // namespace

platform::UiPointer UiPointerFeed::Pointer() const {
    using platform::TouchPhase;
    platform::InputBackend& in = Input::Backend();
    platform::UiPointer p;
    p.pos = in.MousePosition();
    p.down = in.MouseHeld(0);
    p.pressedThisFrame = in.MousePressed(0);
    p.releasedThisFrame = in.MouseReleased(0);
    // A real touch replaces the mouse position, but its state is merged with the mouse's, so a
    // held button keeps down true while the touch ends.
    if (in.TouchCount() > 0 && !in.IsVirtualTouch(0)) {
        const platform::Touch& t = *in.TouchAt(0);
        const bool ending = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        p.pos = t.position;
        p.down = p.down || !ending;
        p.pressedThisFrame = p.pressedThisFrame || t.phase == TouchPhase::Began;
        // A cancelled touch stops holding the pointer down but reports no release.
        p.releasedThisFrame = p.releasedThisFrame || t.phase == TouchPhase::Ended;
    }
    return p;
}

platform::UiNavigation UiPointerFeed::Navigation(bool pointerUsed) {
    platform::InputBackend& in = Input::Backend();
    platform::UiNavigation nav;
    nav.pointerUsed = pointerUsed;
    nav.back = Input::backPressed();
    nav.submit = Down(Key::Return, Key::Space) || in.PadPressed(PadButton::A);
    if (Input::GetKeyDown(Key::Tab)) {
        const bool shift = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
        nav.next = !shift;
        nav.previous = shift;
    }
    glm::ivec2 move{0};
    move.x += Down(Key::RightArrow, Key::D) || in.PadPressed(PadButton::DpadRight) ? 1 : 0;
    move.x -= Down(Key::LeftArrow, Key::A) || in.PadPressed(PadButton::DpadLeft) ? 1 : 0;
    move.y += Down(Key::UpArrow, Key::W) || in.PadPressed(PadButton::DpadUp) ? 1 : 0;
    move.y -= Down(Key::DownArrow, Key::S) || in.PadPressed(PadButton::DpadDown) ? 1 : 0;
    // The stick steps once each time it is pushed out in a new direction, not every frame.
    const glm::ivec2 stick = StickSteps(in.Stick(), kStickStep);
    // Holding the stick at (0.6, 0) moves by (1, 0) once; tilting on to (0.6, 0.6) moves by (1,
    // 1), so x steps again.
    if (stick != stickStep_ && stick != glm::ivec2(0)) {
        move += stick;
    }
    // Stored even when centred, so the next push the same way counts as new. This makes Navigation
    // a once-a-frame call.
    stickStep_ = stick;
    // A key and the stick pushed the same way add up to 2, which is cut to one step.
    nav.move = glm::clamp(move, glm::ivec2(-1), glm::ivec2(1));
    return nav;
}

void UiPointerFeed::BeginFrame() {
    const platform::UiPointer p = Pointer();
    // The first frame has no earlier position to compare with, so it never counts as movement.
    const bool moved = pointerSeen_ && p.pos != lastPointer_;
    pointerSeen_ = true;
    lastPointer_ = p.pos;
    ui_.SetPointer(p);
    ui_.SetNavigation(Navigation(moved || p.pressedThisFrame || p.releasedThisFrame));
    // Takes effect at the next latch: the arrows go to the menu on top, not to the joystick.
    Input::Backend().SetSteeringSuspended(ui_.TakesDirectionKeys());
}
