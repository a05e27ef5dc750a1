#include "app/UiPointerFeed.h"

void UiPointerFeed::BeginFrame() {
    using platform::Input;
    using platform::TouchPhase;
    platform::UiPointer p;
    p.pos = Input::mousePosition();
    p.down = Input::GetMouseButton(0);
    p.pressedThisFrame = Input::GetMouseButtonDown(0);
    p.releasedThisFrame = Input::GetMouseButtonUp(0);
    if (Input::touchCount() > 0) {
        const platform::Touch t = Input::GetTouch(0);
        const bool ending = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        p.pos = t.position;
        p.down = p.down || !ending;
        p.pressedThisFrame = p.pressedThisFrame || t.phase == TouchPhase::Began;
        p.releasedThisFrame = p.releasedThisFrame || t.phase == TouchPhase::Ended;
    }
    ui_.SetPointer(p);
}
