#include "ship/Autopilot.h"

#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/World.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace autopilot {
namespace {

// The steps of the grid from one of its points, nearest first (ties in a fixed order), far
// enough to cover the whole flight area from any point of it.
const std::vector<glm::ivec2>& GridRings() {
    static const std::vector<glm::ivec2> rings = [] {
        const int span = static_cast<int>(std::lround(2.0f * kBound / kGridStep));
        std::vector<glm::ivec2> steps;
        for (int i = -span; i <= span; ++i) {
            for (int j = -span; j <= span; ++j) {
                steps.emplace_back(i, j);
            }
        }
        std::stable_sort(steps.begin(), steps.end(), [](const glm::ivec2& a, const glm::ivec2& b) {
            return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y;
        });
        return steps;
    }();
    return rings;
}

} // namespace

bool IsDeadlyObject(const platform::GameObject& owner) {
    return owner.Layer() == kDeadlyLayer && owner.CompareTag(kDeadlyTag);
}

void CollectOwnDeadlyZ(const platform::GameObject& owner, std::vector<float>& out) {
    if (!IsDeadlyObject(owner)) {
        return;
    }
    for (const auto& component : owner.Components()) {
        auto* collider = dynamic_cast<platform::Collider*>(component.get());
        if (collider == nullptr || !collider->IsActiveAndEnabled() || collider->isTrigger) {
            continue;
        }
        const float z = collider->transform().TransformPoint(collider->center).z;
        const bool known = std::any_of(out.begin(), out.end(),
                                       [&](float seen) { return std::abs(seen - z) < 1.0e-3f; });
        if (!known) {
            out.push_back(z);
        }
    }
}

void CollectDeadlyZ(const platform::GameObject& root, std::vector<float>& out) {
    CollectOwnDeadlyZ(root, out);
    for (platform::Transform* child : root.transform().Children()) {
        CollectDeadlyZ(child->gameObject(), out);
    }
}

void NextObstacle(const platform::World& world, float shipZ, std::vector<float>& planes,
                  std::vector<float>& all, float lookAhead, float reach) {
    planes.clear();
    all.clear();
    for (const auto& object : world.Objects()) {
        if (object->ActiveInHierarchy()) {
            CollectOwnDeadlyZ(*object, all);
        }
    }
    float nearest = shipZ + lookAhead;
    for (float z : all) {
        if (z + 0.5f * kObstacleDepth + kShipRadius > shipZ && z < nearest) {
            nearest = z;
        }
    }
    const float last = std::max(nearest + kObstacleDepth, shipZ + reach);
    for (float z : all) {
        if (z >= nearest - kObstacleDepth && z <= last) {
            planes.push_back(z);
        }
    }
}

// One overlap query: a CheckSphere first would cost a second pass for every blocked
// position, and most positions the search tries are blocked.
bool TouchesDeadly(const glm::vec3& centre, float radius, std::vector<platform::Collider*>& found) {
    platform::Physics::OverlapSphere(centre, radius, found, kDeadlyMask);
    return std::any_of(found.begin(), found.end(), [](const platform::Collider* c) {
        return c->gameObject().CompareTag(kDeadlyTag);
    });
}

bool FreeAt(float x, float y, const std::vector<float>& planes, float radius,
            std::vector<platform::Collider*>& found) {
    return std::none_of(planes.begin(), planes.end(),
                        [&](float z) { return TouchesDeadly(glm::vec3(x, y, z), radius, found); });
}

bool FindFreePosition(const std::vector<float>& planes, glm::vec2 from, float radius,
                      glm::vec2& free, std::vector<platform::Collider*>& found) {
    const int span = static_cast<int>(std::lround(2.0f * kBound / kGridStep));
    const glm::ivec2 start(static_cast<int>(std::lround((from.x + kBound) / kGridStep)),
                           static_cast<int>(std::lround((from.y + kBound) / kGridStep)));
    for (const glm::ivec2& step : GridRings()) {
        const glm::ivec2 cell = start + step;
        if (cell.x < 0 || cell.y < 0 || cell.x > span || cell.y > span) {
            continue;
        }
        const float x = -kBound + kGridStep * static_cast<float>(cell.x);
        const float y = -kBound + kGridStep * static_cast<float>(cell.y);
        if (FreeAt(x, y, planes, radius, found)) {
            free = glm::vec2(x, y);
            return true;
        }
    }
    return false;
}

} // namespace autopilot

bool Autopilot::engaged = false;

void Autopilot::Describe(platform::TypeBuilder<Autopilot>& t) {
    t.Static("engaged", &Autopilot::engaged);
}

void Autopilot::Awake() {
    // Room for a busy moment's answers, so a flying step does not grow the lists.
    planes_.reserve(16);
    all_.reserve(64);
    found_.reserve(16);
}

void Autopilot::FixedUpdate() {
    if (!engaged) {
        return;
    }
    platform::Transform& placement = transform();
    const glm::vec3 position = placement.Position();
    auto* body = gameObject().GetComponent<platform::Rigidbody>();
    // A fast ship flies past the fixed look-ahead within one step: it looks as far as it
    // flies before the next step, with room for the spheres. Whatever it could touch by then
    // counts too (mines float close behind one another); when no position clears all of
    // that, the obstacle closest ahead alone.
    const float step =
        body != nullptr ? std::abs(body->velocity().z) * platform::Clock::kFixedStep : 0.0f;
    const float reach = step + autopilot::kPilotRadius + autopilot::kObstacleDepth;
    const float lookAhead = std::max(autopilot::kLookAhead, reach);
    const platform::World& world = *gameObject().GetWorld();
    const glm::vec2 from(position.x, position.y);
    glm::vec2 aim = from;
    for (const float within : {reach, 0.0f}) {
        autopilot::NextObstacle(world, position.z, planes_, all_, lookAhead, within);
        if (autopilot::FreeAt(from.x, from.y, planes_, autopilot::kPilotRadius, found_) ||
            autopilot::FindFreePosition(planes_, from, autopilot::kPilotRadius, aim, found_)) {
            break;
        }
    }
    placement.SetPosition(glm::vec3(aim.x, aim.y, position.z));
    if (body != nullptr) {
        body->SetVelocity(glm::vec3(0.0f, 0.0f, body->velocity().z));
    }
}
