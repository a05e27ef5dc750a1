// Every obstacle the tunnel can lay must leave the ship a way through. For each obstacle
// template, turned and not turned as a piece may lay it (those tagged "T1O1" only as they
// are), with every choice its random parts and door groups can make, at ship speeds 300, 1500
// and 6000 and at 0, 0.25, 0.5, 1, 2 and 4 s of its motion, some position of the ship's
// sphere (radius 0.8) on a 0.25 grid inside the flight bounds (x and y in [-6, 6]) must touch
// no deadly collider: a solid collider on layer 15 whose object is tagged "MyFinish". The
// physics world answers that (Physics::OverlapSphere on layer 15, then the tags), with the
// sphere at the z of each deadly collider's centre, where the ship passing along z comes
// closest to the obstacle's slabs. The search starts at the centre (later at the last free
// position found) and spreads out ring by ring, stopping at the first free position. Walls
// built in the test show that the check does fail for a closed way or a gap too narrow for
// the ship. A steering bot that flies to free positions found the same way then shows that
// seeded Survival runs of the real scene can be survived.

#include "TunnelFixture.h"

#include "app/Runtime.h"
#include "common/AutopilotScope.h"
#include "platform/physics/Physics.h"
#include "platform/physics/bullet/BulletPhysicsWorld.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/SceneLoader.h"
#include "ship/Autopilot.h"
#include "ship/MYPlayerScript.h"
#include "tunnel/MYObsticleRandomDoor.h"
#include "tunnel/MYObsticleScript.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace autopilot;
using platform::GameObject;
using tunnel_testing::TunnelFixture;
using Dir = MYObsticleScript::PartDirection;
using Rot = MYObsticleScript::PartRotation;

namespace {

// A piece laid at z 0 puts its obstacle here; the stand-in ship at z 0 is within every part's
// trigger distance, so parts move from their first frame.
constexpr float kObstacleZ = 32.3f;
constexpr float kSpeeds[] = {300.0f, 1500.0f, 6000.0f};
constexpr float kSampleSeconds[] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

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

// A tunnel world with a Bullet physics world installed for the overlap queries. The physics
// world is not stepped (the stand-in ship's body would fall): queries take every collider
// where its transform is, which is all the check needs.
class PhysicsTunnelFixture : public TunnelFixture {
protected:
    void SetUp() override {
        TunnelFixture::SetUp();
        platform::PhysicsWorld::SetCurrent(&physics);
    }
    void TearDown() override {
        TunnelFixture::TearDown();
        platform::PhysicsWorld::SetCurrent(nullptr);
    }

    platform::BulletPhysicsWorld physics;
};

class FairnessTest : public PhysicsTunnelFixture,
                     public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        PhysicsTunnelFixture::SetUp();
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
        std::vector<float> planes;
        int framesRun = 0;
        for (float seconds : kSampleSeconds) {
            const int target = static_cast<int>(std::lround(seconds / kFrame));
            Frames(target - framesRun);
            framesRun = target;
            planes.clear();
            CollectDeadlyZ(obstacle, planes);
            // The way through moves little from one sample to the next, so the search
            // spreads out from the last free position found (first from the centre).
            if (!FindFreePosition(planes, lastFree, kShipRadius, lastFree, found)) {
                std::ostringstream line;
                line << GetParam() << (turned ? " turned" : " not turned") << ", "
                     << Describe(choice) << ", speed " << speed << ", " << seconds << " s";
                failures.push_back(line.str());
            }
        }
    }

    platform::SceneLoader assets{SKYREACH_ASSETS_DIR};
    const platform::Template* tmpl = nullptr;
    glm::vec2 lastFree{0.0f};
    std::vector<platform::Collider*> found;
};

TEST_P(FairnessTest, SomeShipPositionTouchesNothingDeadly) {
    FreshWorld(kSpeeds[0]);
    GameObject& probe = LayObstacle(false, {});
    const bool neverTurned = probe.CompareTag("T1O1");
    const std::vector<std::vector<PartChoice>> choices = AllChoices(probe);
    std::vector<float> planes;
    CollectDeadlyZ(probe, planes);
    ASSERT_FALSE(planes.empty()) << GetParam() << " has no deadly collider";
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

// Walls built in the test, each a slab 0.7 deep across the whole flight area at the
// obstacle's z, closed or with one square hole: the check finds the way through a hole the
// ship fits, and fails for a closed way or a hole too narrow, so that it can fail at all.
struct WallCase {
    const char* name;
    const char* tag;
    int layer;
    bool trigger;
    // 0: closed.
    float holeWidth;
    bool free;
};

void PrintTo(const WallCase& c, std::ostream* os) {
    *os << c.name;
}

// Off the centre and on the grid, so that the search has to spread out to find it.
const glm::vec2 kHole{3.5f, -2.5f};

class WallTest : public PhysicsTunnelFixture, public ::testing::WithParamInterface<WallCase> {
protected:
    // A deadly-looking slab from (x0, y0) to (x1, y1).
    void Slab(float x0, float y0, float x1, float y1) {
        const WallCase& c = GetParam();
        if (x1 <= x0 || y1 <= y0) {
            return;
        }
        GameObject* slab = world->CreateObject("Slab");
        slab->SetTag(c.tag);
        slab->SetLayer(c.layer);
        slab->transform().SetPosition({0.5f * (x0 + x1), 0.5f * (y0 + y1), kObstacleZ});
        auto* box = slab->AddComponent<platform::BoxCollider>();
        box->size = glm::vec3(x1 - x0, y1 - y0, 0.7f);
        box->isTrigger = c.trigger;
    }
};

TEST_P(WallTest, FindsAWayThroughOnlyWhereTheShipFits) {
    const WallCase& c = GetParam();
    constexpr float kEdge = kBound + 2.0f;
    if (c.holeWidth <= 0.0f) {
        Slab(-kEdge, -kEdge, kEdge, kEdge);
    } else {
        const float half = 0.5f * c.holeWidth;
        Slab(-kEdge, -kEdge, kHole.x - half, kEdge);
        Slab(kHole.x + half, -kEdge, kEdge, kEdge);
        Slab(kHole.x - half, -kEdge, kHole.x + half, kHole.y - half);
        Slab(kHole.x - half, kHole.y + half, kHole.x + half, kEdge);
    }
    glm::vec2 free(100.0f);
    std::vector<platform::Collider*> found;
    EXPECT_EQ(FindFreePosition({kObstacleZ}, glm::vec2(0.0f), kShipRadius, free, found), c.free);
    if (c.free && c.holeWidth > 0.0f) {
        // A hole 1.8 wide leaves the ship's centre 0.1 of room: only the hole's centre.
        EXPECT_EQ(free, kHole);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walls, WallTest,
    ::testing::Values(WallCase{"Closed", kDeadlyTag, kDeadlyLayer, false, 0.0f, false},
                      WallCase{"HoleTheShipFits", kDeadlyTag, kDeadlyLayer, false, 1.8f, true},
                      WallCase{"HoleTooNarrow", kDeadlyTag, kDeadlyLayer, false, 1.5f, false},
                      WallCase{"ClosedButNotTagged", "Untagged", kDeadlyLayer, false, 0.0f, true},
                      WallCase{"ClosedOnAnotherLayer", kDeadlyTag, 0, false, 0.0f, true},
                      WallCase{"ClosedTrigger", kDeadlyTag, kDeadlyLayer, true, 0.0f, true}),
    [](const ::testing::TestParamInfo<WallCase>& p) { return std::string(p.param.name); });

// The autopilot on the real Game scene: each fixed step it puts the ship on the free position
// nearest to it for the next obstacle ahead, as a finger on the joystick would; the test
// counts the seeded Survival runs that live through 50 pieces.
constexpr int kBotRuns = 10;
constexpr int kBotPieces = 50;
constexpr int kBotFrameCap = 20000;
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

// Pieces laid before the run ended, or kBotPieces when it lived through them all.
int BotRun(uint64_t seed) {
    Runtime runtime(HeadlessGameOptions(seed));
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
    controller->SurvivalMode();
    runtime.RunFrames(6 * 60); // the countdown
    const float firstPiece = controller->lastTunnelPosition;
    for (int frame = 0; frame < kBotFrameCap && !controller->gameOver; ++frame) {
        const int laid =
            static_cast<int>(std::lround((controller->lastTunnelPosition - firstPiece) / 65.0f));
        if (laid >= kBotPieces) {
            return kBotPieces;
        }
        HideRenderers(runtime.World());
        runtime.Frame(1.0f / 60.0f);
    }
    return static_cast<int>(std::lround((controller->lastTunnelPosition - firstPiece) / 65.0f));
}

TEST(AutopilotTest, SeededSurvivalRunsLiveThroughFiftyPieces) {
    const testing_support::AutopilotScope pilot;
    int survived = 0;
    std::string reached;
    for (int run = 0; run < kBotRuns; ++run) {
        const int pieces = BotRun(1000 + static_cast<uint64_t>(run));
        survived += pieces >= kBotPieces ? 1 : 0;
        reached += " " + std::to_string(pieces);
    }
    RecordProperty("survived", survived);
    std::printf("autopilot: %d of %d runs lived through %d pieces; pieces reached:%s\n", survived,
                kBotRuns, kBotPieces, reached.c_str());
    // Observed: all 10 (the seeds make the runs repeat exactly); a margin of two.
    EXPECT_GE(survived, kBotRuns - 2) << "pieces reached:" << reached;
}

// Minutes of each mode's run, up to its top speed, flown by the autopilot without one crash.
TEST(AutopilotTest, FliesMinutesOfEveryModeWithoutACrash) {
    const testing_support::AutopilotScope pilot;
    constexpr int kMinutes = 2;
    for (const int mode :
         {MYSpawnManager::kModeSurvival, MYSpawnManager::kModePro, MYSpawnManager::kModeMine}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        Runtime runtime(HeadlessGameOptions(31));
        std::string error;
        ASSERT_TRUE(runtime.Start(error)) << error;
        runtime.Settings().SetInt("unlockmine", 2);
        runtime.RunFrames(2);
        auto* controller = runtime.World().Find("GamePlay")->GetComponent<MYSpawnManager>();
        ASSERT_NE(controller, nullptr);
        controller->currGameMode = mode;
        if (mode == MYSpawnManager::kModeSurvival) {
            controller->SurvivalMode();
        } else if (mode == MYSpawnManager::kModePro) {
            controller->ProMode();
        } else {
            controller->MineMode();
        }
        runtime.RunFrames(6 * 60);
        auto* ship = runtime.World().FindAny("Player")->GetComponent<MYPlayerScript>();
        ASSERT_NE(ship, nullptr);
        const float startZ = ship->transform().Position().z;
        for (int frame = 0; frame < kMinutes * 60 * 60 && !controller->gameOver; ++frame) {
            HideRenderers(runtime.World());
            runtime.Frame(1.0f / 60.0f);
            ASSERT_TRUE(ship->IsCollisionOneTime)
                << "crashed at z " << ship->transform().Position().z << " after " << frame
                << " frames, into "
                << (ship->_collision.gameObject != nullptr ? ship->_collision.gameObject->Name()
                                                           : std::string("?"));
        }
        EXPECT_FALSE(controller->gameOver);
        // It did fly: hundreds of units a minute at the least.
        EXPECT_GT(ship->transform().Position().z - startZ, 1000.0f * kMinutes);
    }
}

} // namespace
