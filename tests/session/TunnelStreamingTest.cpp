// The tunnel streaming of the session controller: laying pieces along z, the three-piece
// window, themes, template repeats, power-up drops and the rebuild at run start. The pieces
// are small templates carrying MYTunnel; the ship's own steps are switched off and the tests
// place it by hand.

#include "app/Runtime.h"
#include "common/AllocationCounter.h"
#include "common/CaseName.h"
#include "common/GameEnvironment.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/input/Input.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/settings/Settings.h"
#include "platform/settings/memory/MemorySettings.h"
#include "session/MYSpawnManager.h"
#include "ship/MYPlayerScript.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using platform::GameObject;

namespace {

// The frames the tests run are 1/60 s of game time each.
constexpr float kFrame = 1.0f / 60.0f;
// A constant seed makes the template picks and power-up draws repeat from run to run, so the
// counts and averages checked below do not vary by chance.
constexpr uint64_t kSeed = 424242;

// Each name serves as template name, as controller field name and, by position, as the partner of
// an entry in GetTunnelTest's field list, so the order matters. The prefixes t1, t2 and t3 belong
// to themes 0, 1 and 2.
const std::array<const char*, 14> kPieceNames = {"t1t0", "t1t1", "t1t2", "t1t3", "t2t0",
                                                 "t2t1", "t2t2", "t3t0", "t3t1", "t3t2",
                                                 "t3t3", "t3t4", "t3t5", "t3t6"};

// Every obstacle and mine field of a piece names the one small obstacle "Block".
std::string PieceFields() {
    // Builds the JSON object text by hand. Every obstacle entry ends in a comma, which is valid
    // only because the mine entries always follow and close the object.
    std::string fields = "{";
    // Obstacle fields per theme, indexed from zero while the field names count themes from one:
    // index 1 with count 5 gives t2ob0 to t2ob4. That makes 17 obstacle fields in all.
    const int counts[] = {6, 5, 6};
    for (int theme = 0; theme < 3; ++theme) {
        for (int i = 0; i < counts[theme]; ++i) {
            fields +=
                "\"t" + std::to_string(theme + 1) + "ob" + std::to_string(i) + "\": \"Block\", ";
        }
    }
    return fields + R"("mine0": "Block", "mine1": "Block", "mine2": "Block"})";
}

// Builds a small streaming world from text and lets tests drive it by hand. SetUp registers the
// templates, loads a scene with the controller and a disabled ship, and runs one frame. A test
// then calls StartRun, which lays three pieces at once, and either moves the ship past a piece
// with ShipTo or requests a laying with LayOne. Frames must run before the controller answers such
// a request, and the results are read back from its tunnelList.
class TunnelStreamingTest : public ::testing::Test {
protected:
    // The order counts: the environment comes first, then the templates, and only then the scene
    // that refers to them by name.
    void SetUp() override {
        environment.emplace(kSeed);

        Add("Curtain", R"({"name": "Curtain", "components": [{"type": "MeshRenderer",
            "fields": {"transparent": true}}]})");
        // The script sits on a child with a direction and a rotation set, so laid pieces contain
        // moving parts for the allocation test to cover.
        Add("Block", R"({"name": "Block", "children": [{"name": "Door", "components": [
            {"type": "MYObsticleScript", "fields": {"curDirection": "RIGHT",
                                                    "curRotation": "LEFT"}}]}]})");
        // The 45 degree turn makes a lost rotation visible: compared with no rotation at all the
        // quaternion dot product is cos(22.5°), about 0.92, well below the 0.9999 that Fly
        // demands.
        Add("Power", R"({"name": "Power", "rotation": [0, 45, 0]})");
        std::string controllerFields;
        // Height 0.5 and depth 7 are chosen to be recognisable: 0.5 must survive the laying, while
        // 7 is no multiple of 65 and would show up in LiveZ if it were kept.
        for (const char* name : kPieceNames) {
            // Own x and y of the template are kept when laid; its z is replaced.
            Add(name, std::string(R"({"name": ")") + name +
                          R"(", "position": [0, 0.5, 7], "components": [{"type": "MYTunnel",
                "fields": )" +
                          PieceFields() + "}]}");
            // Maps each controller field to the template of the same name. The trailing comma
            // means the caller has to append at least one more field.
            controllerFields += std::string("\"") + name + "\": \"" + name + "\", ";
        }
        world = std::make_unique<platform::World>();
        std::string error;
        ASSERT_TRUE(loader.BuildSceneText(
            *world,
            Scene(controllerFields + R"("power2": "Power", "blackShadePrefabRef": "Curtain")"),
            "streaming scene", error))
            << error;
        Frames(1); // the controller starts (and switches the ship off)
    }

    // The streaming scene with the given fields of the controller.
    static std::string Scene(const std::string& controllerFields) {
        // The ship component is disabled but still present, because the controller and the tests
        // exchange spawn and currTheme through it.
        return R"({"objects": [
          {"name": "GamePlay", "components": [{"type": "MYSpawnManager", "fields": {)" +
               controllerFields + R"(}}]},
          {"name": "Player", "components": [{"type": "Rigidbody"},
            {"type": "MYPlayerScript", "enabled": false, "fields": {
              "currentController": "KEYBOARD", "spawnManager": "GamePlay"}}]}]})";
    }

    void TearDown() override {
        // The world goes before the environment it was built in, the reverse of SetUp.
        world.reset();
        environment.reset();
    }

    void Add(const std::string& name, const std::string& json) {
        std::string error;
        // A failed ASSERT leaves only this helper, so the calling test continues with the failure
        // recorded.
        ASSERT_TRUE(loader.AddTemplate(name, json, error)) << error;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Frame(kFrame);
        }
    }
    // Starts a Survival run: the rebuild lays the first three pieces.
    void StartRun() {
        // The mode is set before Restart, which lays the pieces before it returns; no frame is
        // needed to see them in tunnelList. Calling this again in the same world rebuilds the
        // track.
        Controller().currGameMode = MYSpawnManager::kModeSurvival;
        Controller().Restart();
    }
    void ShipTo(float z) { ShipObject().transform().SetPosition({0.0f, 0.0f, z}); }
    // A piece is due: what a piece behind the ship does, then one frame.
    void LayOne() {
        // Sets the request directly without removing a piece, so while the ship stays put the
        // number of live pieces grows by one per call. The controller clears the flag when it
        // lays.
        Ship().spawn = true;
        Frames(1);
    }

    MYSpawnManager& Controller() const {
        // Looked up on every call instead of being stored, since two tests replace the world after
        // SetUp. An object or component that is not found would be a null dereference here.
        return *world->FindAny("GamePlay")->GetComponent<MYSpawnManager>();
    }
    GameObject& ShipObject() const { return *world->FindAny("Player"); }
    MYPlayerScript& Ship() const { return *ShipObject().GetComponent<MYPlayerScript>(); }

    // z of every live piece of the run, in laying order.
    std::vector<float> LiveZ() const {
        std::vector<float> z;
        for (const auto& piece : Controller().tunnelList) {
            // A destroyed piece leaves an empty reference behind in tunnelList. The list size
            // therefore counts pieces laid in this run, and only the non-empty entries are still
            // in the world.
            if (piece) {
                z.push_back(piece->transform().Position().z);
            }
        }
        return z;
    }
    int LiveCount() const {
        int count = 0;
        for (const auto& piece : Controller().tunnelList) {
            count += piece ? 1 : 0;
        }
        return count;
    }
    std::vector<GameObject*> PowerUps() const {
        std::vector<GameObject*> found;
        for (const auto& object : world->Objects()) {
            // Objects already marked as destroyed are skipped. The result follows the world's
            // object order, and Fly relies on the newest one being last.
            if (!object->IsDestroyed() && object->Name() == "Power") {
                found.push_back(object.get());
            }
        }
        return found;
    }

    std::optional<testing_support::GameEnvironment> environment;
    // The constructor argument plays no part here: templates arrive through AddTemplate and scenes
    // through BuildSceneText.
    platform::SceneLoader loader{"unused"};
    std::unique_ptr<platform::World> world;
};

TEST_F(TunnelStreamingTest, RunStartLaysThreeAndTheShipPullsTheNextOnes) {
    StartRun();
    EXPECT_EQ(LiveZ(), (std::vector<float>{0, 65, 130}));
    // This is where the next piece will go, not where the last one lies: three pieces 65 apart
    // from 0 leave it at 195.
    EXPECT_FLOAT_EQ(Controller().lastTunnelPosition, 195.0f);
    const GameObject& first = *Controller().tunnelList[0];
    EXPECT_FLOAT_EQ(first.transform().Position().y, 0.5f) << "the template's own y";

    Frames(1);
    ShipTo(35.0f); // exactly 35 past the first piece: it stays
    Frames(3);
    EXPECT_EQ(LiveZ(), (std::vector<float>{0, 65, 130}));

    // The first piece at z 0 is now 35.5 behind and goes; the second at 65 is still ahead of the
    // ship.
    ShipTo(35.5f);
    Frames(2); // the piece goes at the end of one frame, the next is laid in the following one
    EXPECT_EQ(LiveZ(), (std::vector<float>{65, 130, 195}));
    EXPECT_FALSE(Ship().spawn);

    // 100.5 is 35.5 past the piece at 65, so the same step repeats one piece further on.
    ShipTo(100.5f);
    Frames(2);
    EXPECT_EQ(LiveZ(), (std::vector<float>{130, 195, 260}));
    EXPECT_FLOAT_EQ(Controller().lastTunnelPosition, 325.0f);
    // Three pieces from the start plus two laid in flight; the two removed ones remain as empty
    // entries.
    EXPECT_EQ(Controller().tunnelList.size(), 5u) << "the list keeps the run's laying order";
}

TEST_F(TunnelStreamingTest, SteadyFlightKeepsThreePiecesAndQuietFramesAllocateNothing) {
    StartRun();
    Frames(1);
    int layings = 0;
    int quietFrames = 0;
    long quietAllocations = 0;
    int lastChange = 0;
    for (int frame = 1; frame <= 1500; ++frame) {
        // Two units a frame for 1500 frames cover 3000 units. Pieces fall due at 35 and then every
        // 65, which gives about 46 layings, so the lower bound of 40 has some room.
        ShipTo(2.0f * static_cast<float>(frame));
        const size_t laidBefore = Controller().tunnelList.size();
        const int liveBefore = LiveCount();
        const testing_support::AllocationScope allocations;
        world->Frame(kFrame);
        // Read before the checks below, so that only what the frame itself allocated is counted.
        const long made = allocations.Count();
        const bool laid = Controller().tunnelList.size() != laidBefore;
        const bool removed = LiveCount() < liveBefore;
        // One piece is owed while a removed piece waits for its successor.
        ASSERT_EQ(LiveCount() + (Ship().spawn ? 1 : 0), 3) << "frame " << frame;
        layings += laid ? 1 : 0;
        // A new piece fills itself in the frame after it is laid; both frames create objects.
        if (!laid && !removed && frame > lastChange + 1) {
            ++quietFrames;
            quietAllocations += made;
        }
        if (laid || removed) {
            lastChange = frame;
        }
    }
    EXPECT_GE(layings, 40);
    EXPECT_GT(quietFrames, 1000);
    EXPECT_EQ(quietAllocations, 0) << "moving parts, curtains and the tunnel step allocate nothing";
}

// The first two values are set just before a single laying; the other two are expected one frame
// after it.
struct ThemeCase {
    int32_t theme;
    int32_t passed;
    int32_t themeAfter;
    int32_t passedAfter;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ThemeCase& c, std::ostream* out) {
    *out << "theme " << skyreach_test::Shown(c.theme) << ", "
         << "passed " << skyreach_test::Shown(c.passed) << ", "
         << "themeAfter " << skyreach_test::Shown(c.themeAfter) << ", "
         << "passedAfter " << skyreach_test::Shown(c.passedAfter);
}

class ThemeCounterTest : public TunnelStreamingTest,
                         public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(ThemeCounterTest, TwentyOnePiecesLaidWhileFlyingMoveToTheNextTheme) {
    StartRun();
    Frames(1);
    Controller().currTheme = GetParam().theme;
    Controller().passedTen = GetParam().passed;
    LayOne();
    // The laying only raises the counter; the theme is compared with it in the following frame,
    // hence this extra one.
    Frames(1);
    EXPECT_EQ(Controller().currTheme, GetParam().themeAfter);
    EXPECT_EQ(Ship().currTheme, GetParam().themeAfter) << "copied to the ship every frame";
    EXPECT_EQ(Controller().passedTen, GetParam().passedAfter);
}

// A counter of 20 becomes 21 with the laying, which moves the theme on and resets the counter;
// theme 2 goes back to 0. Lower counters just go up by one, 5 to 6 and 0 to 1.
INSTANTIATE_TEST_SUITE_P(Counts, ThemeCounterTest,
                         ::testing::Values(ThemeCase{0, 20, 1, 0}, ThemeCase{1, 20, 2, 0},
                                           ThemeCase{2, 20, 0, 0}, ThemeCase{0, 5, 0, 6},
                                           ThemeCase{2, 0, 2, 1}));

TEST_F(TunnelStreamingTest, ThemeChangesAfterTwentyOneLayingsNotAfterTheRunStart) {
    StartRun(); // three pieces, not counted
    Frames(1);
    EXPECT_EQ(Controller().passedTen, 0);
    // The theme must still be 0 right after the 21st laying, because the change comes with the
    // next frame.
    for (int i = 0; i < 21; ++i) {
        LayOne();
        EXPECT_EQ(Controller().currTheme, 0) << "laying " << i;
    }
    Frames(1);
    EXPECT_EQ(Controller().currTheme, 1);
}

TEST_F(TunnelStreamingTest, ThemeOutsideTheRangeWrapsOnlyFromThree) {
    // No run is started, which shows that the wrap belongs to the ordinary frame step and does not
    // depend on a laying.
    Controller().currTheme = 3;
    Frames(1);
    EXPECT_EQ(Controller().currTheme, 0);
}

TEST_F(TunnelStreamingTest, PiecesRepeatTheirTemplateThreeTimesAfterEachFreshPick) {
    StartRun();
    Frames(1);
    // With the three of the run start this makes 30 pieces, ten groups of three. The ship does not
    // move, so none is removed and every entry can be read.
    for (int i = 0; i < 27; ++i) {
        LayOne();
    }
    const auto& list = Controller().tunnelList;
    ASSERT_EQ(list.size(), 30u);
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        ASSERT_TRUE(list[i]);
        names.insert(list[i]->Name());
        // Indices 0, 3, 6 and so on are fresh picks. They are not compared with their predecessor,
        // as two picks in a row may draw the same template.
        if (i % 3 != 0) {
            EXPECT_EQ(list[i]->Name(), list[i - 1]->Name()) << "piece " << i;
        }
    }
    EXPECT_GT(names.size(), 1u);
}

// GetTunnel on its own, with bare templates.
class GetTunnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Random::Shared().Seed(kSeed);
        // Must list the fields in the order of kPieceNames, since the loop below pairs them by
        // index.
        platform::TemplateRef* fields[] = {
            &manager.t1t0, &manager.t1t1, &manager.t1t2, &manager.t1t3, &manager.t2t0,
            &manager.t2t1, &manager.t2t2, &manager.t3t0, &manager.t3t1, &manager.t3t2,
            &manager.t3t3, &manager.t3t4, &manager.t3t5, &manager.t3t6};
        for (size_t i = 0; i < templates.size(); ++i) {
            templates[i].name = kPieceNames[i];
            fields[i]->tmpl = &templates[i];
        }
    }
    std::string Next() {
        const platform::TemplateRef pick = manager.GetTunnel();
        return pick ? pick.tmpl->name : "none";
    }
    // The manager's fields point into this array, so it is declared first and outlives the
    // manager.
    std::array<platform::Template, 14> templates;
    MYSpawnManager manager;
};

// With no previous template the first call picks and leaves the counter at 3. Two repeats use it
// up to 1, and a call that finds 1 picks again, so a theme set in between shows only on the fourth
// call.
TEST_F(GetTunnelTest, FirstPickServesThreePiecesAndThemeChangesWaitForTheNextPick) {
    EXPECT_EQ(manager.sameCounter, 3);
    EXPECT_FALSE(manager.prevTunnel);
    const std::string first = Next();
    EXPECT_EQ(first.substr(0, 3), "t1t");
    EXPECT_EQ(manager.sameCounter, 3);
    manager.currTheme = 2;
    EXPECT_EQ(Next(), first);
    EXPECT_EQ(Next(), first);
    EXPECT_EQ(Next().substr(0, 3), "t3t") << "the fourth call picks afresh, in the new theme";
}

TEST_F(GetTunnelTest, FreshPicksCoverEveryTemplateOfTheTheme) {
    const std::map<int32_t, std::set<std::string>> expected = {
        {0, {"t1t0", "t1t1", "t1t2", "t1t3"}},
        {1, {"t2t0", "t2t1", "t2t2"}},
        {2, {"t3t0", "t3t1", "t3t2", "t3t3", "t3t4", "t3t5", "t3t6"}}};
    for (const auto& [theme, names] : expected) {
        manager.currTheme = theme;
        // Without this a template left over from the previous theme could be served first and
        // spoil the exact comparison of the sets.
        manager.sameCounter = 1; // the next call picks afresh
        std::set<std::string> seen;
        // 300 calls at three per pick are 100 fresh picks, for at most seven templates.
        for (int i = 0; i < 300; ++i) {
            seen.insert(Next());
        }
        EXPECT_EQ(seen, names) << "theme " << theme;
    }
}

// An unmatched theme returns an empty reference and leaves both the counter and the previous
// template as they were.
TEST_F(GetTunnelTest, UnknownThemeGivesNoTemplate) {
    manager.currTheme = 5;
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(manager.sameCounter, 3);
    EXPECT_FALSE(manager.prevTunnel);
}

// Power-ups.

struct DropLog {
    std::vector<int> layings; // index of the laying that dropped one
    std::set<std::pair<float, float>> points;
    bool zMatches = true;
    bool rotationMatches = true;
};

class PowerUpTest : public TunnelStreamingTest {
protected:
    // Lays the given number of pieces at a constant score and finds drops by watching the number
    // of power-ups grow. The ship stands still with its script off, and the power-ups are left to
    // accumulate.
    DropLog Fly(int32_t score, int layings) {
        StartRun();
        Frames(1);
        DropLog log;
        const glm::quat templateRotation = platform::EulerToQuat({0, 45, 0});
        size_t known = PowerUps().size();
        for (int i = 0; i < layings; ++i) {
            // The score is static, so it is not tied to one controller, and it is set again before
            // each laying to keep the threshold under the test's control.
            MYSpawnManager::currScoreInt = score;
            // Taken before the laying, which moves it on by 65. The first piece laid in flight
            // goes to 195, and a power-up dropped with it must have exactly that z.
            const float laidAt = Controller().lastTunnelPosition;
            LayOne();
            const std::vector<GameObject*> all = PowerUps();
            if (all.size() == known) {
                continue;
            }
            EXPECT_EQ(all.size(), known + 1);
            known = all.size();
            const GameObject& power = *all.back();
            const glm::vec3 at = power.transform().Position();
            log.layings.push_back(i);
            log.points.emplace(at.x, at.y);
            log.zMatches = log.zMatches && at.z == laidAt;
            // The absolute value is needed because a quaternion and its negative describe the same
            // rotation.
            log.rotationMatches =
                log.rotationMatches &&
                std::abs(glm::dot(power.transform().Rotation(), templateRotation)) > 0.9999f;
            EXPECT_EQ(power.transform().Parent(), nullptr) << "not attached to the piece";
            // A drop sets the wait to ten, which is what keeps the next one at least ten layings
            // away.
            EXPECT_EQ(Controller().slowCounter, 10);
        }
        return log;
    }
};

TEST_F(PowerUpTest, NeverAtAScoreOfThreeHundredOrLess) {
    // 300 is the last score without drops and 301, used below, the first with them. At about one
    // drop in 18 layings, 400 layings would otherwise bring some 22.
    EXPECT_TRUE(Fly(300, 400).layings.empty());
}

TEST_F(PowerUpTest, DropsAreTenLayingsApartAtSevenPoints) {
    const DropLog log = Fly(301, 1000);
    // Guards the checks below, which would pass or divide by zero with no drops at all.
    ASSERT_GT(log.layings.size(), 20u);
    for (size_t i = 1; i < log.layings.size(); ++i) {
        EXPECT_GE(log.layings[i] - log.layings[i - 1], 10);
    }
    EXPECT_EQ(log.points,
              (std::set<std::pair<float, float>>{{3, 3}, {-3, -3}, {3, -3}, {-3, 3}, {0, 0}}));
    EXPECT_TRUE(log.zMatches) << "at the z of the piece just laid";
    EXPECT_TRUE(log.rotationMatches) << "with the template's orientation";
    // With a chance of one in eight per laying after a wait of ten, drops are about 18 apart.
    const double perDrop = 1000.0 / static_cast<double>(log.layings.size());
    // The bounds allow roughly 42 to 71 drops in 1000 layings.
    EXPECT_GT(perDrop, 14.0);
    EXPECT_LT(perDrop, 24.0);
}

TEST_F(TunnelStreamingTest, RebuildKeepsThemeAndCountersAndClearsTheOldTrack) {
    StartRun();
    Frames(1);
    ShipTo(35.5f); // two pieces fall behind, one at a time, and are replaced
    Frames(2);
    ShipTo(100.5f);
    Frames(2);
    // The copies are needed because the rebuild empties tunnelList; they go empty by themselves
    // when their pieces are destroyed.
    std::vector<platform::Ref<GameObject>> old(Controller().tunnelList.begin(),
                                               Controller().tunnelList.end());
    ASSERT_EQ(old.size(), 5u);
    GameObject* leftOver = PowerUps().empty() ? nullptr : PowerUps().front();
    EXPECT_EQ(leftOver, nullptr);

    MYSpawnManager& c = Controller();
    c.currTheme = 2;
    c.passedTen = 7;
    c.slowCounter = 4;
    // One use of the previous template is left: the first new piece takes t3t4 and brings the
    // counter to 1, so the second is picked afresh from theme 2.
    c.sameCounter = 2;
    c.prevTunnel.tmpl = loader.FindTemplate("t3t4");
    // Far above the drop threshold, yet the rebuild must neither drop a power-up nor touch
    // slowCounter: its three layings skip that step.
    MYSpawnManager::currScoreInt = 5000;

    StartRun();
    ASSERT_EQ(c.tunnelList.size(), 3u) << "emptied before the three new pieces";
    EXPECT_EQ(LiveZ(), (std::vector<float>{0, 65, 130}));
    EXPECT_FLOAT_EQ(c.lastTunnelPosition, 195.0f);
    EXPECT_EQ(c.tunnelList[0]->Name(), "t3t4") << "the last pick of the old run is used up first";
    EXPECT_EQ(c.tunnelList[1]->Name().substr(0, 3), "t3t");
    EXPECT_EQ(c.currTheme, 2);
    EXPECT_EQ(c.passedTen, 7);
    EXPECT_EQ(c.slowCounter, 4);
    EXPECT_TRUE(PowerUps().empty());
    // The check on the old pieces waits for this frame, as removal takes effect at the end of a
    // frame.
    Frames(1);
    for (const auto& piece : old) {
        EXPECT_FALSE(piece) << "the old pieces are gone";
    }
    EXPECT_EQ(LiveCount(), 3);
}

// A piece without MYTunnel would never ask for the next one and the tunnel would end
// silently: the scene naming it as a piece does not load.
TEST_F(TunnelStreamingTest, APieceTemplateWithoutMYTunnelFailsTheSceneWithOneLine) {
    // SetUp has already built a valid scene, so a fresh world takes the faulty one. The loader
    // keeps its templates: t1t0 is a proper piece, while Power exists but carries no MYTunnel.
    world.reset();
    world = std::make_unique<platform::World>();
    std::string error;
    EXPECT_FALSE(loader.BuildSceneText(*world, Scene(R"("t1t0": "t1t0", "t2t1": "Power")"),
                                       "streaming scene", error));
    EXPECT_EQ(error, "streaming scene: GamePlay: MYSpawnManager.t2t1: template \"Power\" has no "
                     "MYTunnel component");
}

// Pieces whose templates leave every obstacle field empty, on a controller without curtain
// or power-up templates: each missing template is said once per run, not at every laying.
TEST_F(TunnelStreamingTest, AMissingTemplateIsLoggedOncePerTemplateAndFieldInARun) {
    Add("Bare", R"({"name": "Bare", "components": [{"type": "MYTunnel"}]})");
    std::string fields;
    for (const char* name : kPieceNames) {
        fields += std::string("\"") + name + "\": \"Bare\", ";
    }
    world.reset();
    world = std::make_unique<platform::World>();
    std::string error;
    ASSERT_TRUE(loader.BuildSceneText(*world, Scene(fields + R"("power2": null)"),
                                      "streaming scene", error))
        << error;
    Frames(1);
    // The second run must log everything again, which shows that the record of what was said is
    // cleared at run start.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Opened before StartRun, because the rebuild already lays pieces that can warn, and anew
        // for each run so that the counts do not add up across runs.
        platform::LogCapture capture;
        StartRun();
        Frames(1);
        // Enough layings for a power-up to fall due. The theme carries over between runs: the
        // second starts in theme 1, goes through theme 2 and is back in theme 0 for about its last
        // 17 layings, so both runs can name t1ob fields.
        for (int i = 0; i < 40; ++i) {
            MYSpawnManager::currScoreInt = 5000;
            LayOne();
        }
        std::map<std::string, int> lines;
        for (const auto& line : capture.Lines()) {
            if (line.level == platform::LogLevel::Warning) {
                ++lines[line.text];
            }
        }
        int curtain = 0;
        int obstacle = 0;
        int power = 0;
        for (const auto& [text, count] : lines) {
            // The text names the piece and the field, so different fields give different lines and
            // each of them may appear once.
            EXPECT_EQ(count, 1) << text;
            curtain += text.find("curtain template in GamePlay's blackShadePrefabRef") !=
                       std::string::npos;
            obstacle += text.find("obstacle template in Bare's t1ob") != std::string::npos;
            power += text.find("power-up template (power2)") != std::string::npos;
        }
        EXPECT_EQ(curtain, 1);
        EXPECT_GE(obstacle, 1);
        EXPECT_LE(obstacle, 6) << "theme 0 has six obstacle fields";
        EXPECT_EQ(power, 1);
    }
}

} // namespace
