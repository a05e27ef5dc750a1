/*
 * Moves one obstacle part each frame at a pace taken from the ship's current speed. Start looks up
 * the ship, and without it Update does nothing. Update is a chain of gates (frozen, delay,
 * distance, stop height); a part that passes them all spins, settles a random direction, applies a
 * pending quarter turn and slides, in that order. DisableMovement is the shared off switch: a door
 * group sets it from outside, and the stop rule sets it here.
 */
#include "tunnel/MYObsticleScript.h"

#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"
#include "ship/MYPlayerScript.h"
#include "tunnel/LayoutRandom.h"

namespace {

using PartDirection = MYObsticleScript::PartDirection;
using PartRotation = MYObsticleScript::PartRotation;

// Speed units per unit of part speed: a ship at speed 300 moves parts 3 units per second.
constexpr float kSpeedDivisor = 100.0f;

} // namespace

void MYObsticleScript::Describe(platform::TypeBuilder<MYObsticleScript>& t) {
    t.Field("curDirection", &MYObsticleScript::curDirection);
    t.Field("curRotation", &MYObsticleScript::curRotation);
    t.Field("rotationSpeed", &MYObsticleScript::rotationSpeed);
    t.Field("directionSpeed", &MYObsticleScript::directionSpeed);
    t.Field("slowSpeed", &MYObsticleScript::slowSpeed);
    t.Field("PartDelay", &MYObsticleScript::PartDelay);
    t.Field("PartTriggerDistance", &MYObsticleScript::PartTriggerDistance);
    t.Field("DisableMovement", &MYObsticleScript::DisableMovement);
    t.Field("player", &MYObsticleScript::player);
    t.Field("finalPosition", &MYObsticleScript::finalPosition);
    t.Field("rotatedObject", &MYObsticleScript::rotatedObject);
}

void MYObsticleScript::Start() {
    if (slowSpeed == 0.0f) {
        platform::Log::Warning("MYObsticleScript: part \"" + gameObject().Name() +
                               "\" has slowSpeed 0; it moves as with slowSpeed 1");
    }
    player = platform::Find("Player");
    if (!player) {
        platform::Log::Warning("MYObsticleScript: no object \"Player\"; part \"" +
                               gameObject().Name() + "\" stays still");
        return;
    }
    ship_ = player->GetComponent<MYPlayerScript>();
    if (!ship_) {
        platform::Log::Warning("MYObsticleScript: \"Player\" has no MYPlayerScript; part \"" +
                               gameObject().Name() + "\" stays still");
    }
}

void MYObsticleScript::Update() {
    MYPlayerScript* ship = ship_.Get();
    if (ship == nullptr || !player) {
        return;
    }
    // A divisor of 0 would make the speeds infinite; such a part is treated as not slowed.
    const float divisor = slowSpeed != 0.0f ? slowSpeed : 1.0f;
    // At ship speed 300 and slowSpeed 2 both speeds become 1.5. They are refreshed even for a
    // frozen part, and values set in a template are overwritten.
    rotationSpeed = directionSpeed = ship->speed / kSpeedDivisor / divisor;
    if (DisableMovement) {
        return;
    }
    const float deltaTime = platform::Time::deltaTime();
    // The delay runs from the first frame the part is not frozen, whether or not the ship is near,
    // so it may be long spent when the ship arrives.
    PartDelay -= deltaTime;
    if (PartDelay > 0.0f) {
        return;
    }
    platform::Transform& placement = transform();
    glm::vec3 position = placement.Position();
    // The test is one-sided: with the default 35, a part at z 100 starts once the ship reaches z
    // 65, and it keeps moving after the ship has passed it.
    if (position.z - player->transform().Position().z > PartTriggerDistance) {
        return;
    }
    // Checked before the slide, so a part may overshoot for one frame: rising to a stop at 5, it
    // can go from 4.98 to 5.03 and is set to 5 in the next frame. The return also ends its spin.
    if (finalPosition.y != 0.0f &&
        ((curDirection == PartDirection::DOWN && position.y <= finalPosition.y) ||
         (curDirection == PartDirection::UP && position.y >= finalPosition.y))) {
        position.y = finalPosition.y;
        placement.SetPosition(position);
        DisableMovement = true;
        return;
    }
    Spin(deltaTime);
    // A random direction must be settled before the turn, because QuarterTurn returns the RANDOM
    // values unchanged. Clearing the flag keeps the turn from being applied again every frame.
    ResolveDirection();
    if (rotatedObject) {
        rotatedObject = false;
        curDirection = QuarterTurn(curDirection);
    }
    Slide(deltaTime);
}

// Follows a turn of +90 degrees about z, which carries negative x to negative y: LEFT becomes
// DOWN, DOWN becomes RIGHT, and so on round. NONE and the random values pass through.
MYObsticleScript::PartDirection MYObsticleScript::QuarterTurn(PartDirection direction) {
    switch (direction) {
    case PartDirection::LEFT:
        return PartDirection::DOWN;
    case PartDirection::RIGHT:
        return PartDirection::UP;
    case PartDirection::UP:
        return PartDirection::LEFT;
    case PartDirection::DOWN:
        return PartDirection::RIGHT;
    default:
        return direction;
    }
}

void MYObsticleScript::Spin(float deltaTime) {
    if (curRotation == PartRotation::RANDOM_ROTATION) {
        // The bounds are the enum values LEFT (1) and RIGHT (2), so renumbering PartRotation
        // breaks the draw. Storing the result is what makes it happen only once.
        curRotation = static_cast<PartRotation>(LayoutDraw(*this, LayoutChoice::Rotation, 1, 2));
    }
    float turn = 0.0f;
    if (curRotation == PartRotation::RIGHT) {
        turn = rotationSpeed * deltaTime;
    } else if (curRotation == PartRotation::LEFT) {
        turn = -rotationSpeed * deltaTime;
    }
    // No turn (no spin, or a paused frame): the orientation is left as it is, so reading the
    // angles back and rebuilding them cannot creep.
    if (turn == 0.0f) {
        return;
    }
    platform::Transform& placement = transform();
    const glm::vec3 angles = placement.EulerAngles();
    placement.SetEulerAngles(glm::vec3(angles.x, angles.y, platform::WrapDegrees(angles.z + turn)));
}

// The draws rely on the numbering of PartDirection: 1 and 2 are horizontal, 3 and 4 vertical. Once
// a drawn value is stored, later calls fall through to the default.
void MYObsticleScript::ResolveDirection() {
    switch (curDirection) {
    case PartDirection::RANDOM_HORIZONTAL:
        curDirection = static_cast<PartDirection>(LayoutDraw(*this, LayoutChoice::Direction, 1, 2));
        break;
    case PartDirection::RANDOM_VERTICAL:
        curDirection = static_cast<PartDirection>(LayoutDraw(*this, LayoutChoice::Direction, 3, 4));
        break;
    case PartDirection::RANDOM:
        curDirection = static_cast<PartDirection>(LayoutDraw(*this, LayoutChoice::Direction, 1, 4));
        break;
    default:
        break;
    }
}

void MYObsticleScript::Slide(float deltaTime) {
    const float step = directionSpeed * deltaTime;
    glm::vec3 offset{0.0f};
    switch (curDirection) {
    case PartDirection::LEFT:
        offset.x = -step;
        break;
    case PartDirection::RIGHT:
        offset.x = step;
        break;
    case PartDirection::UP:
        offset.y = step;
        break;
    case PartDirection::DOWN:
        offset.y = -step;
        break;
    default:
        return;
    }
    transform().Translate(offset);
}
