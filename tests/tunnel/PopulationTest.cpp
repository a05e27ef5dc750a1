/*
 * Checks what a tunnel piece is filled with in its first frame, how its curtain fades and when it
 * is removed. Tests build a world in one game mode, place pieces by z and run a frame, after which
 * the curtain, obstacle or mines are found as children of the piece. The ship usually waits at z
 * -500, which keeps it clear of the fade and removal distances. The fade and removal tests place
 * it close to those limits instead.
 */
#include "TunnelFixture.h"
#include "common/CaseName.h"

#include "platform/render/MeshRenderer.h"
#include "tunnel/MYMine.h"
#include "tunnel/MYObsticleScript.h"
#include "tunnel/MYTunnel.h"

#include <cmath>
#include <set>

using platform::GameObject;
using tunnel_testing::TunnelFixture;

namespace {

// The obstacle of a filled piece: its only child that is not the curtain.
GameObject* ObstacleOf(GameObject& piece) {
    // Searches by name so that callers do not depend on the order in which curtain and obstacle
    // were attached. Returns null if the piece holds nothing but a curtain, so most callers assert
    // on the result before using it.
    for (platform::Transform* child : piece.transform().Children()) {
        if (child->gameObject().Name() != "Curtain") {
            return &child->gameObject();
        }
    }
    return nullptr;
}

bool Turned(const GameObject& obstacle) {
    const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // The absolute value accepts both signs of a quaternion, and the threshold allows about 1.6
    // degrees. A quarter turn the other way gives a product of 0, so it counts as neither turned
    // nor unturned.
    return std::abs(glm::dot(obstacle.transform().Rotation(), quarter)) > 0.9999f;
}

bool Unturned(const GameObject& obstacle) {
    return std::abs(glm::dot(obstacle.transform().Rotation(), glm::quat(1, 0, 0, 0))) > 0.9999f;
}

// rotatedObject of the two moving parts (children "1" and "Obsticle Colliders" have none).
std::vector<bool> PartMarks(const GameObject& obstacle) {
    std::vector<bool> marks;
    for (platform::Transform* child : obstacle.transform().Children()) {
        if (auto* part = child->gameObject().GetComponent<MYObsticleScript>()) {
            marks.push_back(part->rotatedObject);
        }
    }
    return marks;
}

class PopulationTest : public TunnelFixture {
protected:
    void SetUp() override {
        TunnelFixture::SetUp();
        AddStandardContent();
    }
};

TEST_F(PopulationTest, SurvivalPieceGetsCurtainAndObstacleAtTheirOffsets) {
    BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, -500});
    GameObject* piece = Place("Piece", 65.0f);
    Frames(1);
    auto* tunnel = piece->GetComponent<MYTunnel>();
    EXPECT_EQ(tunnel->player.Get(), &ShipObject());
    EXPECT_EQ(tunnel->gamePlay.Get(), world->FindAny("GamePlay"));

    GameObject* curtain = tunnel->blackShadeObject.Get();
    ASSERT_NE(curtain, nullptr);
    EXPECT_EQ(curtain->transform().Parent(), &piece->transform());
    // The curtain hangs 32 units past the piece's z (65 + 32 = 97), while the obstacle sits at
    // 32.3.
    EXPECT_EQ(curtain->transform().Position(), glm::vec3(0.0f, 0.0f, 97.0f));

    GameObject* obstacle = ObstacleOf(*piece);
    ASSERT_NE(obstacle, nullptr);
    // The name prefix is the theme number plus one, so theme 0 uses Ob1_ and theme 2 uses Ob3_.
    EXPECT_EQ(obstacle->Name().substr(0, 4), "Ob1_") << "theme 0 obstacles";
    const glm::vec3 at = obstacle->transform().Position();
    EXPECT_FLOAT_EQ(at.x, 1.0f) << "the template's own x";
    EXPECT_FLOAT_EQ(at.y, 2.0f) << "the template's own y";
    EXPECT_FLOAT_EQ(at.z, 65.0f + 32.3f);
    EXPECT_EQ(piece->transform().ChildCount(), 2);
}

TEST_F(PopulationTest, RaisedPieceLiftsItsCurtainButNotItsObstacle) {
    BuildWorld(MYSpawnManager::kModePro, {0, 0, -500});
    GameObject* piece = Place("RaisedPiece", 130.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(piece->transform().Position().y, 5.0f);
    EXPECT_FLOAT_EQ(piece->GetComponent<MYTunnel>()->blackShadeObject->transform().Position().y,
                    5.0f);
    GameObject* obstacle = ObstacleOf(*piece);
    ASSERT_NE(obstacle, nullptr);
    // The obstacle keeps the height from its template, 2 and not 2 + 5, although it is a child of
    // the raised piece. Attaching it must therefore not add the parent's height.
    EXPECT_FLOAT_EQ(obstacle->transform().Position().y, 2.0f);
    EXPECT_EQ(obstacle->transform().Parent(), &piece->transform());
}

TEST_F(PopulationTest, ObstaclesTurnAboutTwoInThreeAndMarkTheirParts) {
    BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, -500});
    constexpr int kPieces = 300;
    std::vector<GameObject*> pieces;
    for (int i = 1; i <= kPieces; ++i) {
        pieces.push_back(Place("Piece", 65.0f * static_cast<float>(i)));
    }
    Frames(1);
    int turned = 0;
    for (GameObject* piece : pieces) {
        GameObject* obstacle = ObstacleOf(*piece);
        ASSERT_NE(obstacle, nullptr);
        const bool isTurned = Turned(*obstacle);
        ASSERT_TRUE(isTurned || Unturned(*obstacle)) << "no rotation or a quarter turn about z";
        // The vector has to match in length too, so this also proves that both moving parts were
        // found. The mark must agree with the obstacle's real rotation, since the parts rely on it
        // to turn their slide direction.
        EXPECT_EQ(PartMarks(*obstacle), std::vector<bool>(2, isTurned));
        turned += isTurned ? 1 : 0;
    }
    // Two in three of 300 is 200. The bounds of 165 and 234 are more than four standard deviations
    // away, so a fair draw practically never leaves them.
    EXPECT_GT(turned, kPieces * 55 / 100);
    EXPECT_LT(turned, kPieces * 78 / 100);
}

class NeverTurnedTest : public TunnelFixture {
protected:
    void SetUp() override {
        TunnelFixture::SetUp();
        AddStandardContent(/*obstaclesNeverTurned=*/true);
    }
};

TEST_F(NeverTurnedTest, ObstacleTaggedT1O1IsNeverTurned) {
    BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, -500});
    std::vector<GameObject*> pieces;
    // With the usual two-in-three chance of a turn, 60 unturned obstacles in a row could not
    // happen by luck, so the tag must be what prevents it.
    for (int i = 1; i <= 60; ++i) {
        pieces.push_back(Place("Piece", 65.0f * static_cast<float>(i)));
    }
    Frames(1);
    for (GameObject* piece : pieces) {
        GameObject* obstacle = ObstacleOf(*piece);
        ASSERT_NE(obstacle, nullptr);
        EXPECT_TRUE(Unturned(*obstacle));
        EXPECT_EQ(PartMarks(*obstacle), std::vector<bool>(2, false));
    }
}

TEST_F(PopulationTest, ThemeTwoReservesItsLastObstacleForTheFirstPiece) {
    BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, -500});
    // Set before the first frame, because that is when a piece takes over the ship's theme and
    // picks its obstacle.
    Ship().currTheme = 2;
    GameObject* first = Place("Piece", 0.0f);
    std::vector<GameObject*> later;
    for (int i = 1; i <= 100; ++i) {
        later.push_back(Place("Piece", 65.0f * static_cast<float>(i)));
    }
    Frames(1);
    EXPECT_EQ(first->GetComponent<MYTunnel>()->currTheme, 2);
    EXPECT_EQ(ObstacleOf(*first)->Name(), "Ob3_5");
    std::set<std::string> seen;
    for (GameObject* piece : later) {
        seen.insert(ObstacleOf(*piece)->Name());
    }
    // Equality checks both directions: the reserved Ob3_5 never appears in a later piece, and the
    // other five are all in use. A hundred draws make it practically impossible to miss one by
    // chance.
    EXPECT_EQ(seen, (std::set<std::string>{"Ob3_0", "Ob3_1", "Ob3_2", "Ob3_3", "Ob3_4"}));
}

TEST_F(PopulationTest, UnknownThemeLeavesOnlyTheCurtain) {
    BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, -500});
    Ship().currTheme = 3;
    GameObject* piece = Place("Piece", 65.0f);
    Frames(1);
    ASSERT_EQ(piece->transform().ChildCount(), 1);
    EXPECT_EQ(piece->transform().GetChild(0)->gameObject().Name(), "Curtain");
}

// The piece at z 0 stays empty to give the ship a clear start. What counts is the position and not
// the order of placing: the next test places a single piece at 65, and it gets its mines.
TEST_F(PopulationTest, MineModeLaysSevenMinesExceptInTheFirstPiece) {
    const glm::vec3 shipAt(0.5f, 0.25f, -500.0f); // off the integer grid, to tell line mines
    BuildWorld(MYSpawnManager::kModeMine, shipAt);
    GameObject* first = Place("Piece", 0.0f);
    std::vector<GameObject*> pieces;
    for (int i = 1; i <= 60; ++i) {
        pieces.push_back(Place("Piece", 65.0f * static_cast<float>(i)));
    }
    Frames(1);
    EXPECT_EQ(first->transform().ChildCount(), 0);
    EXPECT_FALSE(first->GetComponent<MYTunnel>()->blackShadeObject) << "no curtain in Mine mode";

    int onLine = 0;
    int mines = 0;
    std::set<int> coordinates;
    for (GameObject* piece : pieces) {
        const float pieceZ = piece->transform().Position().z;
        // Seven mines and nothing else, so the child index is also the index in the row. Their z
        // runs from 30 before the piece's centre to 30 after it in steps of 10.
        ASSERT_EQ(piece->transform().ChildCount(), 7);
        for (int i = 0; i < 7; ++i) {
            GameObject& mine = piece->transform().GetChild(i)->gameObject();
            ASSERT_NE(mine.GetComponent<MYMine>(), nullptr);
            const glm::vec3 at = mine.transform().Position();
            EXPECT_FLOAT_EQ(at.z, pieceZ - 30.0f + 10.0f * static_cast<float>(i));
            ++mines;
            // Exact comparison works because 0.5 and 0.25 have exact float values and the
            // scattered mines sit on whole numbers, so the two kinds cannot be confused.
            if (at.x == shipAt.x && at.y == shipAt.y) {
                ++onLine;
                continue;
            }
            for (float c : {at.x, at.y}) {
                EXPECT_EQ(c, std::round(c));
                EXPECT_GE(c, -6.0f);
                EXPECT_LE(c, 5.0f) << "never 6";
                coordinates.insert(static_cast<int>(c));
            }
        }
    }
    EXPECT_EQ(coordinates.size(), 12u) << "every value from -6 to 5 appears";
    // Of 420 mines about 84 should be on the ship's line; the bounds are 42 and 126.
    EXPECT_GT(onLine, mines / 10) << "about one in five on the ship's line";
    EXPECT_LT(onLine, mines * 3 / 10);
}

TEST_F(PopulationTest, MineModeSecondPieceMinesSitAtTheListedZ) {
    BuildWorld(MYSpawnManager::kModeMine, {0, 0, -500});
    GameObject* raised = Place("RaisedPiece", 65.0f);
    Frames(1);
    ASSERT_EQ(raised->transform().ChildCount(), 7);
    for (int i = 0; i < 7; ++i) {
        // The row starts at 65 - 30 = 35 and ends at 95. Raising the piece does not shift the
        // mines along z.
        EXPECT_FLOAT_EQ(raised->transform().GetChild(i)->Position().z, 35.0f + 10.0f * i);
    }
    EXPECT_FLOAT_EQ(raised->transform().Position().y, 5.0f) << "the mines rise with the piece";
}

// The drop per second is speed / 1000, so 300 gives 0.3. At 6000 it is 6, more than a full alpha,
// which shows that the value runs on below zero and is not clamped.
struct FadeCase {
    float speed;
    float alphaPerSecond;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FadeCase& c, std::ostream* out) {
    *out << "speed " << skyreach_test::Shown(c.speed) << ", "
         << "alphaPerSecond " << skyreach_test::Shown(c.alphaPerSecond);
}

class CurtainFadeTest : public PopulationTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(CurtainFadeTest, AlphaFallsBySpeedOverThousandPerSecondWithinNinetyUnits) {
    BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, 10}); // curtain at 97: 87 ahead
    GameObject* piece = Place("Piece", 65.0f);
    Frames(1);
    // Fetched after the first frame, since the curtain does not exist before it. The starting
    // alpha is read below for the same reason, so any fade in that first frame is left out of the
    // measurement.
    auto* renderer =
        piece->GetComponent<MYTunnel>()->blackShadeObject->GetComponent<platform::MeshRenderer>();
    Ship().speed = GetParam().speed;
    const float before = renderer->material().color.w;
    Frames(60);
    EXPECT_NEAR(before - renderer->material().color.w, GetParam().alphaPerSecond, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, CurtainFadeTest,
                         ::testing::Values(FadeCase{300.0f, 0.3f}, FadeCase{6000.0f, 6.0f}));

// The fade range excludes its limit: at 97 - 7 = 90 the curtain keeps full alpha, while at 87 it
// fades.
TEST_F(PopulationTest, CurtainStaysWhileTheShipIsNinetyOrMoreAway) {
    BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, 7}); // curtain at 97: exactly 90 ahead
    GameObject* piece = Place("Piece", 65.0f);
    Frames(30);
    auto* renderer =
        piece->GetComponent<MYTunnel>()->blackShadeObject->GetComponent<platform::MeshRenderer>();
    EXPECT_FLOAT_EQ(renderer->material().color.w, 1.0f);
}

TEST_F(PopulationTest, PieceGoesOnlyOnceMoreThanThirtyFiveBehind) {
    BuildWorld(MYSpawnManager::kModeSurvival, {0, 0, 100});
    // Held through Ref and not a raw pointer, because the piece is destroyed during the test and
    // Ref then tests false. The curtain and obstacle are held the same way below.
    platform::Ref<GameObject> piece = Place("Piece", 65.0f); // exactly 35 behind
    Frames(1);
    platform::Ref<GameObject> curtain = piece->GetComponent<MYTunnel>()->blackShadeObject;
    platform::Ref<GameObject> obstacle = ObstacleOf(*piece);
    Frames(5);
    EXPECT_TRUE(piece);
    EXPECT_FALSE(Ship().spawn);

    // The piece is now 35.01 behind, just past the limit. The same frame must both remove it and
    // raise the ship's spawn flag, which was still false at exactly 35.
    ShipObject().transform().SetPosition({0, 0, 100.01f});
    Frames(1);
    EXPECT_TRUE(Ship().spawn);
    EXPECT_FALSE(piece);
    EXPECT_FALSE(curtain) << "everything attached goes with the piece";
    EXPECT_FALSE(obstacle);
}

} // namespace
