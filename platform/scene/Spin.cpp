/*
 * Advances a rotation by frame time and gives the type registry the names by which the two
 * component types are found.
 */
#include "platform/scene/Spin.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Pulse.h"
#include "platform/time/Time.h"

namespace platform {

void Spin::Describe(TypeBuilder<Spin>& t) {
    t.Field("degreesPerSecond", &Spin::degreesPerSecond);
}

void Spin::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) {
        return;
    }
    // The step multiplies on the right, so it turns about the object's own axes.
    transform().SetLocalRotation(transform().LocalRotation() * EulerToQuat(degreesPerSecond * dt));
}

void RegisterSceneTypes(TypeRegistry& registry) {
    registry.Register<Spin>("Spin");
    registry.Register<Pulse>("Pulse");
}

} // namespace platform
