#pragma once
// Keeps its object level with a target along z (own x and y kept), so the object travels with
// the target through the tunnel. Without a target the object stays where it is.

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

class MYTunnelCollider : public platform::Component {
public:
    platform::Ref<platform::GameObject> target;

    static void Describe(platform::TypeBuilder<MYTunnelCollider>& t);

    // Moves to (own x, own y, target z) when a target is set.
    void Update() override;
};
