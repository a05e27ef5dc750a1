// SetHighScores: the game-over panel, the run's points offered to the shop, and a new best
// per mode stored and sent by name to "GamePlayGlobal".

#include "SessionFixture.h"
#include "common/CaseName.h"

namespace {

using session_testing::SessionFixture;
using Strings = std::vector<std::string>;

// One finished run and what it must leave behind. With `stored` false the key is never written
// beforehand and `storedBest` is ignored; `bestAfter` is both the label and the value read back,
// and an empty `sent` means no new best.
struct BestCase {
    const char* what;
    int32_t mode;
    const char* key;
    bool stored;
    int32_t storedBest;
    int32_t score;
    int32_t bestAfter;
    Strings sent;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const BestCase& c, std::ostream* out) {
    *out << c.what;
}

class HighScores : public SessionFixture, public ::testing::WithParamInterface<BestCase> {};

TEST_P(HighScores, StoreAndSendOnlyAStrictlyHigherScore) {
    const BestCase& c = GetParam();
    // Seeding only when `stored` is set keeps "no key yet" distinct from "a best of 0", which the
    // HasKey check below depends on.
    if (c.stored) {
        store.SetInt(c.key, c.storedBest);
    }
    Build();
    // The mode has to be set before Restart, because the in-run label checked next shows that
    // mode's best.
    Controller().currGameMode = c.mode;
    Controller().Restart();
    // The in-run display shows the mode's best as it stood when the run began.
    EXPECT_EQ(Label("RunBest").text, "BEST " + std::to_string(c.stored ? c.storedBest : 0))
        << c.what;
    MYSpawnManager::currScoreInt = c.score;
    // Starting from a visible panel makes the cases without a new best prove that SetHighScores
    // hides it, not merely that it never showed it.
    Object("NewBest").SetActive(true); // as a previous run's game over left it
    Controller().SetHighScores();

    EXPECT_TRUE(Shown("GameOver")) << c.what;
    EXPECT_FALSE(Shown("InRun")) << c.what;
    EXPECT_EQ(Label("Score").text, std::to_string(c.score)) << c.what;
    EXPECT_EQ(Label("Best").text, std::to_string(c.bestAfter)) << c.what;
    // A first run scoring 0 does not beat the default of 0, so it must not create the key; a first
    // run of 57 must.
    EXPECT_EQ(store.HasKey(c.key), c.stored || c.score > 0) << c.what;
    EXPECT_EQ(store.GetInt(c.key), c.bestAfter) << c.what;
    EXPECT_EQ(Receiver("GamePlayGlobal").received, c.sent) << c.what;
    // "New best!" exactly when a new best was stored: never for an equal score.
    EXPECT_EQ(Shown("NewBest"), !c.sent.empty()) << c.what;
    // The shop is offered a tenth of the score, rounded down, whether or not the best changed: 57
    // gives 5, and 9 still sends a 0.
    EXPECT_EQ(Receiver("UnlockManager").received,
              Strings{"SetGameOverPoints " + std::to_string(c.score / 10)})
        << c.what;
}

// Scores sit right beside the stored best where it matters: 81 against 80 is sent, 299 against 300
// is not, and equal scores count as no improvement.
INSTANTIATE_TEST_SUITE_P(
    Modes, HighScores,
    ::testing::Values(
        BestCase{"first Survival run scoring 0", 0, "survivalHigh", false, 0, 0, 0, {}},
        BestCase{"new Survival best", 0, "survivalHigh", false, 0, 57, 57, {"PostSurvival 57"}},
        BestCase{"Survival equal to the best", 0, "survivalHigh", true, 57, 57, 57, {}},
        BestCase{"Survival below the best", 0, "survivalHigh", true, 80, 25, 80, {}},
        BestCase{
            "Survival above the best", 0, "survivalHigh", true, 80, 81, 81, {"PostSurvival 81"}},
        BestCase{"new Pro best", 2, "proHigh", false, 0, 200, 200, {"PostProHigh 200"}},
        BestCase{"Pro equal to the best", 2, "proHigh", true, 200, 200, 200, {}},
        BestCase{"Pro below the best", 2, "proHigh", true, 200, 9, 200, {}},
        BestCase{"new Mine best", 1, "mineHigh", false, 0, 9, 9, {"PostMine 9"}},
        BestCase{"Mine equal to the best", 1, "mineHigh", true, 9, 9, 9, {}},
        BestCase{"Mine below the best", 1, "mineHigh", true, 300, 299, 300, {}}));

class HighScoreEdges : public SessionFixture {};

// 150 would also beat the Survival best of 100, so a comparison or write under the wrong key would
// show up here.
TEST_F(HighScoreEdges, ModesKeepTheirOwnBest) {
    store.SetInt("survivalHigh", 100);
    Build();
    Controller().currGameMode = 2;
    MYSpawnManager::currScoreInt = 150;
    Controller().SetHighScores();
    EXPECT_EQ(store.GetInt("survivalHigh"), 100);
    EXPECT_EQ(store.GetInt("proHigh"), 150);
    EXPECT_FALSE(store.HasKey("mineHigh"));
}

// The label is preset to "12" so that leaving it alone can be told from writing a 0. The panel,
// the score and the shop's points (40 / 10 = 4) do not depend on the mode.
TEST_F(HighScoreEdges, AnUnknownModeLeavesTheBestLabelAndStoresNothing) {
    Build();
    Label("Best").SetText("12");
    Controller().currGameMode = 7;
    MYSpawnManager::currScoreInt = 40;
    Controller().SetHighScores();
    EXPECT_TRUE(Shown("GameOver"));
    EXPECT_EQ(Label("Score").text, "40");
    EXPECT_EQ(Label("Best").text, "12");
    EXPECT_EQ(store.Size(), 0u);
    EXPECT_TRUE(Receiver("GamePlayGlobal").received.empty());
    EXPECT_EQ(Receiver("UnlockManager").received, std::vector<std::string>{"SetGameOverPoints 4"});
}

TEST_F(HighScoreEdges, WithoutAnActiveShopOrGlobalObjectTheBestIsStillStored) {
    Build();
    Object("UnlockManager").SetActive(false);
    // One receiver is inactive and the other is gone altogether; the frame after Destroy runs
    // before the scores are set.
    world->Destroy(&Object("GamePlayGlobal"));
    Frames(1);
    MYSpawnManager::currScoreInt = 33;
    Controller().SetHighScores();
    EXPECT_EQ(store.GetInt("survivalHigh"), 33);
    EXPECT_EQ(Label("Best").text, "33");
    EXPECT_TRUE(Receiver("UnlockManager").received.empty()) << "an inactive shop gets nothing";
}

} // namespace
