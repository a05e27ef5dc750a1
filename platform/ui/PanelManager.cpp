/*
 * Shows one panel at a time and animates its entrance. Opening by name or position ends in the
 * pointer overload, which puts the old panel back at rest, records the new one's resting placement
 * and sets its first pose. Update then advances the elapsed time and hands Apply a progress from 0
 * to 1. Every pose is computed from the recorded rest values, so that record must be taken while
 * the panel is at rest.
 */
#include "platform/ui/PanelManager.h"

#include "platform/log/Log.h"
#include "platform/time/Time.h"

#include <algorithm>

namespace platform {

float EaseOutCubic(float t) {
    const float u = 1.0f - std::clamp(t, 0.0f, 1.0f);
    return 1.0f - u * u * u;
}

float EaseOutBack(float t) {
    constexpr float kOvershoot = 1.70158f;
    const float u = std::clamp(t, 0.0f, 1.0f) - 1.0f;
    // With u = t - 1 the curve is 0 at t = 0 and 1 at t = 1, passing 1 on the way: t = 0.5 gives
    // about 1.088.
    return 1.0f + (kOvershoot + 1.0f) * u * u * u + kOvershoot * u * u;
}

GameObject* PanelManager::FindPanel(std::string_view name) const {
    for (const Ref<GameObject>& p : panels) {
        if (p && p->Name() == name) {
            return p.Get();
        }
    }
    if (Transform* child = transform().FindChild(name)) {
        return &child->gameObject();
    }
    return nullptr;
}

void PanelManager::Open(std::string_view name) {
    GameObject* panel = FindPanel(name);
    if (panel == nullptr) {
        // Remembers only the last missing name, so a caller asking every frame logs once, while
        // two alternating missing names log each time.
        if (lastMissing_ != name) {
            lastMissing_.assign(name);
            Log::Warning("PanelManager " + gameObject().Name() + ": no panel \"" +
                         std::string(name) + "\"");
        }
        return;
    }
    Open(panel);
}

void PanelManager::OpenAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= panels.size() ||
        !panels[static_cast<std::size_t>(index)]) {
        Log::Warning("PanelManager " + gameObject().Name() + ": no panel at " +
                     std::to_string(index));
        return;
    }
    Open(panels[static_cast<std::size_t>(index)].Get());
}

void PanelManager::Open(GameObject* panel) {
    if (panel == nullptr) {
        return;
    }
    if (current_ == panel && panel->ActiveSelf()) {
        return;
    }
    // Must come before the rest values are read: if this same panel was switched off halfway
    // through its entrance, its half-way pose would otherwise be recorded as its rest.
    Restore();
    current_ = panel;
    restPosition_ = panel->transform().LocalPosition();
    restScale_ = panel->transform().LocalScale();
    const bool instant = transition == PanelTransition::None || duration <= 0.0f;
    // An instant entrance starts already finished, so InTransition is false and Update leaves the
    // panel alone.
    elapsed_ = instant ? std::max(duration, 0.0f) : 0.0f;
    openedFrame_ = Clock::Current()->FrameCount();
    // Posed before it is activated, so the panel does not become active at its resting placement
    // first.
    Apply(instant ? 1.0f : 0.0f);
    panel->SetActive(true);
}

void PanelManager::CloseCurrent() {
    Restore();
    current_.Reset();
}

// Switches the current panel off and puts it back where it rests.
void PanelManager::Restore() {
    GameObject* panel = current_.Get();
    if (panel == nullptr) {
        return;
    }
    panel->transform().SetLocalPosition(restPosition_);
    panel->transform().SetLocalScale(restScale_);
    panel->SetActive(false);
}

// Places the current panel at entrance progress t (0 start, 1 rest).
void PanelManager::Apply(float t) {
    GameObject* panel = current_.Get();
    if (panel == nullptr) {
        return;
    }
    Transform& tr = panel->transform();
    switch (transition) {
    case PanelTransition::Scale:
        // Relative to the panel's own scale: a rest of 2 with startScale 0.92 begins at 1.84.
        tr.SetLocalScale(restScale_ * (startScale + (1.0f - startScale) * EaseOutCubic(t)));
        break;
    case PanelTransition::Pop:
        tr.SetLocalScale(restScale_ * (startScale + (1.0f - startScale) * EaseOutBack(t)));
        break;
    case PanelTransition::Slide:
        tr.SetLocalPosition(restPosition_ + slideFrom * (1.0f - EaseOutCubic(t)));
        break;
    case PanelTransition::None:
        break;
    }
}

void PanelManager::Update() {
    if (!current_ || elapsed_ >= duration) {
        return;
    }
    // The frame that opened the panel draws its first pose, whatever the update order.
    if (Clock::Current()->FrameCount() == openedFrame_) {
        return;
    }
    // Capped at duration, so the final pose is exactly t = 1 and the next Update returns early.
    elapsed_ = std::min(duration, elapsed_ + Time::unscaledDeltaTime());
    Apply(duration > 0.0f ? elapsed_ / duration : 1.0f);
}

void PanelManager::Describe(TypeBuilder<PanelManager>& t) {
    t.Field("panels", &PanelManager::panels);
    t.Field("transition", &PanelManager::transition);
    t.Field("duration", &PanelManager::duration);
    t.Field("startScale", &PanelManager::startScale);
    t.Field("slideFrom", &PanelManager::slideFrom);
    t.Op("Open", &PanelManager::OpenAt);
    t.Op("CloseCurrent", &PanelManager::CloseCurrent);
}

} // namespace platform
