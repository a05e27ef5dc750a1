#pragma once
// The daily tunnel's own side, on the object "DailyTunnel": the day's card on the mode
// selection ("Daily", today's UTC date, "Today's best n" or "Not flown today"), the best of
// the day in the stored keys "dailyBest" and "dailyDate", the "Past days" screen with the
// last 30 days, and the ghost: the pose of the ship at every fixed step of a daily run is
// recorded, a run that beats the day's best keeps its recording (one per day, in the
// settings database's records, for 30 days), and the next attempt of the same day shows a
// translucent copy of the ship, the object "Ghost", flying it in step with the run's flight.
// The ghost has no collider: it passes through everything. The "Ghost" settings switch (the
// stored int "ghost", on when missing) hides it.
//
// The session controller calls RunStart at every run start and RunOver at a daily game
// over. Recording and playing run in the fixed step and allocate nothing.

#include "platform/device/UtcDate.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"
#include "session/GhostRecording.h"

#include <cstdint>
#include <string>

namespace platform {
class Text;
}

class MYDailyTunnel : public platform::Component {
public:
    static constexpr const char* kBestKey = "dailyBest";
    static constexpr const char* kDateKey = "dailyDate";
    static constexpr const char* kGhostKey = "ghost";
    // Days the history and the recordings are kept, today included.
    static constexpr int kKeptDays = 30;

    static platform::Ref<MYDailyTunnel> Instance;

    // Scene fields.
    platform::Ref<platform::Text> CardDate;
    platform::Ref<platform::Text> CardBest;
    // The game-over card's caption over the best score: "Today's best" after a daily run.
    platform::Ref<platform::Text> BestCaption;
    platform::Ref<platform::GameObject> PastDaysPanel;
    // The 30 days in two columns of 15 lines, newest first.
    platform::Ref<platform::Text> PastDaysLeft;
    platform::Ref<platform::Text> PastDaysRight;
    platform::Ref<platform::GameObject> Ghost;
    platform::Ref<platform::Text> GhostText;
    // The same switch in the Settings panel; both labels are written on every change.
    platform::Ref<platform::Text> SettingsGhostText;
    // The ghost's see-through level.
    float ghostAlpha = 0.35f;

    static void Describe(platform::TypeBuilder<MYDailyTunnel>& t);

    void Awake() override;
    // Card, switch label, and recordings older than 30 days removed.
    void Start() override;
    // The card follows the date when midnight passes with the menu up; between fixed steps
    // the ghost is blended between its last two poses, as the ship's body is.
    void Update() override;
    // Records the ship's pose and moves the ghost, in steps of flight only.
    void FixedUpdate() override;

    // Click; the past-days screen filled and shown.
    void PastDays_Click();
    // Click; the past-days screen hidden.
    void PastDaysBack();
    // Click; the ghost switch toggled and stored.
    void GhostOnOff();

    // A run starts (daily or not): the date of a daily run is fixed here, so a run across
    // midnight counts for the day it began; its recording starts empty and the day's best
    // recording, if any and the switch is on, is taken for the ghost.
    void RunStart(bool daily);
    // A daily run ended with `score`: returns the day's best after it, newBest when the run
    // beat it (stored with its recording).
    int32_t RunOver(int32_t score, bool& newBest);
    // The stored best of today (UTC), 0 when today has none.
    int32_t TodaysBest() const;

    // The seed of a day's tunnel: a function of the date alone.
    static uint64_t SeedOf(const platform::UtcDate& date);
    // The switch as stored: on unless "ghost" holds 0.
    static bool GhostShown();

    // For tests and the driver: the ghost's recording is being played.
    bool GhostFlying() const { return playing_; }
    int32_t RecordedSteps() const { return recorder_.Steps(); }

private:
    void ShowCard();
    void ShowSwitch();
    void RemoveOldDays();
    // The stored best of `day` from its recording; false for none (a damaged one is dropped).
    bool BestOfDay(const platform::UtcDate& day, int32_t& best);
    // Takes the day's recording for the ghost; a damaged one is dropped with one line.
    bool LoadGhost(const std::string& day);
    // The ghost object dressed as a see-through copy of the ship's model.
    void DressGhost();
    void HideGhost();

    GhostRecording recorder_;
    GhostRecording player_;
    platform::UtcDate runDate_;
    platform::UtcDate cardDate_{0, 0, 0};
    bool recording_ = false;
    bool playing_ = false;
    platform::Ref<platform::GameObject> ghostModel_;
    // The ghost's pose at the last two fixed steps it flew.
    GhostPose ghostFrom_;
    GhostPose ghostTo_;
};
