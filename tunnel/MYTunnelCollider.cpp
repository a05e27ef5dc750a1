/*
 * Copies the target's z outright on each frame, with no offset or smoothing, so a jump of the
 * target carries the object along at once.
 */
#include "tunnel/MYTunnelCollider.h"

void MYTunnelCollider::Describe(platform::TypeBuilder<MYTunnelCollider>& t) {
    t.Field("target", &MYTunnelCollider::target);
}

void MYTunnelCollider::Update() {
    platform::GameObject* followed = target.Get();
    if (followed == nullptr) {
        return;
    }
    platform::Transform& placement = transform();
    glm::vec3 position = placement.Position();
    position.z = followed->transform().Position().z;
    placement.SetPosition(position);
}
