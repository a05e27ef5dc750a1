/*
 * Links finished runs and requests for the score screens to the platform's game services. Start
 * declares the boards and achievements and begins a sign-in; the two screens open only for a
 * signed-in player, and otherwise SignInInstead runs. RunFinished counts the run and passes each
 * earned id to SubmitAchievements, which writes a record and then calls UnlockAchievement. The
 * settings store holds what outlasts a launch: the bests, the run count and the achievement
 * records.
 */
#include "social/QHighScore.h"

#include "platform/gameservices/GameServices.h"
#include "platform/log/Log.h"
#include "platform/settings/Settings.h"
#include "session/MYSpawnManager.h"
#include "social/GameServiceIds.h"

#include <cstdint>
#include <iterator>

namespace {

// The boards re-posted when the leaderboards open, in that order.
struct Board {
    // Settings key of the stored best for this mode, read as an integer.
    const char* key;
    const char* id;
    const char* title;
};
// Start picks these rows by index (1, 2, 0), so moving a row also changes the order in which the
// boards are declared.
constexpr Board kBoards[] = {
    {"mineHigh", GameServiceIds::leaderboard_mine_mode, "Mine"},
    {"survivalHigh", GameServiceIds::leaderboard_survival_mode, "Survival"},
    {"proHigh", GameServiceIds::leaderboard_pro_only_highscore, "Pro"},
};

struct AchievementText {
    const char* id;
    const char* title;
    const char* condition;
};
// The conditions are text for the player only. The limits that count are the constants RunFinished
// compares with, so the two must change together.
constexpr AchievementText kAchievements[] = {
    {GameServiceIds::achievement_private, "Private", "Finish your first run"},
    {GameServiceIds::achievement_corporal, "Corporal", "Score 100 in Survival"},
    {GameServiceIds::achievement_sergeant, "Sergeant", "Score 200 in Pro"},
    {GameServiceIds::achievement_master_sergeant, "Master Sergeant", "Score 100 in Mine"},
    {GameServiceIds::achievement_sergeant_major, "Sergeant Major", "Finish 50 runs"},
};

} // namespace

void QHighScore::Describe(platform::TypeBuilder<QHighScore>& t) {
    t.Field("notAvailable", &QHighScore::notAvailable);
    t.Op("GameCenterLogin", &QHighScore::GameCenterLogin);
    t.Op("ShowScores", &QHighScore::ShowScores);
    t.Op("showLeaderBoard", &QHighScore::showLeaderBoard);
    t.Op("ShowAchievements", &QHighScore::ShowAchievements);
    t.Op("SubmitAchievements", &QHighScore::SubmitAchievements);
}

void QHighScore::Start() {
    if (platform::GameServices* services = platform::GameServices::Current()) {
        // The screens list the boards in the order a player meets the modes.
        services->DeclareLeaderboard(kBoards[1].id, kBoards[1].title);
        services->DeclareLeaderboard(kBoards[2].id, kBoards[2].title);
        services->DeclareLeaderboard(kBoards[0].id, kBoards[0].title);
        for (const AchievementText& a : kAchievements) {
            services->DeclareAchievement(a.id, a.title, a.condition);
        }
    }
    // Runs with or without a client: SignIn looks for one again after its wait.
    GameCenterLogin();
}

void QHighScore::GameCenterLogin() {
    StartCoroutine(SignIn());
}

platform::Routine QHighScore::SignIn() {
    co_await platform::WaitForSeconds{1.0f};
    // Fetched after the wait, so the routine holds no client pointer across that second.
    platform::GameServices* services = platform::GameServices::Current();
    if (services == nullptr) {
        platform::Log::Info("Player Not Connected");
        co_return;
    }
    services->Activate();
    // The outcome is only logged. The screens ask IsAuthenticated at each press instead of relying
    // on this callback.
    services->Authenticate([](bool success) {
        platform::Log::Info(success ? "Player Connected" : "Player Not Connected");
    });
}

// The screen cannot open yet: sign-in is tried again, and the player is told why nothing
// opened; once signed in, the next press opens the screen.
void QHighScore::SignInInstead() {
    GameCenterLogin();
    if (platform::GameObject* notice = notAvailable.Get()) {
        notice->SetActive(true);
    }
}

void QHighScore::ShowScores() {
    showLeaderBoard();
}

void QHighScore::showLeaderBoard() {
    platform::GameServices* services = platform::GameServices::Current();
    if (services == nullptr || !services->IsAuthenticated()) {
        SignInInstead();
        return;
    }
    platform::Settings& store = platform::Settings::Current();
    for (const Board& board : kBoards) {
        // A missing key means there is no stored best, so nothing is posted for that board.
        if (store.HasKey(board.key)) {
            services->ReportScore(static_cast<int64_t>(store.GetInt(board.key)), board.id,
                                  nullptr);
        }
    }
    // At once: the reports finish on their own.
    services->ShowLeaderboardUI();
}

void QHighScore::ShowAchievements() {
    platform::GameServices* services = platform::GameServices::Current();
    if (services == nullptr || !services->IsAuthenticated()) {
        SignInInstead();
        return;
    }
    services->ShowAchievementsUI();
}

// leadernameorid goes to the client as the board id. Sign-in is not checked here, unlike in
// showLeaderBoard.
void QHighScore::PostScore(std::string_view leadernameorid, std::string_view /*leadername*/,
                           int32_t score) {
    if (platform::GameServices* services = platform::GameServices::Current()) {
        services->ReportScore(static_cast<int64_t>(score), leadernameorid, nullptr);
    }
}

void QHighScore::SubmitAchievements(int id) {
    // Record key (a field), value written under it, achievement reported: per id 1..5.
    struct Record {
        const std::string* key;
        const char* value;
        const char* achievement;
    };
    // With the default fields, id 2 looks for the key "LIKE_A_BOSS", stores the text
    // "TEST_ACHIEVEMENT_2_ID" under it and reports achievement_corporal. Only the key's presence
    // is tested, so changing a key string would make existing installations report that
    // achievement again.
    const Record records[] = {
        {&TEST_ACHIEVEMENT_1_ID, "TEST_ACHIEVEMENT_1_ID", GameServiceIds::achievement_private},
        {&TEST_ACHIEVEMENT_2_ID, "TEST_ACHIEVEMENT_2_ID", GameServiceIds::achievement_corporal},
        {&TEST_ACHIEVEMENT_3_ID, "TEST_ACHIEVEMENT_3_ID", GameServiceIds::achievement_sergeant},
        {&TEST_ACHIEVEMENT_4_ID, "TEST_ACHIEVEMENT_4_ID", GameServiceIds::achievement_master_sergeant},
        {&TEST_ACHIEVEMENT_5_ID, "TEST_ACHIEVEMENT_5_ID", GameServiceIds::achievement_sergeant_major},
    };
    // Ids count from 1 and the array from 0: id 5 reads records[4], while 0 and 6 stop here.
    if (id < 1 || id > static_cast<int>(std::size(records))) {
        return;
    }
    const Record& record = records[id - 1];
    platform::Settings& store = platform::Settings::Current();
    if (store.HasKey(*record.key)) {
        return;
    }
    // Written before the report: a report that fails is not made again.
    store.SetString(*record.key, record.value);
    UnlockAchievement(record.achievement);
}

// The once-only rule lies in SubmitAchievements; a direct call here reports each time there is a
// client.
void QHighScore::UnlockAchievement(std::string_view id) {
    if (platform::GameServices* services = platform::GameServices::Current()) {
        services->ReportProgress(id, 100.0, nullptr);
    }
}

void QHighScore::RunFinished(int32_t mode, int32_t score) {
    platform::Settings& store = platform::Settings::Current();
    // On the 50th run this reads 49; the raised local value 50 is stored and also decides the last
    // check below, in the same call.
    int32_t played = store.GetInt(kGamesPlayedKey);
    if (played < INT32_MAX) { // a tampered store must not wrap the count round
        ++played;
        store.SetInt(kGamesPlayedKey, played);
    }
    // Asked for after every run; the record key turns all but the first into nothing.
    SubmitAchievements(1);
    // The limit itself counts: 100 in Survival earns id 2, 99 does not.
    if (mode == MYSpawnManager::kModeSurvival && score >= kSurvivalScoreForCorporal) {
        SubmitAchievements(2);
    }
    if (mode == MYSpawnManager::kModePro && score >= kProScoreForSergeant) {
        SubmitAchievements(3);
    }
    if (mode == MYSpawnManager::kModeMine && score >= kMineScoreForMasterSergeant) {
        SubmitAchievements(4);
    }
    // At or above the limit, not equal to it, so a count already past 50 with no record yet still
    // earns id 5.
    if (played >= kGamesForAddicted) {
        SubmitAchievements(5);
    }
}
