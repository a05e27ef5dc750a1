// Sign-in, the two screens, score posts and achievements, through the recording client.

#include "SocialFixture.h"

#include "platform/input/Input.h"
#include "session/MYSpawnManager.h"
#include "social/GamePlayGlobal.h"
#include "social/GameServiceIds.h"
#include "social/QHighScore.h"

#include <filesystem>

namespace social_testing {
namespace {

using GameServicesTest = SocialFixture;

// Spells a score post the way the recording client logs it, so Score(board, 57) gives "score
// <board> 57" and a whole call list can be compared for equality.
std::string Score(const char* board, int value) {
    return std::string("score ") + board + " " + std::to_string(value);
}

TEST_F(GameServicesTest, OneSignInASecondAfterStartAndNoneAfterWhileSignedOut) {
    services.signInSucceeds = false;
    Build();
    // Build has already run one frame and this adds 54, so 55 frames (about 0.92 s) have passed
    // and the one-second wait is still on. The 12 frames of the next step bring it to 67, about
    // 1.12 s.
    Seconds(0.9f);
    EXPECT_TRUE(services.calls.empty());
    Seconds(0.2f);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"activate", "authenticate"}));
    EXPECT_TRUE(log.Contains("Player Not Connected"));
    // Another 600 frames without a new "authenticate" show that a failed sign-in is not retried on
    // its own.
    Seconds(10.0f);
    EXPECT_EQ(services.CallsStartingWith("authenticate").size(), 1u);
}

TEST_F(GameServicesTest, SignInSuccessIsLogged) {
    Build();
    Seconds(1.1f);
    EXPECT_TRUE(services.authenticated);
    EXPECT_TRUE(log.Contains("Player Connected"));
}

// Signed out, either screen only starts a sign-in; nothing is posted or shown.
TEST_F(GameServicesTest, ScreensWhileSignedOutOnlySignIn) {
    services.signInSucceeds = false;
    // A stored best gives the screens something to post, so an empty call list means the sign-in
    // state held it back and not that there was nothing to send.
    env.store.SetInt("survivalHigh", 12);
    Build();
    Seconds(1.1f);
    services.calls.clear();
    for (const char* op : {"ShowScores", "showLeaderBoard", "ShowAchievements"}) {
        SCOPED_TRACE(op);
        services.calls.clear();
        // The operation is looked up by its exact spelling, small first letter of
        // "showLeaderBoard" included, and the assertion stops the test if the name is not found.
        ASSERT_TRUE(platform::World::CallOperation(Get<QHighScore>("GamePlayGlobal"), op, 0));
        Frames(1);
        EXPECT_TRUE(services.calls.empty()) << "the sign-in waits a second";
        // Sixty frames on top of the one before make 61 since the call, just past the one-second
        // wait. The sign-in fails again, so the next operation also starts signed out.
        Seconds(1.0f);
        EXPECT_EQ(services.calls, (std::vector<std::string>{"activate", "authenticate"}));
    }
}

// Signed in, the stored bests go out in the order Mine, Survival, Pro, then the screen opens.
TEST_F(GameServicesTest, OpeningTheBoardsPostsTheStoredBestsFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> stored;
        std::vector<std::string> posts;
    };
    // The first case stores its keys in the reverse of the posting order, so the order must come
    // from the code and not from the store. The zero case shows that the presence of a key
    // decides: a stored 0 is posted, a missing key is not.
    const Case cases[] = {
        {"all three",
         {{"proHigh", 230}, {"survivalHigh", 57}, {"mineHigh", 8}},
         {Score(GameServiceIds::leaderboard_mine_mode, 8),
          Score(GameServiceIds::leaderboard_survival_mode, 57),
          Score(GameServiceIds::leaderboard_pro_only_highscore, 230)}},
        {"only survival", {{"survivalHigh", 57}}, {Score(GameServiceIds::leaderboard_survival_mode, 57)}},
        {"a stored zero", {{"proHigh", 0}}, {Score(GameServiceIds::leaderboard_pro_only_highscore, 0)}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, otherwise the bests of the case before would be posted as
        // well.
        env.store = platform::MemorySettings();
        for (const auto& [key, value] : c.stored) {
            env.store.SetInt(key, value);
        }
        // The client outlives the rebuilt world and would still be signed in from the last case;
        // resetting it makes every case go through its own sign-in.
        services.authenticated = false;
        Build();
        Seconds(1.1f);
        // Drops the "activate" and "authenticate" of the start, so the comparison below covers the
        // posts and the screen alone.
        services.calls.clear();
        Get<QHighScore>("GamePlayGlobal").ShowScores();
        std::vector<std::string> expected = c.posts;
        // The screen call closes the list in every case, and with nothing stored it is the whole
        // list.
        expected.emplace_back("show leaderboards");
        EXPECT_EQ(services.calls, expected);
    }
}

TEST_F(GameServicesTest, AchievementsScreenOpensWhenSignedIn) {
    Build();
    Seconds(1.1f);
    services.calls.clear();
    Get<QHighScore>("GamePlayGlobal").ShowAchievements();
    EXPECT_EQ(services.calls, std::vector<std::string>{"show achievements"});
}

// The new-best messages reach the mode's board, with no sign-in test in between.
TEST_F(GameServicesTest, NewBestMessagesPostToTheModesBoard) {
    // There is no wait here: only Build's single frame has run, so the delayed sign-in has not
    // happened yet and the posts must go out regardless.
    Build();
    const std::pair<const char*, const char*> messages[] = {
        {"PostSurvival", GameServiceIds::leaderboard_survival_mode},
        {"PostProHigh", GameServiceIds::leaderboard_pro_only_highscore},
        {"PostMine", GameServiceIds::leaderboard_mine_mode}};
    for (const auto& [message, board] : messages) {
        services.calls.clear();
        ASSERT_TRUE(world->SendMessage(Object("GamePlayGlobal"), message, 57)) << message;
        // Comparing the whole list also shows that a message reaches its own board and neither of
        // the other two.
        EXPECT_EQ(services.calls, std::vector<std::string>{Score(board, 57)}) << message;
    }
    // Without the reference nothing is posted (and nothing breaks).
    Get<GamePlayGlobal>("GamePlayGlobal").qHighScoreScript = nullptr;
    services.calls.clear();
    // The result is not checked, since what counts is that no call reaches the client.
    world->SendMessage(Object("GamePlayGlobal"), "PostMine", 9);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(GameServicesTest, EachAchievementIsReportedOnce) {
    Build();
    Seconds(1.1f);
    services.calls.clear();
    QHighScore& scores = Get<QHighScore>("GamePlayGlobal");
    // Id 3 does two things: it writes its value under the key "Pro" and reports full progress,
    // 100, to the service.
    scores.SubmitAchievements(3);
    EXPECT_EQ(env.store.GetString("Pro"), "TEST_ACHIEVEMENT_3_ID");
    EXPECT_EQ(services.calls,
              std::vector<std::string>{std::string("progress ") + GameServiceIds::achievement_sergeant + " 100"});
    // Id 3 is already on record, and 0 and 6 lie just outside the valid ids 1 to 5, so none of
    // these three adds a call.
    scores.SubmitAchievements(3);
    scores.SubmitAchievements(0);
    scores.SubmitAchievements(6);
    EXPECT_EQ(services.calls.size(), 1u);
    // The record keys and the values under them, for all five.
    const std::pair<const char*, const char*> records[] = {{"ONE", "TEST_ACHIEVEMENT_1_ID"},
                                                           {"LIKE_A_BOSS", "TEST_ACHIEVEMENT_2_ID"},
                                                           {"Pro", "TEST_ACHIEVEMENT_3_ID"},
                                                           {"Drifter", "TEST_ACHIEVEMENT_4_ID"},
                                                           {"Addicted", "TEST_ACHIEVEMENT_5_ID"}};
    // The ids start at 1 and the table at 0, hence the minus one. Id 3 comes round again but stays
    // silent, so the total afterwards is the earlier call plus four new ones, 5 and not 6.
    for (int id = 1; id <= 5; ++id) {
        scores.SubmitAchievements(id);
        EXPECT_EQ(env.store.GetString(records[id - 1].first), records[id - 1].second) << id;
    }
    EXPECT_EQ(services.CallsStartingWith("progress").size(), 5u);
}

// What each game over earns: the run count, and the score thresholds per mode.
TEST_F(GameServicesTest, GameOverEarnsTheAchievements) {
    struct Case {
        int mode;
        int score;
        int gamesBefore;
        std::vector<const char*> earned;
    };
    // Neighbouring values pin the limits: in mode 0 a score of 99 earns nothing extra and 100
    // does, in mode 2 the step is from 199 to 200. The run being reported counts too, so 48
    // earlier runs make 49 and earn nothing more, while 49 make 50 and earn the last one. The
    // first achievement appears in every row because each starts with no achievement on record.
    const Case cases[] = {
        {0, 10, 0, {GameServiceIds::achievement_private}},
        {0, 100, 0, {GameServiceIds::achievement_private, GameServiceIds::achievement_corporal}},
        {0, 99, 0, {GameServiceIds::achievement_private}},
        {2, 200, 0, {GameServiceIds::achievement_private, GameServiceIds::achievement_sergeant}},
        {2, 199, 0, {GameServiceIds::achievement_private}},
        {1, 100, 0, {GameServiceIds::achievement_private, GameServiceIds::achievement_master_sergeant}},
        {1, 500, 0, {GameServiceIds::achievement_private, GameServiceIds::achievement_master_sergeant}},
        {2, 100, 0, {GameServiceIds::achievement_private}},
        {0, 0, 48, {GameServiceIds::achievement_private}},
        {0, 0, 49, {GameServiceIds::achievement_private, GameServiceIds::achievement_sergeant_major}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " score " + std::to_string(c.score) +
                     " after " + std::to_string(c.gamesBefore) + " runs");
        // Achievements already on record are not reported again, so with a shared store the second
        // case would lack the first achievement.
        env.store = platform::MemorySettings();
        // For zero earlier runs the key stays absent, as on a new install, which also tests
        // counting up from a missing key.
        if (c.gamesBefore > 0) {
            env.store.SetInt("gamesPlayed", c.gamesBefore);
        }
        Build();
        Seconds(1.1f);
        services.calls.clear();
        // The message carries only the score, so the mode has to be in place on the session
        // controller before it is sent. It is set after Build because each Build makes a new
        // controller.
        Get<MYSpawnManager>("GamePlay").currGameMode = c.mode;
        ASSERT_TRUE(world->SendMessage(Object("GamePlayGlobal"), "RunOver", c.score));
        std::vector<std::string> expected;
        for (const char* id : c.earned) {
            expected.push_back(std::string("progress ") + id + " 100");
        }
        // The order matters here as well, and a score post sent by the same message would fail the
        // comparison.
        EXPECT_EQ(services.calls, expected);
        EXPECT_EQ(env.store.GetInt("gamesPlayed"), c.gamesBefore + 1);
    }
}

// V writes Screenshot0..2.png into the data folder; the count starts again at a relaunch.
TEST_F(GameServicesTest, ScreenshotKeyCountsFromZeroEachLaunch) {
    Build();
    // Down and up each get a frame of their own, so the next call is seen as a new press and not
    // as the key still being held.
    auto pressV = [&] {
        env.input.Key(platform::Key::V, true);
        Frames(1);
        env.input.Key(platform::Key::V, false);
        Frames(1);
    };
    for (int i = 0; i < 3; ++i) {
        pressV();
    }
    const std::filesystem::path data = dir / "data";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::filesystem::exists(data / ("Screenshot" + std::to_string(i) + ".png"))) << i;
    }
    // Three presses use the numbers 0 to 2; a fourth file would mean that one press had counted
    // twice.
    EXPECT_FALSE(std::filesystem::exists(data / "Screenshot3.png"));
    // With the old file gone, finding it again below proves that the relaunched game wrote it.
    // Numbers 1 and 2 stay in the folder, which shows that the count does not continue from the
    // files already there.
    std::filesystem::remove(data / "Screenshot0.png");
    Build();
    pressV();
    EXPECT_TRUE(std::filesystem::exists(data / "Screenshot0.png"));
    EXPECT_FALSE(std::filesystem::exists(data / "Screenshot3.png"));
}

} // namespace
} // namespace social_testing
