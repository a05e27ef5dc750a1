/*
 * Arms a marker at the start of a run and watches the ship cross it. RunStart places the ring and
 * sets armed_; Update compares the ship's z with ringZ_ until passed_ is set, and afterwards only
 * runs the label's flash down. Both end a flash through EndFlash, so the label gets its own colour
 * back whether the time runs out or a new run cuts it short.
 */
#include "session/MYBestRing.h"

#include "platform/audio/AudioSource.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "session/MYSpawnManager.h"
#include "session/ReducedMotion.h"

#include <cmath>

platform::Ref<MYBestRing> MYBestRing::Instance;

namespace {

// Blinks a few times a second while flashing.
constexpr float kBlinkRate = 6.0f;

} // namespace

void MYBestRing::Describe(platform::TypeBuilder<MYBestRing>& t) {
    t.Static("Instance", &MYBestRing::Instance);
    t.Field("ring", &MYBestRing::ring);
    t.Field("bestLabel", &MYBestRing::bestLabel);
    t.Field("chime", &MYBestRing::chime);
    t.Field("flashSeconds", &MYBestRing::flashSeconds);
    t.Field("flashColor", &MYBestRing::flashColor);
}

void MYBestRing::Awake() {
    Instance = this;
    if (ring) {
        ring->SetActive(false);
    }
}

// A best of 120 gives z 1200 in Survival and Mine, 600 in Pro; z is left alone when the result is
// false.
bool MYBestRing::RingZ(int32_t mode, int32_t best, float& z) {
    if (best <= 0) {
        return false;
    }
    // The score is the rounded distance divided by 10 (5 in Pro): it first reads `best` there.
    switch (mode) {
    case MYSpawnManager::kModeSurvival:
    case MYSpawnManager::kModeMine:
        z = static_cast<float>(best) * 10.0f;
        return true;
    case MYSpawnManager::kModePro:
        z = static_cast<float>(best) * 5.0f;
        return true;
    default:
        return false;
    }
}

void MYBestRing::RunStart(int32_t mode, int32_t best) {
    EndFlash();
    passed_ = false;
    armed_ = RingZ(mode, best, ringZ_);
    platform::GameObject* shown = ring.Get();
    if (shown == nullptr) {
        armed_ = false;
        return;
    }
    shown->SetActive(armed_);
    if (armed_) {
        shown->transform().SetPosition(glm::vec3(0.0f, 0.0f, ringZ_));
    }
}

void MYBestRing::Update() {
    if (flashing_) {
        flashLeft_ -= platform::Time::deltaTime();
        if (flashLeft_ <= 0.0f) {
            EndFlash();
        } else if (platform::Text* label = bestLabel.Get()) {
            // The fraction of the time left times 6 decides: 1.05 s gives 6.3, lit; 0.95 s gives
            // 5.7, plain.
            const bool lit = std::fmod(flashLeft_ * kBlinkRate, 1.0f) < 0.5f;
            label->color = lit ? flashColor : labelColor_;
        }
    }
    platform::GameObject* ship = MYSpawnManager::player.Get();
    if (!armed_ || passed_ || ship == nullptr || ship->transform().Position().z < ringZ_) {
        return;
    }
    // Set before the Reduced motion test, so a silent pass counts too and turning the setting off
    // later in the run brings no late chime.
    passed_ = true;
    if (ReducedMotion::on) {
        return;
    }
    if (MYSpawnManager::sfx) {
        if (platform::AudioSource* sound = chime.Get()) {
            sound->Play();
        }
    }
    if (platform::Text* label = bestLabel.Get()) {
        // No flash is running here, since passed_ is cleared only in RunStart, after EndFlash;
        // this is the label's own colour.
        labelColor_ = label->color;
        flashLeft_ = flashSeconds;
        flashing_ = true;
    }
}

void MYBestRing::EndFlash() {
    if (flashing_) {
        if (platform::Text* label = bestLabel.Get()) {
            label->color = labelColor_;
        }
    }
    flashing_ = false;
    flashLeft_ = 0.0f;
}
