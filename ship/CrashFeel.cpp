/*
 * Notices crashes by polling one flag on the ship and one on the session controller and comparing
 * them with the previous samples, then sets off the flash, the shake and a particle burst. Start
 * looks up both components and takes the first samples; Update finds the changes, calls Crash and
 * fades the flash. ShowFlash derives the image's state from the time left.
 */
#include "ship/CrashFeel.h"

#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "session/MYSpawnManager.h"
#include "session/ReducedMotion.h"
#include "ship/CameraRig.h"
#include "ship/MYPlayerScript.h"

#include <algorithm>

namespace {

// The flash starts near white and cools to orange as it fades.
constexpr glm::vec3 kFlashHot{1.0f, 0.96f, 0.86f};
constexpr glm::vec3 kFlashCool{1.0f, 0.55f, 0.16f};

} // namespace

void CrashFeel::Describe(platform::TypeBuilder<CrashFeel>& t) {
    t.Field("ship", &CrashFeel::ship);
    t.Field("spawnManager", &CrashFeel::spawnManager);
    t.Field("flash", &CrashFeel::flash);
    t.Field("rig", &CrashFeel::rig);
    t.Field("flashSeconds", &CrashFeel::flashSeconds);
    t.Field("flashAlpha", &CrashFeel::flashAlpha);
    t.Op("Crash", &CrashFeel::Crash);
}

void CrashFeel::Start() {
    if (platform::GameObject* s = ship.Get()) {
        script_ = s->GetComponent<MYPlayerScript>();
    }
    if (platform::GameObject* m = spawnManager.Get()) {
        manager_ = m->GetComponent<MYSpawnManager>();
    }
    if (!script_ || !manager_) {
        platform::Log::Warning("CrashFeel: no ship or session controller; crashes show no flash");
    }
    // Sampling both flags here keeps a ship that starts disarmed, or a run that starts over, from
    // counting as a crash in the first Update.
    if (MYPlayerScript* s = script_.Get()) {
        wasArmed_ = s->IsCollisionOneTime;
    }
    if (MYSpawnManager* m = manager_.Get()) {
        wasOver_ = m->gameOver;
    }
    ShowFlash();
}

void CrashFeel::Update() {
    MYPlayerScript* s = script_.Get();
    MYSpawnManager* m = manager_.Get();
    if (s != nullptr && m != nullptr) {
        const bool armed = s->IsCollisionOneTime;
        const bool over = m->gameOver;
        // A counted contact disarms the ship (the offer) or ends the run at once (the second
        // crash); a run that ends when the offer runs out goes up in its burst too.
        const bool offerCrash = wasArmed_ && !armed && !over;
        // If the ship is disarmed and the run ends between two samples, offerCrash is false and
        // the game-over half fires instead, so Crash runs once and no burst is made here.
        if (offerCrash || (!wasOver_ && over)) {
            Crash();
        }
        if (offerCrash && s->crashParticle) {
            const glm::vec3 p = s->transform().Position();
            const float hitZ = s->_collision.transform != nullptr
                                   ? s->_collision.transform->Position().z
                                   : p.z + 1.0f;
            // Without a collision transform hitZ is p.z + 1, which puts the burst at the ship's
            // own z; otherwise it sits one unit below the hit object's z.
            platform::Instantiate(s->crashParticle, {p.x, p.y, hitZ - 1.0f},
                                  s->transform().Rotation());
        }
        // Storing the samples after the tests makes each change count once.
        wasArmed_ = armed;
        wasOver_ = over;
    }
    if (flashLeft_ > 0.0f) {
        // Real time, like the shake.
        flashLeft_ = std::max(0.0f, flashLeft_ - platform::Time::unscaledDeltaTime());
        // Switching reduced motion on during a flash ends it in this frame, and ShowFlash then
        // hides the image.
        if (ReducedMotion::on) {
            flashLeft_ = 0.0f;
        }
        ShowFlash();
    }
}

void CrashFeel::Crash() {
    // Shake tests the reduced-motion flag itself, so it can be called ahead of the check below.
    if (CameraRig* r = rig.Get()) {
        r->Shake();
    }
    if (ReducedMotion::on) {
        return;
    }
    flashLeft_ = flashSeconds;
    ShowFlash();
}

void CrashFeel::ShowFlash() {
    platform::UiImage* image = flash.Get();
    if (image == nullptr) {
        return;
    }
    // The second test also keeps the division below from dividing by zero.
    if (flashLeft_ <= 0.0f || flashSeconds <= 0.0f) {
        image->SetEnabled(false);
        return;
    }
    // With the default 0.15 s and 0.06 s left this is 0.4, so alpha is 0.85 * 0.4 = 0.34 and the
    // colour is 40% hot.
    const float left = flashLeft_ / flashSeconds;
    image->SetEnabled(true);
    image->color = glm::mix(kFlashCool, kFlashHot, left);
    image->alpha = flashAlpha * left;
}
