/*
 * Drives sliding and spinning parts, door groups, mines and tunnel colliders through whole frames
 * and checks where they end up. Each test creates its objects, sets their fields, advances time
 * with Frames and then reads transforms and fields back. Sixty frames make one second, so a rate
 * per second can be compared directly with the distance covered in Frames(60). Values drawn at
 * random exist only after the first frame, which is why several tests run one frame before they
 * read or overwrite fields. Random results are checked over many copies, with bounds wide enough
 * for ordinary scatter.
 */
#include "TunnelFixture.h"
#include "common/CaseName.h"

#include "platform/time/Time.h"
#include "tunnel/MYMine.h"
#include "tunnel/MYObsticleRandomDoor.h"
#include "tunnel/MYObsticleScript.h"
#include "tunnel/MYTunnelCollider.h"

#include <cmath>
#include <map>
#include <ostream>
#include <set>

using platform::GameObject;
using tunnel_testing::TunnelFixture;
using Dir = MYObsticleScript::PartDirection;
using Rot = MYObsticleScript::PartRotation;

namespace {

class MovingPartsTest : public TunnelFixture {
protected:
    // The ship stands at the origin, so a part's z is also its distance ahead of the ship. The
    // base SetUp has to run first because it prepares the fixture that the next calls use.
    void SetUp() override {
        TunnelFixture::SetUp();
        AddTemplate("Curtain", R"({"name": "Curtain"})");
        BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, 0});
    }

    // A part at `position` with the given slide and spin; it starts in the next frame.
    MYObsticleScript& Part(Dir direction, Rot rotation = Rot::NONE,
                           const glm::vec3& position = {0, 0, 10}) {
        // The default z of 10 lies inside the 35-unit trigger range, so such a part moves from its
        // first frame. Callers can still change fields through the returned reference before they
        // call Frames, and the part's start will see those values.
        GameObject* object = world->CreateObject("Part");
        object->transform().SetPosition(position);
        auto* part = object->AddComponent<MYObsticleScript>();
        part->curDirection = direction;
        part->curRotation = rotation;
        return *part;
    }
    static glm::vec3 At(const MYObsticleScript& part) { return part.transform().Position(); }
    static float ZAngle(const MYObsticleScript& part) { return part.transform().EulerAngles().z; }
};

// The expected rate is shipSpeed / (100 * slowSpeed): 300 with 1 gives 3, and 300 with 2 gives
// 1.5. The same number is read as units per second for the slide and degrees per second for the
// spin.
struct SpeedCase {
    float shipSpeed;
    float slowSpeed;
    float perSecond;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SpeedCase& c, std::ostream* out) {
    *out << "shipSpeed " << skyreach_test::Shown(c.shipSpeed) << ", "
         << "slowSpeed " << skyreach_test::Shown(c.slowSpeed) << ", "
         << "perSecond " << skyreach_test::Shown(c.perSecond);
}

class PartSpeedTest : public MovingPartsTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PartSpeedTest, SlideAndSpinFollowTheShipSpeed) {
    Ship().speed = GetParam().shipSpeed;
    MYObsticleScript& part = Part(Dir::RIGHT, Rot::RIGHT);
    part.slowSpeed = GetParam().slowSpeed;
    // One full second, so the distance and the angle covered equal the rates themselves. This also
    // needs the very first frame to move the part; losing it at rate 60 would leave x one unit
    // short, far outside the tolerance.
    Frames(60);
    EXPECT_FLOAT_EQ(part.directionSpeed, GetParam().perSecond);
    EXPECT_FLOAT_EQ(part.rotationSpeed, GetParam().perSecond);
    EXPECT_NEAR(At(part).x, GetParam().perSecond, 1e-3f);
    EXPECT_NEAR(ZAngle(part), std::fmod(GetParam().perSecond, 360.0f), 2e-2f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PartSpeedTest,
                         ::testing::Values(SpeedCase{300, 1, 3}, SpeedCase{6000, 1, 60},
                                           SpeedCase{300, 2, 1.5f}, SpeedCase{6000, 2, 30}));

// Freezing blocks the slide, the spin and the countdown, but the speeds are still computed. The
// expected 3 comes from the ship's speed as the fixture leaves it.
TEST_F(MovingPartsTest, FrozenPartStillTakesItsSpeedsButNeverMoves) {
    MYObsticleScript& part = Part(Dir::DOWN, Rot::LEFT);
    part.DisableMovement = true;
    part.PartDelay = 0.5f;
    Frames(30);
    EXPECT_FLOAT_EQ(part.directionSpeed, 3.0f);
    EXPECT_EQ(At(part), glm::vec3(0, 0, 10));
    EXPECT_FLOAT_EQ(part.PartDelay, 0.5f) << "a frozen part does not count down";
}

TEST_F(MovingPartsTest, DelayHoldsThePartAfterItsStart) {
    MYObsticleScript& part = Part(Dir::UP);
    part.PartDelay = 1.5f;
    // A delay of 1.5 seconds is 90 frames. Checking at 88 and again at 92 leaves two frames on
    // either side, so rounding in the summed frame times cannot flip the result.
    Frames(88);
    EXPECT_EQ(At(part).y, 0.0f);
    Frames(4);
    EXPECT_GT(At(part).y, 0.0f);

    // This part is created long after the world started, which shows that the delay runs from the
    // part's own start and not from the start of the world.
    MYObsticleScript& eager = Part(Dir::UP);
    Frames(1);
    EXPECT_GT(At(eager).y, 0.0f) << "delay 0: moves in its first frame within range";
}

// With the ship at z 0 the limit is inclusive: 35 moves and 35.1 waits. There is no limit behind
// the ship, so a part at -50 moves as well.
struct TriggerCase {
    float partZ;
    bool moves;
};

// googletest finds PrintTo through the namespace of its argument, so it has to stay in the same
// namespace as the case type.
void PrintTo(const TriggerCase& c, std::ostream* os) {
    *os << "part at z " << c.partZ << (c.moves ? " moves" : " waits");
}

class TriggerTest : public MovingPartsTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTest, PartMovesOnlyWithinItsTriggerDistanceAhead) {
    MYObsticleScript& part = Part(Dir::LEFT, Rot::NONE, {0, 0, GetParam().partZ});
    Frames(10);
    // A part sliding left gets a negative x as soon as it moves, so the sign alone tells moving
    // from waiting.
    EXPECT_EQ(At(part).x < 0.0f, GetParam().moves);
}

INSTANTIATE_TEST_SUITE_P(Distances, TriggerTest,
                         ::testing::Values(TriggerCase{35.0f, true}, TriggerCase{35.1f, false},
                                           TriggerCase{100.0f, false}, TriggerCase{-50.0f, true}));

// A stop applies to vertical slides with a nonzero stop height. Down from 0 with stop -2 arrives
// after about 40 of the 120 frames and then freezes at -2. Down from 1 with stop 0 runs the full
// two seconds: 1 - 2 * 3 = -5.
struct StopCase {
    Dir direction;
    float startY;
    float stopY;
    bool freezes;
    float yAfter; // after two seconds at 3 units per second
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << "direction " << static_cast<int>(c.direction) << " from y " << c.startY << " stop "
        << c.stopY;
}

class StopRuleTest : public MovingPartsTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRuleTest, VerticalSlideStopsExactlyAtItsHeight) {
    const StopCase& c = GetParam();
    MYObsticleScript& part = Part(c.direction, Rot::NONE, {0, c.startY, 10});
    // The x of 7 and z of 9 differ from the part's own 0 and 10 on purpose. If the stop copied the
    // whole vector instead of the height, the exact comparison below would fail.
    part.finalPosition = {7, c.stopY, 9}; // only y counts
    Frames(120);
    EXPECT_EQ(part.DisableMovement, c.freezes);
    if (c.freezes) {
        // Exact equality holds only if the part is set to the stop height. A slide in steps of 3 /
        // 60 would otherwise end slightly past it or off by rounding.
        EXPECT_EQ(At(part), glm::vec3(0, c.yAfter, 10)) << "put at exactly the stop height";
    } else {
        EXPECT_NEAR(At(part).y, c.yAfter, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Heights, StopRuleTest,
    ::testing::Values(StopCase{Dir::DOWN, 0, -2, true, -2}, StopCase{Dir::UP, 0, 2, true, 2},
                      StopCase{Dir::DOWN, 1, 0, false, -5}, // height 0 means no stop
                      StopCase{Dir::LEFT, 0, 5, false, 0}, StopCase{Dir::RIGHT, 0, -5, false, 0}));

// The allowed set is both the range and the required coverage: no draw may fall outside it, and
// every member has to turn up among the parts.
struct RandomCase {
    Dir direction;
    std::set<Dir> allowed;
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << "direction " << static_cast<int>(c.direction);
}

class RandomDirectionTest : public MovingPartsTest,
                            public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomDirectionTest, RandomDirectionIsDrawnOnceAndKept) {
    std::vector<MYObsticleScript*> parts;
    // Forty parts make a missing value very unlikely. With four even choices, the chance that some
    // direction is never drawn is about 4 * 0.75^40, or 4 in 100,000.
    for (int i = 0; i < 40; ++i) {
        parts.push_back(&Part(GetParam().direction, Rot::RANDOM_ROTATION));
    }
    Frames(1);
    std::set<Dir> drawn;
    // Remembers what each part drew, in the order of parts, so that the later frames can show a
    // part keeps its own values. Comparing the sets alone would miss two parts swapping
    // directions.
    std::vector<std::pair<Dir, Rot>> first;
    for (MYObsticleScript* part : parts) {
        EXPECT_EQ(GetParam().allowed.count(part->curDirection), 1u);
        EXPECT_TRUE(part->curRotation == Rot::LEFT || part->curRotation == Rot::RIGHT);
        drawn.insert(part->curDirection);
        first.emplace_back(part->curDirection, part->curRotation);
    }
    EXPECT_EQ(drawn, GetParam().allowed) << "every allowed value turns up";
    Frames(30);
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(std::make_pair(parts[i]->curDirection, parts[i]->curRotation), first[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RandomDirectionTest,
    ::testing::Values(RandomCase{Dir::RANDOM, {Dir::LEFT, Dir::RIGHT, Dir::UP, Dir::DOWN}},
                      RandomCase{Dir::RANDOM_VERTICAL, {Dir::UP, Dir::DOWN}},
                      RandomCase{Dir::RANDOM_HORIZONTAL, {Dir::LEFT, Dir::RIGHT}}));

// At z 100 the part is out of range, so its fields must still hold the random markers. The draw
// belongs to the first frame that moves the part, not to its start.
TEST_F(MovingPartsTest, RandomDrawWaitsForTheFirstMovingFrame) {
    MYObsticleScript& part = Part(Dir::RANDOM, Rot::RANDOM_ROTATION, {0, 0, 100});
    Frames(10);
    EXPECT_EQ(part.curDirection, Dir::RANDOM);
    EXPECT_EQ(part.curRotation, Rot::RANDOM_ROTATION);
}

// The table is a quarter turn counterclockwise seen with x to the right and y up: left (-1, 0)
// becomes down (0, -1), and right (1, 0) becomes up (0, 1). NONE stays NONE.
struct TurnCase {
    Dir before;
    Dir after;
    glm::vec3 motion; // sign of the slide after one second
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const TurnCase& c, std::ostream* out) {
    *out << "before " << skyreach_test::Shown(c.before) << ", "
         << "after " << skyreach_test::Shown(c.after) << ", "
         << "motion " << skyreach_test::Shown(c.motion);
}

class QuarterTurnTest : public MovingPartsTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(QuarterTurnTest, TurnedObstacleTurnsTheSlideOnce) {
    MYObsticleScript& part = Part(GetParam().before);
    part.rotatedObject = true;
    Frames(60);
    EXPECT_EQ(part.curDirection, GetParam().after);
    // Clearing the mark is what makes the turn happen once. If it stayed set and the turn repeated
    // every frame, 60 turns would bring the part back to its old direction, and the slide would
    // cancel itself out.
    EXPECT_FALSE(part.rotatedObject) << "consumed at the first moving frame";
    const glm::vec3 moved = At(part) - glm::vec3(0, 0, 10);
    EXPECT_NEAR(moved.x, 3.0f * GetParam().motion.x, 1e-3f);
    EXPECT_NEAR(moved.y, 3.0f * GetParam().motion.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Directions, QuarterTurnTest,
                         ::testing::Values(TurnCase{Dir::LEFT, Dir::DOWN, {0, -1, 0}},
                                           TurnCase{Dir::RIGHT, Dir::UP, {0, 1, 0}},
                                           TurnCase{Dir::UP, Dir::LEFT, {-1, 0, 0}},
                                           TurnCase{Dir::DOWN, Dir::RIGHT, {1, 0, 0}},
                                           TurnCase{Dir::NONE, Dir::NONE, {0, 0, 0}}));

// Fixes the order of two steps in the first moving frame: the random direction is drawn first and
// turned second. UP then becomes LEFT and DOWN becomes RIGHT. Turning before drawing would leave a
// vertical direction.
TEST_F(MovingPartsTest, RandomVerticalOnATurnedObstacleEndsHorizontal) {
    std::set<Dir> seen;
    for (int i = 0; i < 20; ++i) {
        MYObsticleScript& part = Part(Dir::RANDOM_VERTICAL);
        part.rotatedObject = true;
        Frames(1);
        EXPECT_TRUE(part.curDirection == Dir::LEFT || part.curDirection == Dir::RIGHT);
        seen.insert(part.curDirection);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(MovingPartsTest, NothingMovesOrCountsDownAtTimeScaleZero) {
    MYObsticleScript& waiting = Part(Dir::UP);
    waiting.PartDelay = 0.5f;
    MYObsticleScript& moving = Part(Dir::RIGHT, Rot::RIGHT);
    GameObject* mineObject = world->CreateObject("Mine");
    auto* mine = mineObject->AddComponent<MYMine>();
    Frames(1);
    // Written after the first frame, because that frame draws the mine's spins and would overwrite
    // them. A drawn spin of zero on all axes would also keep the mine still at any time scale and
    // prove nothing.
    mine->rdirx = mine->rdiry = mine->rdirz = 50;
    const glm::vec3 movingAt = At(moving);
    const float angle = ZAngle(moving);
    const float delay = waiting.PartDelay;
    const glm::quat mineTurn = mineObject->transform().Rotation();

    platform::Time::setTimeScale(0.0f);
    Frames(60);
    // The time scale is global state, so it is put back before the checks and does not leak into
    // later tests.
    platform::Time::setTimeScale(1.0f);
    EXPECT_EQ(At(moving), movingAt);
    EXPECT_EQ(ZAngle(moving), angle);
    EXPECT_EQ(waiting.PartDelay, delay);
    EXPECT_EQ(mineObject->transform().Rotation(), mineTurn);
}

TEST_F(MovingPartsTest, SpinLeftLowersTheZAngleKeepingXAndY) {
    MYObsticleScript& part = Part(Dir::NONE, Rot::LEFT);
    part.transform().SetEulerAngles({10, 20, 0});
    Frames(60);
    const glm::vec3 angles = part.transform().EulerAngles();
    EXPECT_NEAR(angles.x, 10.0f, 1e-2f);
    EXPECT_NEAR(angles.y, 20.0f, 1e-2f);
    // Minus 3 degrees reads back as 357, since the angle is reported in the range from 0 to 360.
    // The starting x and y angles are nonzero so that a spin disturbing them would show.
    EXPECT_NEAR(angles.z, 357.0f, 2e-2f);
}

// Door groups.

class DoorTest : public TunnelFixture {
protected:
    void SetUp() override {
        TunnelFixture::SetUp();
        AddTemplate("Curtain", R"({"name": "Curtain"})");
        // The last door's template says frozen; a draw of it overrides that.
        AddTemplate("Doors", R"({"name": "Doors", "components": [{"type": "MYObsticleRandomDoor"}],
          "children": [
            {"name": "D0", "components": [{"type": "MYObsticleScript"}]},
            {"name": "D1", "components": [{"type": "MYObsticleScript"}]},
            {"name": "D2", "components": [{"type": "MYObsticleScript"}]},
            {"name": "D3", "components": [{"type": "MYObsticleScript",
                                           "fields": {"DisableMovement": true}}]}]})");
        AddTemplate("OneDoor", R"({"name": "OneDoor",
          "components": [{"type": "MYObsticleRandomDoor"}],
          "children": [{"name": "D0", "components": [{"type": "MYObsticleScript",
                                                      "fields": {"DisableMovement": true}}]}]})");
        // The ship is 500 units behind the door groups at z 0, far out of trigger range, so the
        // doors keep their places and the tests look only at the frozen flag.
        BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, -500});
    }
};

TEST_F(DoorTest, ExactlyOneDoorOfFourMovesAndEachIsChosenAboutAQuarter) {
    constexpr int kCopies = 400;
    std::vector<GameObject*> groups;
    for (int i = 0; i < kCopies; ++i) {
        groups.push_back(Place("Doors", 0.0f));
    }
    Frames(1);
    std::map<int, int> chosen;
    for (GameObject* group : groups) {
        int moving = -1;
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            auto* part =
                group->transform().GetChild(i)->gameObject().GetComponent<MYObsticleScript>();
            if (!part->DisableMovement) {
                moving = i;
                ++count;
            }
        }
        // Checked per group before counting, because with no free door the index would still be -1
        // and would go into the tally as a fifth door.
        ASSERT_EQ(count, 1);
        ++chosen[moving];
    }
    ASSERT_EQ(chosen.size(), 4u);
    for (const auto& [door, times] : chosen) {
        // The mean is 100 per door and the bounds are 70 and 130, about three and a half standard
        // deviations away. Child 3 can be counted only if the draw clears the flag set by its
        // template.
        EXPECT_GT(times, kCopies / 4 * 7 / 10) << "door " << door;
        EXPECT_LT(times, kCopies / 4 * 13 / 10) << "door " << door;
    }
}

// The only door is frozen in its template, so it can move only because the draw clears the flag. A
// draw over one door has a single outcome, so every copy must agree.
TEST_F(DoorTest, SingleDoorAlwaysMoves) {
    std::vector<GameObject*> groups;
    for (int i = 0; i < 20; ++i) {
        groups.push_back(Place("OneDoor", 0.0f));
    }
    Frames(1);
    for (GameObject* group : groups) {
        EXPECT_FALSE(group->transform()
                         .GetChild(0)
                         ->gameObject()
                         .GetComponent<MYObsticleScript>()
                         ->DisableMovement);
    }
}

// Mines and tunnel colliders.

TEST_F(MovingPartsTest, MineSpinsAreZeroOrFiftyPerAxis) {
    std::vector<MYMine*> mines;
    for (int i = 0; i < 200; ++i) {
        mines.push_back(world->CreateObject("Mine")->AddComponent<MYMine>());
    }
    Frames(1);
    std::set<std::tuple<int, int, int>> combinations;
    int still = 0;
    for (MYMine* mine : mines) {
        for (int spin : {mine->rdirx, mine->rdiry, mine->rdirz}) {
            EXPECT_TRUE(spin == 0 || spin == 50) << spin;
        }
        combinations.emplace(mine->rdirx, mine->rdiry, mine->rdirz);
        // Adds one when all three spins are zero. With an even choice per axis that is one mine in
        // eight, about 25 of 200, and the bounds below are 12 and 50.
        still += mine->rdirx == 0 && mine->rdiry == 0 && mine->rdirz == 0 ? 1 : 0;
    }
    EXPECT_EQ(combinations.size(), 8u);
    EXPECT_GT(still, 200 / 16);
    EXPECT_LT(still, 200 / 4);
}

TEST_F(MovingPartsTest, MineTumblesAboutItsOwnAxes) {
    GameObject* object = world->CreateObject("Mine");
    object->transform().SetEulerAngles({0, 90, 0});
    auto* mine = object->AddComponent<MYMine>();
    Frames(1);
    // Resets the pose after the first frame, which may already have turned the mine by its
    // randomly drawn spins. The spins are then fixed so that the next second gives a known
    // rotation.
    object->transform().SetEulerAngles({0, 90, 0});
    mine->rdirx = 50;
    mine->rdiry = 0;
    mine->rdirz = 0;
    Frames(60);
    // 50 degrees about its own x, which the 90-degree yaw has turned onto world -z.
    const glm::quat expected =
        platform::EulerToQuat({0, 90, 0}) * glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0));
    // A quaternion and its negative are the same rotation, hence the absolute value. The threshold
    // allows about half a degree of error. Turning about the world x axis instead would give a
    // clearly different pose, because of the 90-degree yaw.
    EXPECT_GT(std::abs(glm::dot(object->transform().Rotation(), expected)), 0.99999f);
}

TEST_F(MovingPartsTest, TunnelColliderFollowsItsTargetAlongZOnly) {
    GameObject* target = world->CreateObject("Target");
    target->transform().SetPosition({9, 9, 40});
    GameObject* follower = world->CreateObject("Follower");
    follower->transform().SetPosition({1, 2, 3});
    follower->AddComponent<MYTunnelCollider>()->target = target;
    GameObject* alone = world->CreateObject("Alone");
    alone->transform().SetPosition({4, 5, 6});
    alone->AddComponent<MYTunnelCollider>();
    Frames(1);
    // A second position shows that the collider keeps following and does not just copy z once. One
    // frame is enough to arrive exactly, so there is no smoothing, and a collider without a target
    // stays where it is.
    target->transform().SetPosition({9, 9, 75});
    Frames(1);
    EXPECT_EQ(follower->transform().Position(), glm::vec3(1, 2, 75));
    EXPECT_EQ(alone->transform().Position(), glm::vec3(4, 5, 6));
}

} // namespace
