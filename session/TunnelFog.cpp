/*
 * Follows the controller's theme number and writes the matching colour to the camera's fog and
 * background. Start looks up the camera and applies the first colour at once. Update then polls
 * for a change and runs a blend held in from_, to_ and progress_, where a progress of 1 means
 * nothing is left to do.
 */
#include "session/TunnelFog.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "session/MYSpawnManager.h"

#include <algorithm>

void TunnelFog::Describe(platform::TypeBuilder<TunnelFog>& t) {
    t.Field("controller", &TunnelFog::controller);
    t.Field("theme0", &TunnelFog::theme0);
    t.Field("theme1", &TunnelFog::theme1);
    t.Field("theme2", &TunnelFog::theme2);
    t.Field("secondsToBlend", &TunnelFog::secondsToBlend);
}

const platform::Color& TunnelFog::ThemeColor(int32_t theme) const {
    switch (theme) {
    case 1:
        return theme1;
    case 2:
        return theme2;
    default:
        return theme0;
    }
}

void TunnelFog::Start() {
    camera_ = gameObject().GetComponent<platform::Camera>();
    if (camera_ == nullptr) {
        platform::Log::Warning("tunnel fog: \"" + gameObject().Name() +
                               "\" has no camera; the fog keeps its colour");
        return;
    }
    if (!controller) {
        platform::Log::Warning("tunnel fog: no tunnel controller set; the fog keeps its colour");
        return;
    }
    to_ = ThemeColor(controller->currTheme);
    progress_ = 1.0f;
    Apply(to_);
}

void TunnelFog::Update() {
    if (camera_ == nullptr || !controller) {
        return;
    }
    const float dt = platform::Time::deltaTime();
    // While no game time passes, a theme change waits here and is picked up once time moves again.
    if (dt <= 0.0f) {
        return;
    }
    const platform::Color& target = ThemeColor(controller->currTheme);
    if (!(target == to_)) {
        // Starts from the colour now on the camera, so a change in the middle of a blend turns
        // without a jump.
        from_ = camera_->fogColor;
        to_ = target;
        progress_ = 0.0f;
    }
    if (progress_ >= 1.0f) {
        return;
    }
    // A blend time of zero or less finishes at once instead of being divided by. With 1.5 s, a
    // step of 0.03 s adds 0.02.
    progress_ = secondsToBlend > 0.0f ? std::min(1.0f, progress_ + dt / secondsToBlend) : 1.0f;
    if (progress_ >= 1.0f) {
        Apply(to_); // exactly, free of rounding
        return;
    }
    // At progress 0.25 this gives 0.0625 * 2.5, about 0.16.
    const float t = progress_ * progress_ * (3.0f - 2.0f * progress_); // eased at both ends
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    Apply({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b), 1.0f});
}

void TunnelFog::Apply(const platform::Color& color) {
    camera_->fogColor = color;
    camera_->backgroundColor = color;
}
