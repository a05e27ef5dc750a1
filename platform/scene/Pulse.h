#pragma once
// Breathes its object's scale around the scale it starts with: a sine of `amount` (0.15 is
// ±15 %) over `periodSeconds` of game time, so a mine's core throbs. Stands still at time
// scale 0. Copies laid side by side start at different points of the beat, taken from where
// each stands, so a row of mines does not throb in step.

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

namespace platform {

class Pulse : public Component {
public:
    float amount = 0.15f;
    float periodSeconds = 0.8f;

    static void Describe(TypeBuilder<Pulse>& t);
    void Start() override;
    void Update() override;

    // Where in the beat the object is, 0..1.
    float Phase() const { return phase_; }

private:
    glm::vec3 baseScale_{1.0f};
    float phase_ = 0.0f;
};

} // namespace platform
