/*
 * Drives the object's scale from a running phase: Start takes the base scale and first phase, and
 * Update advances the phase by game time and computes the scale afresh from that base, so rounding
 * does not build up in it.
 */
#include "platform/scene/Pulse.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

#include <cmath>

namespace platform {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// A spread of starting points from a position: neighbours a few units apart land far apart.
float PhaseFromPosition(const glm::vec3& p) {
    const float v = std::sin(p.x * 12.9898f + p.y * 78.233f + p.z * 37.719f) * 43758.5453f;
    return v - std::floor(v);
}

} // namespace

void Pulse::Describe(TypeBuilder<Pulse>& t) {
    t.Field("amount", &Pulse::amount);
    t.Field("periodSeconds", &Pulse::periodSeconds);
}

void Pulse::Start() {
    baseScale_ = transform().LocalScale();
    phase_ = PhaseFromPosition(transform().Position());
    // The negated test refuses NaN as well as zero and negative periods.
    if (!(periodSeconds > 0.0f)) {
        Log::Warning("pulse: periodSeconds must be above 0 on \"" + gameObject().Name() +
                     "\"; it stands still");
    }
}

void Pulse::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f || !(periodSeconds > 0.0f)) {
        return;
    }
    phase_ += dt / periodSeconds;
    // Keeps only the fraction: 0.95 + 0.1 becomes 0.05.
    phase_ -= std::floor(phase_);
    transform().SetLocalScale(baseScale_ * (1.0f + amount * std::sin(kTwoPi * phase_)));
}

} // namespace platform
