/*
 * Keeps a whole number within a range, mirrors it in the fill and handle, and reports changes to
 * an operation found by name. Pointer and step input both pass through Change, which relies on
 * SetValue to clamp and show, then makes the call. Start uses SetValue directly, so the initial
 * value is shown without a call.
 */
#include "platform/ui/Slider.h"

#include "platform/log/Log.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <cmath>

namespace platform {

void Slider::Describe(TypeBuilder<Slider>& t) {
    t.Field("minValue", &Slider::minValue);
    t.Field("maxValue", &Slider::maxValue);
    t.Field("value", &Slider::value);
    t.Field("step", &Slider::step);
    t.Field("interactable", &Slider::interactable);
    t.Field("fill", &Slider::fill);
    t.Field("handle", &Slider::handle);
    t.Field("target", &Slider::target);
    t.Field("component", &Slider::component);
    t.Field("operation", &Slider::operation);
    t.Op("Step", &Slider::Step);
}

void Slider::Start() {
    if (maxValue < minValue) {
        Log::Warning("Slider " + gameObject().Name() + ": maxValue below minValue; range is " +
                     std::to_string(minValue) + " only");
        maxValue = minValue;
    }
    SetValue(value);
    const GameObject* object = target.Get();
    const Component* c = object != nullptr ? object->GetComponent(component) : nullptr;
    if (c == nullptr || c->Type().FindOp(operation) == nullptr) {
        Log::Warning("Slider " + gameObject().Name() + ": no operation \"" + operation + "\" of " +
                     component + " on its target; changes go nowhere");
    }
}

void Slider::SetValue(int32_t v) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    value = std::clamp(v, minValue, std::max(minValue, maxValue));
    Show();
}

void Slider::Change(int32_t v) {
    const int32_t before = value;
    SetValue(v);
    // Compared after clamping, so dragging on past an end of the range makes no further calls.
    if (value == before) {
        return;
    }
    if (GameObject* object = target.Get()) {
        if (Component* c = object->GetComponent(component)) {
            World::CallOperation(*c, operation, value);
        }
    }
}

void Slider::ChangeToPointer(float x) {
    const auto* rect = gameObject().GetComponent<UiRect>();
    if (rect == nullptr) {
        return;
    }
    const UiBox& box = rect->ScreenRect();
    const float width = box.Size().x;
    // Written as a negation so that a NaN width is rejected too.
    if (!(width > 0.0f) || !std::isfinite(x)) {
        return;
    }
    const float fraction = std::clamp((x - box.min.x) / width, 0.0f, 1.0f);
    // Rounds to the nearest whole value, ignoring step: for 0 to 100 on a rect 400 wide, 101
    // pixels in is 0.2525, giving 25.
    Change(minValue + static_cast<int32_t>(std::lround(fraction * static_cast<float>(maxValue - minValue))));
}

void Slider::Show() {
    const float span = static_cast<float>(maxValue - minValue);
    // A range of a single value shows as full, which also avoids dividing by zero.
    const float fraction = span > 0.0f ? static_cast<float>(value - minValue) / span : 1.0f;
    if (UiImage* image = fill.Get()) {
        image->SetFillAmount(fraction);
    }
    if (GameObject* knob = handle.Get()) {
        if (auto* r = knob->GetComponent<UiRect>()) {
            r->anchorMin.x = fraction;
            r->anchorMax.x = fraction;
        }
    }
}

} // namespace platform
