#pragma once
// The autopilot: while engaged, each fixed step (after the ship's own steering) it puts the
// ship on the free position nearest to it for the next obstacle ahead, as a finger on the
// joystick would move it, so demos, soak runs and an attract sequence fly for minutes
// without crashing. "Free" is asked of the physics world: a sphere a little larger than the
// ship's, at the depth of each deadly collider of the obstacle, touches no solid collider on
// the deadly layer (15) whose object is tagged "MyFinish". With no free position it holds
// its course.
//
// The Game scene's ship carries one; `--autoplay` (or the driver's
// "static Autopilot.engaged true") engages it.

#include "platform/physics/Physics.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <glm/glm.hpp>

#include <vector>

namespace autopilot {

// The ship's collider and the flight bounds of the Game scene.
constexpr float kShipRadius = 0.8f;
constexpr float kBound = 6.0f;
// The spacing of the positions the search tries.
constexpr float kGridStep = 0.25f;
constexpr int kDeadlyLayer = 15;
constexpr uint32_t kDeadlyMask = 1u << kDeadlyLayer;
constexpr const char* kDeadlyTag = "MyFinish";
// How far ahead the pilot looks at the least (a fast ship looks as far as it flies in a
// step, and a little more), and how deep an obstacle is.
constexpr float kLookAhead = 40.0f;
constexpr float kObstacleDepth = 1.5f;
// The pilot keeps extra room around the ship: parts move between its aim and the contact
// test, the physics shapes carry a small margin, and the move to the aim is itself swept
// past whatever floats beside it. With less room than this, Mine mode's fields end runs.
constexpr float kPilotRadius = kShipRadius + 0.8f;

// Whether a collider of `owner` can be deadly: the layer and the tag.
bool IsDeadlyObject(const platform::GameObject& owner);
// Adds the world z of each deadly collider of `owner` that takes part in contacts now (once
// per distinct z): the planes where the ship, passing along z, comes closest to them.
void CollectOwnDeadlyZ(const platform::GameObject& owner, std::vector<float>& out);
// The same for every object under `root`.
void CollectDeadlyZ(const platform::GameObject& root, std::vector<float>& out);
// The planes of the obstacle closest ahead of `shipZ`, looking `lookAhead` far; one the ship's
// sphere has fully passed is behind it. With `reach`, the planes of everything else up to that
// far ahead of the ship come too. `all` is scratch space.
void NextObstacle(const platform::World& world, float shipZ, std::vector<float>& planes,
                  std::vector<float>& all, float lookAhead = kLookAhead, float reach = 0.0f);
// Whether a sphere at `centre` touches a deadly collider.
bool TouchesDeadly(const glm::vec3& centre, float radius, std::vector<platform::Collider*>& found);
// Whether a sphere at (x, y) touches nothing deadly at any of the planes.
bool FreeAt(float x, float y, const std::vector<float>& planes, float radius,
            std::vector<platform::Collider*>& found);
// The grid position inside the bounds nearest to `from` (to within a grid step) where a
// sphere of `radius` touches nothing deadly at the planes; the search spreads out ring by
// ring from the grid point nearest to `from` and ends at the first free one. False when none
// is free.
bool FindFreePosition(const std::vector<float>& planes, glm::vec2 from, float radius,
                      glm::vec2& free, std::vector<platform::Collider*>& found);

} // namespace autopilot

class Autopilot : public platform::Component {
public:
    // Whether autopilots fly their ships (process-wide, as the command line sets it).
    static bool engaged;

    static void Describe(platform::TypeBuilder<Autopilot>& t);

    void Awake() override;
    // Aims at the next obstacle's nearest free position and takes out any sideways drift.
    void FixedUpdate() override;

private:
    std::vector<float> planes_;
    std::vector<float> all_;
    std::vector<platform::Collider*> found_;
};
