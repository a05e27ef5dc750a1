/*
 * Rebuilds the local pose from the rest values in each LateUpdate, so shake offsets never pile up,
 * and sets the camera's field of view from the ship's speed. Shake only loads a timer, which
 * LateUpdate runs down while it adds offsets. The process-wide reduced-motion flag blocks new
 * shakes, ends a running one and holds the base field of view.
 */
#include "ship/CameraRig.h"

#include "platform/render/Camera.h"
#include "platform/time/Time.h"
#include "session/ReducedMotion.h"
#include "ship/MYPlayerScript.h"

#include <algorithm>
#include <cmath>

void CameraRig::Describe(platform::TypeBuilder<CameraRig>& t) {
    t.Field("height", &CameraRig::height);
    t.Field("pitch", &CameraRig::pitch);
    t.Field("ship", &CameraRig::ship);
    t.Field("fieldOfView", &CameraRig::fieldOfView);
    t.Field("fastWidening", &CameraRig::fastWidening);
    t.Field("shakeSeconds", &CameraRig::shakeSeconds);
    t.Field("shakeDistance", &CameraRig::shakeDistance);
    t.Field("shakeRoll", &CameraRig::shakeRoll);
    t.Op("Shake", &CameraRig::Shake);
}

void CameraRig::Start() {
    if (platform::GameObject* s = ship.Get()) {
        script_ = s->GetComponent<MYPlayerScript>();
    }
}

void CameraRig::Shake() {
    if (ReducedMotion::on) {
        return;
    }
    // A shake asked for during another restarts at full strength rather than adding to it.
    shakeLeft_ = shakeSeconds;
    shakeClock_ = 0.0f;
}

float CameraRig::FieldOfViewFor(float speed) const {
    const float span = MYPlayerScript::kSpeedCap - MYPlayerScript::kRunStartSpeed;
    // The clamp holds speeds outside the range at the two end values. Halfway, x = 0.5 gives 0.25
    // * 2 = 0.5, so the default widening adds 3 of its 6 degrees.
    const float x = std::clamp((speed - MYPlayerScript::kRunStartSpeed) / span, 0.0f, 1.0f);
    // Ease in and out, so the widening neither jumps at the start nor at the top.
    return fieldOfView + fastWidening * x * x * (3.0f - 2.0f * x);
}

void CameraRig::LateUpdate() {
    glm::vec3 position{0.0f, height, 0.0f};
    float roll = 0.0f;
    if (ReducedMotion::on) {
        shakeLeft_ = 0.0f;
    }
    if (shakeLeft_ > 0.0f) {
        // Real time: a shake that starts as the game freezes (a video) still dies away.
        const float dt = platform::Time::unscaledDeltaTime();
        shakeClock_ += dt;
        // Time is taken off before the strength is worked out, so the frame that ends the shake
        // already draws the rest pose.
        shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
        const float strength = shakeSeconds > 0.0f ? shakeLeft_ / shakeSeconds : 0.0f;
        // Squaring makes the shake drop quickly at first: with half the time left, a quarter of
        // the distance and roll remains.
        const float fade = strength * strength;
        // Three unrelated frequencies, so the shake never looks like a regular wobble.
        position.x += shakeDistance * fade * std::sin(shakeClock_ * 71.0f);
        position.y += shakeDistance * fade * std::sin(shakeClock_ * 53.0f + 1.3f);
        roll = shakeRoll * fade * std::sin(shakeClock_ * 61.0f + 0.7f);
    }
    platform::Transform& t = transform();
    t.SetLocalPosition(position);
    t.SetLocalEulerAngles({pitch, 0.0f, roll});
    if (auto* camera = gameObject().GetComponent<platform::Camera>()) {
        const MYPlayerScript* s = script_.Get();
        camera->fieldOfView =
            ReducedMotion::on || s == nullptr ? fieldOfView : FieldOfViewFor(s->speed);
    }
}
