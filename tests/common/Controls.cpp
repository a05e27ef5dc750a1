/*
 * Turns a control's name into one scripted touch, checking the control and the input first, so a
 * false return means no touch was sent and `why` holds the first check that failed.
 */
#include "common/Controls.h"

#include "platform/ui/UiRect.h"

namespace testing_support {

bool TapControl(Runtime& runtime, const std::string& name, std::string& why) {
    runtime.RunFrames(1);
    platform::GameObject* control = runtime.World().FindAny(name);
    auto* rect = control != nullptr ? control->GetComponent<platform::UiRect>() : nullptr;
    if (rect == nullptr) {
        why = "no control \"" + name + "\"";
        return false;
    }
    if (!control->ActiveInHierarchy()) {
        why = name + " is not on screen";
        return false;
    }
    // Written as a negated comparison so a NaN width is refused along with zero.
    if (!(rect->ScreenRect().Size().x > 0.0f)) {
        why = name + " was never laid out";
        return false;
    }
    if (runtime.Scripted() == nullptr) {
        why = "the runtime does not use the scripted input";
        return false;
    }
    const glm::vec2 at = rect->ScreenRect().Center();
    runtime.Scripted()->Touch(at.x, at.y);
    // Without a frame here, press and release would both come before the next one.
    runtime.RunFrames(1);
    runtime.Scripted()->Release();
    runtime.RunFrames(1);
    return true;
}

} // namespace testing_support
