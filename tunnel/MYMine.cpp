/*
 * Draws three spin rates once in Start, then turns the object by them in each Update, scaled by
 * frame time so the speed does not depend on the frame rate.
 */
#include "tunnel/MYMine.h"

#include "platform/random/Random.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

void MYMine::Describe(platform::TypeBuilder<MYMine>& t) {
    t.Field("rdirx", &MYMine::rdirx);
    t.Field("rdiry", &MYMine::rdiry);
    t.Field("rdirz", &MYMine::rdirz);
}

void MYMine::Start() {
    platform::Random& random = platform::Random::Shared();
    rdirx = random.Range(0, 1) * kSpin;
    rdiry = random.Range(0, 1) * kSpin;
    rdirz = random.Range(0, 1) * kSpin;
}

void MYMine::Update() {
    // All three draws can be 0; the transform is then left untouched.
    if (rdirx == 0 && rdiry == 0 && rdirz == 0) {
        return;
    }
    // At 50 degrees per second, a 0.02 s frame turns 1 degree.
    const float deltaTime = platform::Time::deltaTime();
    const glm::vec3 turn(static_cast<float>(rdirx) * deltaTime,
                         static_cast<float>(rdiry) * deltaTime,
                         static_cast<float>(rdirz) * deltaTime);
    // About the mine's own axes: the turn is applied inside its present orientation.
    platform::Transform& placement = transform();
    placement.SetLocalRotation(placement.LocalRotation() * platform::EulerToQuat(turn));
}
