#pragma once
// The game-services registrations of the three leaderboards and five achievements. The
// values are build settings: they belong to the publisher's game-services account.

#include "BuildConfig.h"

struct GameServiceIds {
    static constexpr const char* leaderboard_survival_mode = platform::build::kLeaderboardSurvivalMode;
    static constexpr const char* leaderboard_pro_only_highscore =
        platform::build::kLeaderboardProOnlyHighscore;
    static constexpr const char* leaderboard_mine_mode = platform::build::kLeaderboardMineMode;
    static constexpr const char* achievement_private = platform::build::kAchievementPrivate;
    static constexpr const char* achievement_corporal = platform::build::kAchievementCorporal;
    static constexpr const char* achievement_sergeant = platform::build::kAchievementSergeant;
    static constexpr const char* achievement_master_sergeant =
        platform::build::kAchievementMasterSergeant;
    static constexpr const char* achievement_sergeant_major =
        platform::build::kAchievementSergeantMajor;
};
