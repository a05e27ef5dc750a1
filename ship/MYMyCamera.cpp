#include "ship/MYMyCamera.h"

#include "platform/time/Time.h"
#include "session/MYSpawnManager.h"

#include <cmath>

void MYMyCamera::Describe(platform::TypeBuilder<MYMyCamera>& t) {
    t.Field("target", &MYMyCamera::target);
    t.Field("Gameplay", &MYMyCamera::Gameplay);
    t.Field("goBackBit", &MYMyCamera::goBackBit);
    t.Field("goBackTimer", &MYMyCamera::goBackTimer);
    t.Field("goBackSpeed", &MYMyCamera::goBackSpeed);
}

// During a run: 7 units behind the target, at 1/1.4 of its sideways and 1/1.5 of its
// vertical offset. After it: back along -z at goBackSpeed until 0.7 seconds of game time
// have been summed (a frame time of 0 moves nothing), then still.
void MYMyCamera::Update() {
    platform::GameObject* holder = Gameplay.Get();
    MYSpawnManager* manager = holder != nullptr ? holder->GetComponent<MYSpawnManager>() : nullptr;
    platform::Transform& t = transform();
    if (manager != nullptr && manager->menuBackdrop) {
        Drift();
        return;
    }
    if (manager != nullptr && manager->gameOver) {
        if (goBackBit) {
            const float dt = platform::Time::deltaTime();
            const glm::vec3 p = t.Position();
            t.SetPosition({p.x, p.y, p.z - goBackSpeed * dt});
            goBackTimer = goBackTimer + dt;
            if (goBackTimer >= kPullBackSeconds) {
                goBackTimer = 0.0f;
                goBackBit = false;
            }
        }
        return;
    }
    if (platform::GameObject* followed = target.Get()) {
        const glm::vec3 s = followed->transform().Position();
        t.SetPosition({s.x / kSideDivisor, s.y / kHeightDivisor, s.z - kBehind});
    }
}

void MYMyCamera::Drift() {
    driftTime_ += platform::Time::deltaTime();
    const float along = std::fmod(driftTime_ * kDriftSpeed, kDriftStretch);
    transform().SetPosition({0.6f * std::sin(driftTime_ * 0.23f), 0.4f * std::sin(driftTime_ * 0.17f),
                             along - kBehind});
}
