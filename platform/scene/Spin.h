#pragma once
// Turns its object about its own axes at a steady rate of game time, in degrees per second
// per axis: the power-up's coin flip, showcase pieces. Stands still at time scale 0.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace platform {

class Spin : public Component {
public:
    glm::vec3 degreesPerSecond{0.0f, 90.0f, 0.0f};
    static void Describe(TypeBuilder<Spin>& t);
    void Update() override;
};

// Registers the scene layer's own components (Spin, Pulse).
void RegisterSceneTypes(TypeRegistry& registry);

} // namespace platform
