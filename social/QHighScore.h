#pragma once
// The game-services component: sign-in 1 s after it starts, the leaderboards and achievements
// screens, score posts and the five achievements, each reported at most once per
// installation (its record key is written before the report, so a report that fails is not
// made again). It keeps no sign-in state of its own: it asks the client each time. With no
// client installed every call is skipped.
//
// What earns the achievements is decided here, at every game over (RunFinished): 1 on the
// first finished run, 2 on a Survival score of 100 or more, 3 on a Pro score of 200 or more,
// 4 on a Mine score of 100 or more, 5 on the 50th finished run ("gamesPlayed").

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"

#include <cstdint>
#include <string>
#include <string_view>

class QHighScore : public platform::Component {
public:
    static constexpr const char* kGamesPlayedKey = "gamesPlayed";
    static constexpr int32_t kGamesForAddicted = 50;
    static constexpr int32_t kSurvivalScoreForCorporal = 100;
    static constexpr int32_t kProScoreForSergeant = 200;
    static constexpr int32_t kMineScoreForMasterSergeant = 100;

    static void Describe(platform::TypeBuilder<QHighScore>& t);

    // Tells the client the names of the boards and achievements, then starts a sign-in.
    void Start() override;

    // Starts the sign-in routine: 1 s of game time, activate, authenticate, log the outcome.
    void GameCenterLogin();
    void ShowScores();
    // Signed in: re-posts the stored bests (Mine, Survival, Pro) and opens the boards.
    // Signed out: starts a sign-in and shows `notAvailable` in place of the screen.
    void showLeaderBoard();
    void ShowAchievements();

    // The notice shown when a screen is asked for while signed out (or with no client): a
    // player who pressed Leaderboards sees why nothing opens. Set in the scene; may be empty.
    platform::Ref<platform::GameObject> notAvailable;
    void PostScore(std::string_view leadernameorid, std::string_view leadername, int32_t score);
    // Achievement 1 to 5, once per installation; other ids do nothing.
    void SubmitAchievements(int id);
    void UnlockAchievement(std::string_view id);

    // Game over in `mode` with `score`: counts the run and submits what it earned.
    void RunFinished(int32_t mode, int32_t score);

private:
    platform::Routine SignIn();
    void SignInInstead();

    std::string TEST_ACHIEVEMENT_1_ID = "ONE";
    std::string TEST_ACHIEVEMENT_2_ID = "LIKE_A_BOSS";
    std::string TEST_ACHIEVEMENT_3_ID = "Pro";
    std::string TEST_ACHIEVEMENT_4_ID = "Drifter";
    std::string TEST_ACHIEVEMENT_5_ID = "Addicted";
};
