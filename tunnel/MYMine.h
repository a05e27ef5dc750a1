#pragma once
// A floating mine of Mine mode: at its start it draws a spin of 0 or 50 degrees per second
// about each of its own axes, and tumbles by them every frame (standing still at time scale 0).

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>

class MYMine : public platform::Component {
public:
    int32_t rdirx = 0; // degrees per second about the own x axis: 0 or 50
    int32_t rdiry = 0; // same about y
    int32_t rdirz = 0; // same about z

    static constexpr int32_t kSpin = 50;

    static void Describe(platform::TypeBuilder<MYMine>& t);

    // Draws rdirx, rdiry, rdirz in that order.
    void Start() override;
    // Turns about the own axes by the spins times the frame time.
    void Update() override;
};
