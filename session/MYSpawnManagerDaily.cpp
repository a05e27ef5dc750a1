// The session controller's share of the daily tunnel and of the marks a run carries (the
// ghost, the best ring): where the tunnel's choices come from, the streaming counters a daily
// run starts from, and the day's best at game over.

#include "session/MYSpawnManager.h"

#include "platform/device/UtcDate.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"
#include "session/MYBestRing.h"
#include "session/MYDailyTunnel.h"
#include "ship/MYPlayerScript.h"
#include "tunnel/MYTunnel.h"

#include <charconv>

namespace {

// The controller's own draws (template picks, power-ups) and each piece's take separate
// streams of the day's seed.
constexpr uint64_t kControllerStream = 7;

uint64_t PieceSeed(uint64_t daySeed, int32_t piece) {
    uint64_t z = daySeed + 0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(piece) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

void MYSpawnManager::StartRunMarks(int32_t best) {
    const bool daily = currGameMode == kModeDaily;
    bool restored = false;
    MYDailyTunnel* dailyTunnel = MYDailyTunnel::Instance.Get();
    if (daily) {
        if (!countersKept_) {
            keptCounters_ = {currTheme, passedTen, slowCounter, sameCounter, prevTunnel};
            countersKept_ = true;
        }
        // Every daily run starts the day's tunnel from its beginning.
        currTheme = 0;
        passedTen = 0;
        slowCounter = 0;
        sameCounter = kPlacementsPerPick;
        prevTunnel = {};
        dailySeed_ = MYDailyTunnel::SeedOf(platform::UtcToday());
        dailySource_.Seed(dailySeed_, kControllerStream);
        dailyPieces_ = 0;
    } else if (countersKept_) {
        currTheme = keptCounters_.currTheme;
        passedTen = keptCounters_.passedTen;
        slowCounter = keptCounters_.slowCounter;
        sameCounter = keptCounters_.sameCounter;
        prevTunnel = keptCounters_.prevTunnel;
        countersKept_ = false;
        restored = true;
    }
    dailyRun_ = daily;
    // The first pieces start before the next tunnel step hands the theme over, so the ship
    // gets it now: a daily run's first pieces are of the day's theme, not the last run's.
    if (daily || restored) {
        if (auto* ship = player ? player->GetComponent<MYPlayerScript>() : nullptr) {
            ship->currTheme = currTheme;
        }
    }
    if (dailyTunnel != nullptr) {
        dailyTunnel->RunStart(daily);
        if (daily && BestGamePlay) {
            char text[24] = "BEST ";
            const auto end =
                std::to_chars(text + 5, text + sizeof text, dailyTunnel->TodaysBest()).ptr;
            BestGamePlay->SetText(std::string_view(text, static_cast<size_t>(end - text)));
        }
    }
    if (MYBestRing* ring = MYBestRing::Instance.Get()) {
        ring->RunStart(currGameMode, best);
    }
}

platform::Random& MYSpawnManager::LayoutSource() {
    return dailyRun_ ? dailySource_ : platform::Random::Shared();
}

void MYSpawnManager::MarkDailyPiece(platform::GameObject& piece) {
    if (!dailyRun_) {
        return;
    }
    const int32_t place = dailyPieces_++;
    if (auto* tunnel = piece.GetComponent<MYTunnel>()) {
        tunnel->dailyLayout = true;
        tunnel->layoutSeed = PieceSeed(dailySeed_, place);
    }
}

void MYSpawnManager::SetDailyHighScore() {
    MYDailyTunnel* dailyTunnel = MYDailyTunnel::Instance.Get();
    if (dailyTunnel == nullptr) {
        platform::Log::Warning("MYSpawnManager: no MYDailyTunnel in the scene; the daily run's "
                               "best is not kept");
        return;
    }
    bool newBest = false;
    const int32_t best = dailyTunnel->RunOver(currScoreInt, newBest);
    if (NewBest) {
        NewBest->SetActive(newBest);
    }
    if (HighScore) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, best).ptr;
        HighScore->SetText(std::string_view(digits, static_cast<size_t>(end - digits)));
    }
}
