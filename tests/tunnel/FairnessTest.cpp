// Every obstacle the tunnel can lay must leave the ship a way through. For each obstacle
// template, turned and not turned as a piece may lay it, with every choice its random parts
// and door groups can make, at several ship speeds and moments of its motion, some position
// of the ship's sphere inside the flight bounds at the obstacle's z must touch no deadly
// collider. The overlap is measured on the colliders' world shapes. A steering bot that flies
// to such positions then shows that seeded Survival runs of the real scene can be survived.

#include "TunnelFixture.h"

#include "app/Runtime.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "tunnel/MYObsticleRandomDoor.h"
#include "tunnel/MYObsticleScript.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using platform::GameObject;
using tunnel_testing::TunnelFixture;
using Dir = MYObsticleScript::PartDirection;
using Rot = MYObsticleScript::PartRotation;

namespace {

// The ship's collider and the flight bounds of the Game scene.
constexpr float kShipRadius = 0.8f;
constexpr float kBound = 6.0f;
constexpr float kGridStep = 0.25f;
// A piece laid at z 0 puts its obstacle here; the stand-in ship at z 0 is within every part's
// trigger distance, so parts move from their first frame.
constexpr float kObstacleZ = 32.3f;
constexpr int kDeadlyLayer = 15;
constexpr const char* kDeadlyTag = "MyFinish";
constexpr float kSpeeds[] = {300.0f, 1500.0f, 6000.0f};
constexpr float kSampleSeconds[] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

// A deadly collider's world volume.
struct DeadlyShape {
    platform::ColliderShape::Kind kind = platform::ColliderShape::Kind::Box;
    glm::vec3 centre{0.0f};
    glm::mat3 axes{1.0f};
    glm::vec3 halfExtents{0.0f};
};

// What one moving part is made to do: its drawn slide and spin, or frozen by its door group.
struct PartChoice {
    Dir direction = Dir::NONE;
    Rot rotation = Rot::NONE;
    bool frozen = false;
};

// The concrete slides a part's direction may resolve to.
std::vector<Dir> DirectionsOf(Dir direction) {
    switch (direction) {
    case Dir::RANDOM:
        return {Dir::LEFT, Dir::RIGHT, Dir::UP, Dir::DOWN};
    case Dir::RANDOM_HORIZONTAL:
        return {Dir::LEFT, Dir::RIGHT};
    case Dir::RANDOM_VERTICAL:
        return {Dir::UP, Dir::DOWN};
    default:
        return {direction};
    }
}

// The concrete spins a part's rotation may resolve to.
std::vector<Rot> RotationsOf(Rot rotation) {
    if (rotation == Rot::RANDOM_ROTATION) {
        return {Rot::LEFT, Rot::RIGHT};
    }
    return {rotation};
}

// The moving parts of an obstacle, in child order, as a piece marks them.
std::vector<MYObsticleScript*> PartsOf(GameObject& obstacle) {
    std::vector<MYObsticleScript*> parts;
    for (platform::Transform* child : obstacle.transform().Children()) {
        const std::string& name = child->gameObject().Name();
        if (name == "1" || name == "Obsticle Colliders") {
            continue;
        }
        if (auto* part = child->gameObject().GetComponent<MYObsticleScript>()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// Every combination of choices the obstacle's parts can make. A door group moves exactly one
// child, so only that child's random draws matter.
std::vector<std::vector<PartChoice>> AllChoices(GameObject& obstacle) {
    const std::vector<MYObsticleScript*> parts = PartsOf(obstacle);
    const bool doorGroup = obstacle.GetComponent<MYObsticleRandomDoor>() != nullptr;
    std::vector<std::vector<PartChoice>> result;
    const size_t movers = doorGroup ? parts.size() : 1;
    for (size_t mover = 0; mover < movers; ++mover) {
        std::vector<std::vector<PartChoice>> partial{{}};
        for (size_t i = 0; i < parts.size(); ++i) {
            const bool frozen = doorGroup && i != mover;
            std::vector<PartChoice> options;
            if (frozen) {
                options.push_back({parts[i]->curDirection, parts[i]->curRotation, true});
            } else {
                for (Dir d : DirectionsOf(parts[i]->curDirection)) {
                    for (Rot r : RotationsOf(parts[i]->curRotation)) {
                        options.push_back({d, r, false});
                    }
                }
            }
            std::vector<std::vector<PartChoice>> next;
            for (const auto& prefix : partial) {
                for (const PartChoice& option : options) {
                    next.push_back(prefix);
                    next.back().push_back(option);
                }
            }
            partial = std::move(next);
        }
        result.insert(result.end(), partial.begin(), partial.end());
    }
    return result;
}

std::string Describe(const std::vector<PartChoice>& choice) {
    std::ostringstream text;
    for (size_t i = 0; i < choice.size(); ++i) {
        text << (i == 0 ? "" : ", ") << "part " << i;
        if (choice[i].frozen) {
            text << " frozen";
        } else {
            text << " dir " << static_cast<int>(choice[i].direction) << " rot "
                 << static_cast<int>(choice[i].rotation);
        }
    }
    return text.str();
}

// The deadly colliders of `owner` that take part in contacts now.
void CollectOwnDeadly(const GameObject& owner, std::vector<DeadlyShape>& out) {
    if (owner.Layer() != kDeadlyLayer || !owner.CompareTag(kDeadlyTag)) {
        return;
    }
    for (const auto& component : owner.Components()) {
        auto* collider = dynamic_cast<platform::Collider*>(component.get());
        if (collider == nullptr || !collider->IsActiveAndEnabled() || collider->isTrigger) {
            continue;
        }
        const platform::Transform& placement = collider->transform();
        const platform::ColliderShape shape = collider->WorldShape(placement.LossyScale());
        DeadlyShape deadly;
        deadly.kind = shape.kind;
        deadly.centre = placement.TransformPoint(collider->center);
        deadly.axes = glm::mat3_cast(placement.Rotation());
        deadly.halfExtents = shape.halfExtents;
        if (shape.kind == platform::ColliderShape::Kind::Cylinder) {
            // Its bounding box: a free position for the box is free for the cylinder.
            deadly.kind = platform::ColliderShape::Kind::Box;
            const float radius = shape.halfExtents[(shape.axis + 1) % 3];
            deadly.halfExtents = glm::vec3(radius);
            deadly.halfExtents[shape.axis] = shape.halfExtents[shape.axis];
        }
        out.push_back(deadly);
    }
}

// The deadly colliders under `root` that take part in contacts now.
void CollectDeadly(const GameObject& root, std::vector<DeadlyShape>& out) {
    CollectOwnDeadly(root, out);
    for (platform::Transform* child : root.transform().Children()) {
        CollectDeadly(child->gameObject(), out);
    }
}

// Whether the ship's sphere centred at (x, y) touches the shape, with the sphere at the z
// where it comes closest (the ship passes every z of the obstacle).
bool Touches(const DeadlyShape& shape, float x, float y, float radius = kShipRadius) {
    const glm::vec3 centre(x, y, shape.centre.z);
    if (shape.kind == platform::ColliderShape::Kind::Sphere) {
        return glm::length(centre - shape.centre) <= radius + shape.halfExtents.x;
    }
    const glm::vec3 offset = centre - shape.centre;
    glm::vec3 closest = shape.centre;
    for (int axis = 0; axis < 3; ++axis) {
        const float along = glm::dot(offset, shape.axes[axis]);
        closest +=
            shape.axes[axis] * std::clamp(along, -shape.halfExtents[axis], shape.halfExtents[axis]);
    }
    return glm::length(centre - closest) <= radius;
}

// Whether some ship position inside the bounds touches none of the shapes.
bool HasFreePosition(const std::vector<DeadlyShape>& shapes) {
    const int steps = static_cast<int>(std::lround(2.0f * kBound / kGridStep));
    for (int i = 0; i <= steps; ++i) {
        const float x = -kBound + kGridStep * static_cast<float>(i);
        for (int j = 0; j <= steps; ++j) {
            const float y = -kBound + kGridStep * static_cast<float>(j);
            const bool blocked =
                std::any_of(shapes.begin(), shapes.end(),
                            [&](const DeadlyShape& s) { return Touches(s, x, y); });
            if (!blocked) {
                return true;
            }
        }
    }
    return false;
}

class FairnessTest : public TunnelFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        TunnelFixture::SetUp();
        AddTemplate("Curtain", R"({"name": "Curtain"})");
        std::string error;
        ASSERT_TRUE(assets.LoadTemplates(error)) << error;
        tmpl = assets.FindTemplate(GetParam());
        ASSERT_NE(tmpl, nullptr) << GetParam();
    }

    // A fresh world with the stand-in ship at z 0 flying at `speed`.
    void FreshWorld(float speed) {
        world.reset();
        MYSpawnManager::player.Reset();
        world = std::make_unique<platform::World>();
        BuildWorld(MYSpawnManager::kModeSurvival);
        Ship().speed = speed;
    }

    // The obstacle where a piece at z 0 lays it, turned or not, its parts forced to `choice`
    // (an empty choice leaves them as the template has them).
    GameObject& LayObstacle(bool turned, const std::vector<PartChoice>& choice) {
        const platform::Transform& own = tmpl->root->transform();
        glm::vec3 position = own.Position();
        position.z = kObstacleZ;
        GameObject* obstacle = world->Instantiate(*tmpl, position, own.Rotation());
        platform::Transform& placement = obstacle->transform();
        placement.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (turned) {
            placement.SetRotation(placement.Rotation() *
                                  glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
        }
        if (choice.empty()) {
            return *obstacle;
        }
        if (auto* door = obstacle->GetComponent<MYObsticleRandomDoor>()) {
            // The forced mover stands in for the group's own draw.
            door->SetEnabled(false);
        }
        const std::vector<MYObsticleScript*> parts = PartsOf(*obstacle);
        for (size_t i = 0; i < parts.size(); ++i) {
            parts[i]->rotatedObject = turned;
            parts[i]->curDirection = choice[i].direction;
            parts[i]->curRotation = choice[i].rotation;
            parts[i]->DisableMovement = parts[i]->DisableMovement || choice[i].frozen;
        }
        return *obstacle;
    }

    // Runs the motion and returns a line for every sample with no free position.
    void CheckMotion(bool turned, const std::vector<PartChoice>& choice, float speed,
                     std::vector<std::string>& failures) {
        FreshWorld(speed);
        GameObject& obstacle = LayObstacle(turned, choice);
        std::vector<DeadlyShape> shapes;
        int framesRun = 0;
        for (float seconds : kSampleSeconds) {
            const int target = static_cast<int>(std::lround(seconds / kFrame));
            Frames(target - framesRun);
            framesRun = target;
            shapes.clear();
            CollectDeadly(obstacle, shapes);
            if (!HasFreePosition(shapes)) {
                std::ostringstream line;
                line << GetParam() << (turned ? " turned" : " not turned") << ", "
                     << Describe(choice) << ", speed " << speed << ", " << seconds << " s";
                failures.push_back(line.str());
            }
        }
    }

    platform::SceneLoader assets{SKYREACH_ASSETS_DIR};
    const platform::Template* tmpl = nullptr;
};

TEST_P(FairnessTest, SomeShipPositionTouchesNothingDeadly) {
    FreshWorld(kSpeeds[0]);
    GameObject& probe = LayObstacle(false, {});
    const bool neverTurned = probe.CompareTag("T1O1");
    const std::vector<std::vector<PartChoice>> choices = AllChoices(probe);
    std::vector<DeadlyShape> shapes;
    CollectDeadly(probe, shapes);
    ASSERT_FALSE(shapes.empty()) << GetParam() << " has no deadly collider";
    ASSERT_FALSE(choices.empty());

    std::vector<std::string> failures;
    for (bool turned : {false, true}) {
        if (turned && neverTurned) {
            continue;
        }
        for (const auto& choice : choices) {
            for (float speed : kSpeeds) {
                CheckMotion(turned, choice, speed, failures);
            }
        }
    }
    std::string report;
    for (const std::string& line : failures) {
        report += "\n  no free position: " + line;
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " blocked samples:" << report;
}

INSTANTIATE_TEST_SUITE_P(EveryObstacle, FairnessTest,
                         ::testing::Values("t1ob0", "t1ob1", "t1ob2", "t1ob3", "t1ob4", "t1ob5",
                                           "t2ob0", "t2ob1", "t2ob2", "t2ob3", "t2ob4", "t3ob0",
                                           "t3ob1", "t3ob2", "t3ob3", "t3ob4", "t3ob5"));

// A steering bot on the real Game scene: each fixed step it puts the ship on the free position
// nearest to it for the next obstacle ahead, as a finger on the joystick would, and counts
// the seeded Survival runs that live through 50 pieces.
constexpr int kBotRuns = 10;
constexpr int kBotPieces = 50;
constexpr int kBotFrameCap = 20000;
// How far ahead the bot looks, and how deep an obstacle is.
constexpr float kLookAhead = 40.0f;
constexpr float kObstacleDepth = 1.5f;
// The bot keeps extra room around the ship: parts move between its aim and the contact test,
// and the physics shapes carry a small margin. With no extra room most runs crash early.
constexpr float kBotRadius = kShipRadius + 0.3f;

// The deadly shapes of the obstacle closest ahead of `shipZ` (already passed ones excluded).
void NextObstacle(const platform::World& world, float shipZ, std::vector<DeadlyShape>& out) {
    out.clear();
    std::vector<DeadlyShape> all;
    for (const auto& object : world.Objects()) {
        if (object->ActiveInHierarchy()) {
            CollectOwnDeadly(*object, all);
        }
    }
    float nearest = shipZ + kLookAhead;
    for (const DeadlyShape& shape : all) {
        const float backZ = shape.centre.z + shape.halfExtents.z + kShipRadius;
        if (backZ > shipZ && shape.centre.z < nearest) {
            nearest = shape.centre.z;
        }
    }
    for (const DeadlyShape& shape : all) {
        if (shape.centre.z >= nearest - kObstacleDepth &&
            shape.centre.z <= nearest + kObstacleDepth) {
            out.push_back(shape);
        }
    }
}

// The free position nearest to `from`; `from` itself when none is free.
glm::vec2 NearestFree(const std::vector<DeadlyShape>& shapes, const glm::vec2& from) {
    if (std::none_of(shapes.begin(), shapes.end(), [&](const DeadlyShape& s) {
            return Touches(s, from.x, from.y, kBotRadius);
        })) {
        return from;
    }
    const int steps = static_cast<int>(std::lround(2.0f * kBound / kGridStep));
    glm::vec2 best = from;
    float bestDistance = -1.0f;
    for (int i = 0; i <= steps; ++i) {
        const float x = -kBound + kGridStep * static_cast<float>(i);
        for (int j = 0; j <= steps; ++j) {
            const float y = -kBound + kGridStep * static_cast<float>(j);
            const float distance = glm::length(glm::vec2(x, y) - from);
            if (bestDistance >= 0.0f && distance >= bestDistance) {
                continue;
            }
            const bool blocked =
                std::any_of(shapes.begin(), shapes.end(),
                            [&](const DeadlyShape& s) { return Touches(s, x, y, kBotRadius); });
            if (!blocked) {
                best = glm::vec2(x, y);
                bestDistance = distance;
            }
        }
    }
    return best;
}

// Switches off every renderer: the bot needs no picture, and gathering draw lists is most of
// a Debug frame.
void HideRenderers(const platform::World& world) {
    for (const auto& object : world.Objects()) {
        for (const auto& component : object->Components()) {
            auto* renderer = dynamic_cast<platform::MeshRenderer*>(component.get());
            if (renderer != nullptr && renderer->Enabled()) {
                renderer->SetEnabled(false);
            }
        }
    }
}

// Each fixed step, after the ship's own steering, puts the ship on the free position nearest
// to it for the next obstacle ahead, as a finger on the joystick would move it.
class BotPilot : public platform::Component {
public:
    static void Describe(platform::TypeBuilder<BotPilot>& /*t*/) {}

    // Aims at the next obstacle's nearest free position; no sideways drift is left.
    void FixedUpdate() override {
        platform::Transform& placement = transform();
        const glm::vec3 position = placement.Position();
        HideRenderers(*gameObject().GetWorld());
        NextObstacle(*gameObject().GetWorld(), position.z, shapes_);
        const glm::vec2 aim = NearestFree(shapes_, glm::vec2(position.x, position.y));
        placement.SetPosition(glm::vec3(aim.x, aim.y, position.z));
        if (auto* body = gameObject().GetComponent<platform::Rigidbody>()) {
            body->SetVelocity(glm::vec3(0.0f, 0.0f, body->velocity().z));
        }
    }

private:
    std::vector<DeadlyShape> shapes_;
};

// Pieces laid before the run ended, or kBotPieces when it lived through them all.
int BotRun(uint64_t seed) {
    RuntimeOptions options;
    options.headless = true;
    options.quiet = true;
    options.settings = ":memory:";
    options.scene = "Game";
    options.seedGiven = true;
    options.seed = seed;
    options.screenWidth = 1280;
    options.screenHeight = 720;
    Runtime runtime(options);
    std::string error;
    EXPECT_TRUE(runtime.Start(error)) << error;
    if (!error.empty()) {
        return 0;
    }
    runtime.RunFrames(2);
    platform::GameObject* gamePlay = runtime.World().Find("GamePlay");
    auto* controller = gamePlay != nullptr ? gamePlay->GetComponent<MYSpawnManager>() : nullptr;
    platform::GameObject* ship = runtime.World().FindAny("Player");
    EXPECT_NE(controller, nullptr);
    EXPECT_NE(ship, nullptr);
    if (controller == nullptr || ship == nullptr) {
        return 0;
    }
    ship->AddComponent<BotPilot>();
    controller->SurvivalMode();
    runtime.RunFrames(6 * 60); // the countdown
    const float firstPiece = controller->lastTunnelPosition;
    for (int frame = 0; frame < kBotFrameCap && !controller->gameOver; ++frame) {
        const int laid =
            static_cast<int>(std::lround((controller->lastTunnelPosition - firstPiece) / 65.0f));
        if (laid >= kBotPieces) {
            return kBotPieces;
        }
        runtime.Frame(1.0f / 60.0f);
    }
    return static_cast<int>(std::lround((controller->lastTunnelPosition - firstPiece) / 65.0f));
}

TEST(SteeringBotTest, SeededSurvivalRunsLiveThroughFiftyPieces) {
    RegisterAllTypes();
    static const bool registered = [] {
        platform::TypeRegistry::Instance().Register<BotPilot>("BotPilot");
        return true;
    }();
    ASSERT_TRUE(registered);
    int survived = 0;
    std::string reached;
    for (int run = 0; run < kBotRuns; ++run) {
        const int pieces = BotRun(1000 + static_cast<uint64_t>(run));
        survived += pieces >= kBotPieces ? 1 : 0;
        reached += " " + std::to_string(pieces);
    }
    RecordProperty("survived", survived);
    std::printf("steering bot: %d of %d runs lived through %d pieces; pieces reached:%s\n",
                survived, kBotRuns, kBotPieces, reached.c_str());
    // Observed: all 10 (the seeds make the runs repeat exactly); a margin of two.
    EXPECT_GE(survived, kBotRuns - 2) << "pieces reached:" << reached;
}

} // namespace
