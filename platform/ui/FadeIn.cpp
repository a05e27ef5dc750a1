/*
 * Plays an entrance by changing the element's scale and its graphics' alphas. OnEnable records the
 * rest values and applies the start pose, Update advances the pose, and Finish writes the recorded
 * values back, at the end or when the component is disabled midway.
 */
#include "platform/ui/FadeIn.h"

#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/PanelManager.h"

#include <algorithm>

namespace platform {

void FadeIn::Describe(TypeBuilder<FadeIn>& t) {
    t.Field("duration", &FadeIn::duration);
    t.Field("startScale", &FadeIn::startScale);
}

void FadeIn::OnEnable() {
    if (duration <= 0.0f) {
        elapsed_ = duration;
        return;
    }
    found_.clear();
    gameObject().GetComponentsInChildren<Graphic>(found_);
    faded_.clear();
    for (Graphic* g : found_) {
        // Recorded before Apply(0) below changes the alphas, or the faded values would become the
        // rest values.
        faded_.push_back({Ref<Graphic>(g), g->alpha});
    }
    restScale_ = transform().LocalScale();
    elapsed_ = 0.0f;
    startFrame_ = Clock::Current()->FrameCount();
    playing_ = true;
    Apply(0.0f);
}

void FadeIn::OnDisable() {
    Finish();
}

void FadeIn::Update() {
    if (!playing_) {
        return;
    }
    // The frame that switched the element on shows the start pose.
    if (Clock::Current()->FrameCount() == startFrame_) {
        return;
    }
    elapsed_ = std::min(duration, elapsed_ + Time::unscaledDeltaTime());
    if (elapsed_ >= duration) {
        Finish();
        return;
    }
    Apply(elapsed_ / duration);
}

void FadeIn::Apply(float t) {
    const float eased = EaseOutCubic(t);
    // With startScale 0.92, an eased value of 0.5 gives 0.92 + 0.08 * 0.5 = 0.96 of the rest
    // scale.
    transform().SetLocalScale(restScale_ * (startScale + (1.0f - startScale) * eased));
    for (const Faded& f : faded_) {
        if (Graphic* g = f.graphic.Get()) {
            g->alpha = f.alpha * eased;
        }
    }
}

void FadeIn::Finish() {
    // Without this, disabling an element whose entrance never played would overwrite its scale
    // with an unrecorded one.
    if (!playing_) {
        return;
    }
    playing_ = false;
    elapsed_ = duration;
    transform().SetLocalScale(restScale_);
    for (const Faded& f : faded_) {
        if (Graphic* g = f.graphic.Get()) {
            g->alpha = f.alpha;
        }
    }
    faded_.clear();
}

} // namespace platform
