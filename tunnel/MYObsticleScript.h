#pragma once
// A moving part of an obstacle (a direct child of the obstacle object). Once its delay is
// spent and the ship is close, it slides along a world axis and spins about its own z axis,
// both at the ship's speed / 100 / slowSpeed per second, so obstacles keep pace as the game
// gets faster. Random directions and spins are drawn once, at the first moving frame, and
// kept. A tunnel piece marks parts of a turned obstacle (rotatedObject) before their first
// frame; the part then turns its slide direction a quarter turn to match.

#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

#include <cstdint>

class MYPlayerScript;

class MYObsticleScript : public platform::Component {
public:
    enum class PartDirection : int32_t {
        NONE = 0,
        LEFT = 1,  // toward negative world x
        RIGHT = 2, // toward positive world x
        UP = 3,    // toward positive world y
        DOWN = 4,  // toward negative world y
        RANDOM = 5,
        RANDOM_VERTICAL = 6,
        RANDOM_HORIZONTAL = 7,
    };
    enum class PartRotation : int32_t {
        NONE = 0,
        LEFT = 1,  // z angle decreases
        RIGHT = 2, // z angle increases
        RANDOM_ROTATION = 3,
    };

    // Fields, in declaration order.
    PartDirection curDirection = PartDirection::NONE;
    PartRotation curRotation = PartRotation::NONE;
    float rotationSpeed = 0.0f;  // degrees per second, recomputed every frame
    float directionSpeed = 0.0f; // units per second, recomputed every frame
    float slowSpeed = 1.0f;      // divisor of both speeds
    float PartDelay = 0.0f;      // seconds after the start before the part may move
    float PartTriggerDistance = 35.0f;
    bool DisableMovement = false;
    platform::Ref<platform::GameObject> player;
    glm::vec3 finalPosition{0.0f}; // only y: stop height of a vertical slide, 0 for none
    bool rotatedObject = false;

    static void Describe(platform::TypeBuilder<MYObsticleScript>& t);

    // Finds the ship by the name "Player".
    void Start() override;
    // Speeds, delay, trigger distance, stop rule, spin, random draws, quarter turn, slide.
    void Update() override;

    // The direction a slide takes on an obstacle turned 90 degrees about z.
    static PartDirection QuarterTurn(PartDirection direction);

private:
    // Spin step: draws a random spin once, then turns the z angle.
    void Spin(float deltaTime);
    // Replaces a random direction by a drawn one, once.
    void ResolveDirection();
    // Moves along the world axis of curDirection.
    void Slide(float deltaTime);

    platform::Ref<MYPlayerScript> ship_;
};
