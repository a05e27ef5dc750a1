/*
 * Keeps the day's best in settings keys and each day's recording in a settings record named by its
 * ISO date. RunStart fixes runDate_, empties recorder_ and, with the switch on, loads the stored
 * run into player_. FixedUpdate then adds the ship's pose to the one and takes the ghost's next
 * pose from the other, while Update blends the last two ghost poses for drawing. RunOver stores
 * the run if it beat the best. recording_ and playing_ gate the two halves separately, so a run is
 * recorded even when no ghost flies.
 */
#include "session/MYDailyTunnel.h"

#include "platform/audio/AudioSource.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/World.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "session/MYSpawnManager.h"
#include "session/MyCountDown.h"
#include "ship/MYPlayerScript.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <string_view>
#include <vector>

platform::Ref<MYDailyTunnel> MYDailyTunnel::Instance;

namespace {

// With kKeptDays at 30, i / 15 is 0 or 1, one index for each of the two columns. Keeping more days
// needs more lines or another column, or the index runs past the array.
constexpr int kColumnLines = 15;

int32_t DateCode(const platform::UtcDate& date) {
    return GhostDateCode(date.year, date.month, date.day);
}

void SetLabel(const platform::Ref<platform::Text>& label, std::string_view text) {
    if (label) {
        label->SetText(text);
    }
}

// The menus' click, played by the controller when sound effects are on.
void Click() {
    if (auto* controller = platform::Find("GamePlay")) {
        if (auto* spawn = controller->GetComponent<MYSpawnManager>()) {
            spawn->ButtonClickSFX();
        }
    }
}

} // namespace

void MYDailyTunnel::Describe(platform::TypeBuilder<MYDailyTunnel>& t) {
    t.Static("Instance", &MYDailyTunnel::Instance);
    t.Field("CardDate", &MYDailyTunnel::CardDate);
    t.Field("CardBest", &MYDailyTunnel::CardBest);
    t.Field("BestCaption", &MYDailyTunnel::BestCaption);
    t.Field("PastDaysPanel", &MYDailyTunnel::PastDaysPanel);
    t.Field("PastDaysLeft", &MYDailyTunnel::PastDaysLeft);
    t.Field("PastDaysRight", &MYDailyTunnel::PastDaysRight);
    t.Field("Ghost", &MYDailyTunnel::Ghost);
    t.Field("GhostText", &MYDailyTunnel::GhostText);
    t.Field("SettingsGhostText", &MYDailyTunnel::SettingsGhostText);
    t.Field("ghostAlpha", &MYDailyTunnel::ghostAlpha);
    t.Op("PastDays_Click", &MYDailyTunnel::PastDays_Click);
    t.Op("PastDaysBack", &MYDailyTunnel::PastDaysBack);
    t.Op("GhostOnOff", &MYDailyTunnel::GhostOnOff);
}

void MYDailyTunnel::Awake() {
    Instance = this;
}

void MYDailyTunnel::Start() {
    RemoveOldDays();
    ShowCard();
    ShowSwitch();
    HideGhost();
}

void MYDailyTunnel::Update() {
    // A date comparison per frame; the card is written again only when the day changed.
    if (!(platform::UtcToday() == cardDate_)) {
        ShowCard();
    }
    platform::GameObject* ghost = Ghost.Get();
    if (!playing_ || ghost == nullptr) {
        return;
    }
    const float blend = platform::Clock::Current()->FixedStepFraction();
    ghost->transform().SetPosition(glm::mix(ghostFrom_.position, ghostTo_.position, blend));
    // Rotations are blended as quaternions: from 180 to -179.5 degrees slerp turns half a degree,
    // where mixing the angles would swing 359.5 the other way.
    ghost->transform().SetRotation(glm::slerp(platform::EulerToQuat(ghostFrom_.angles),
                                              platform::EulerToQuat(ghostTo_.angles), blend));
}

// Adding a constant, xor-shifting and multiplying by an odd number can each be undone, so two
// different days never share a seed. Another constant, or another DateCode, would give the days
// other tunnels.
uint64_t MYDailyTunnel::SeedOf(const platform::UtcDate& date) {
    // SplitMix64 of the day's number: neighbouring days give unrelated tunnels.
    uint64_t z = static_cast<uint64_t>(DateCode(date)) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool MYDailyTunnel::GhostShown() {
    const platform::Settings& store = platform::Settings::Current();
    return !store.HasKey(kGhostKey) || store.GetInt(kGhostKey) != 0;
}

// The best counts only while its stored date is today's, so nothing has to reset the keys at
// midnight. A negative value reads as 0.
int32_t MYDailyTunnel::TodaysBest() const {
    const platform::Settings& store = platform::Settings::Current();
    if (!store.HasKey(kDateKey) ||
        store.GetString(kDateKey) != platform::IsoDate(platform::UtcToday())) {
        return 0;
    }
    return std::max(store.GetInt(kBestKey), 0);
}

void MYDailyTunnel::ShowCard() {
    cardDate_ = platform::UtcToday();
    SetLabel(CardDate, platform::IsoDate(cardDate_));
    const int32_t best = TodaysBest();
    SetLabel(CardBest, best > 0 ? "Today's best " + std::to_string(best) : "Not flown today");
}

void MYDailyTunnel::ShowSwitch() {
    const char* label = GhostShown() ? "ON" : "OFF";
    SetLabel(GhostText, label);
    SetLabel(SettingsGhostText, label);
}

void MYDailyTunnel::GhostOnOff() {
    Click();
    platform::Settings::Current().SetInt(kGhostKey, GhostShown() ? 0 : 1);
    ShowSwitch();
    // Off takes effect at once. On waits for the next daily RunStart, since that is where a
    // recording is loaded and the object activated.
    if (!GhostShown()) {
        HideGhost();
    }
}

void MYDailyTunnel::RemoveOldDays() {
    platform::Settings& store = platform::Settings::Current();
    // 1 - 30 steps back 29 days, which makes 30 with today: on 2027-01-30 the oldest day kept is
    // 2027-01-01. Records whose name is not a date are left alone.
    const int64_t oldest =
        platform::DayNumberOf(platform::AddDays(platform::UtcToday(), 1 - kKeptDays));
    for (const std::string& name : store.RecordNames()) {
        const std::optional<platform::UtcDate> day = platform::ParseIsoDate(name);
        if (day && platform::DayNumberOf(*day) < oldest) {
            store.RemoveRecord(name);
        }
    }
}

// Getting the score takes a full Load, so a damaged recording is found here instead of showing a
// wrong number in the list. `best` is unchanged on false.
bool MYDailyTunnel::BestOfDay(const platform::UtcDate& day, int32_t& best) {
    const std::string name = platform::IsoDate(day);
    const std::optional<std::string> bytes = platform::Settings::Current().GetRecord(name);
    if (!bytes) {
        return false;
    }
    GhostRecording check;
    std::string why;
    if (!check.Load(*bytes, DateCode(day), why)) {
        platform::Log::Warning("MYDailyTunnel: the recording of " + name + " is damaged (" + why +
                               "); dropped");
        platform::Settings::Current().RemoveRecord(name);
        return false;
    }
    best = check.Score();
    return true;
}

void MYDailyTunnel::PastDays_Click() {
    Click();
    const platform::UtcDate today = platform::UtcToday();
    std::string columns[2];
    for (int i = 0; i < kKeptDays; ++i) {
        const platform::UtcDate day = platform::AddDays(today, -i);
        int32_t best = 0;
        // Today's best is in the keys even when its recording could not be kept.
        const bool flown = i == 0 ? (best = TodaysBest()) > 0 : BestOfDay(day, best);
        std::string& column = columns[i / kColumnLines];
        if (!column.empty()) {
            column += '\n';
        }
        column += platform::IsoDate(day) + (flown ? "   " + std::to_string(best) : "   -");
    }
    SetLabel(PastDaysLeft, columns[0]);
    SetLabel(PastDaysRight, columns[1]);
    if (PastDaysPanel) {
        PastDaysPanel->SetActive(true);
    }
}

void MYDailyTunnel::PastDaysBack() {
    Click();
    if (PastDaysPanel) {
        PastDaysPanel->SetActive(false);
    }
}

// The old ghost is put away before the early return, so a run that is not daily does not start
// with one in view. runDate_ is set before LoadGhost, which checks the recording against it.
void MYDailyTunnel::RunStart(bool daily) {
    SetLabel(BestCaption, daily ? "Today's best" : "BEST");
    recording_ = daily;
    playing_ = false;
    HideGhost();
    if (!daily) {
        return;
    }
    runDate_ = platform::UtcToday();
    recorder_.Begin(DateCode(runDate_));
    if (GhostShown() && LoadGhost(platform::IsoDate(runDate_))) {
        DressGhost();
        playing_ = ghostModel_ != nullptr;
        // Until it flies, the ghost waits where the ship does.
        if (const MYPlayerScript* ship = MYPlayerScript::Instance.Get()) {
            const platform::Transform& start = ship->transform();
            // Equal poses make Update's blend stand still through the countdown, until FixedUpdate
            // brings the first recorded pose.
            ghostFrom_ = ghostTo_ = GhostPose{start.Position(), start.EulerAngles()};
        }
    }
}

bool MYDailyTunnel::LoadGhost(const std::string& day) {
    const std::optional<std::string> bytes = platform::Settings::Current().GetRecord(day);
    if (!bytes) {
        return false;
    }
    std::string why;
    if (!player_.Load(*bytes, DateCode(runDate_), why)) {
        platform::Log::Warning("MYDailyTunnel: the recording of " + day + " is damaged (" + why +
                               "); dropped");
        platform::Settings::Current().RemoveRecord(day);
        return false;
    }
    // A recording without steps can pass Load but has nothing to fly, so it counts as no ghost.
    return player_.Steps() > 0;
}

// Settles the run under the day it began: one that crossed midnight is stored for the day before,
// and ShowCard then finds no best for the new day. It must follow RunStart(true), which sets the
// runDate_ and recorder_ used here.
int32_t MYDailyTunnel::RunOver(int32_t score, bool& newBest) {
    recording_ = false;
    playing_ = false;
    HideGhost();
    platform::Settings& store = platform::Settings::Current();
    const std::string day = platform::IsoDate(runDate_);
    // A new date (midnight passed since the stored best) starts the day's best from 0.
    int32_t best = store.HasKey(kDateKey) && store.GetString(kDateKey) == day
                       ? std::max(store.GetInt(kBestKey), 0)
                       : 0;
    // A tie is no new best: 120 against 120 keeps the earlier recording.
    newBest = score > best;
    if (newBest) {
        best = score;
        store.SetInt(kBestKey, best);
        store.SetString(kDateKey, day);
        // Finish returns a view into recorder_'s own bytes, so it is used before the next Begin. A
        // run that beat nothing is not finished; the next daily RunStart discards it.
        store.SetRecord(day, recorder_.Finish(score));
    }
    RemoveOldDays();
    ShowCard();
    return best;
}

void MYDailyTunnel::FixedUpdate() {
    if (!recording_) {
        return;
    }
    platform::GameObject* ship = MYSpawnManager::player.Get();
    MYPlayerScript* script = ship != nullptr ? ship->GetComponent<MYPlayerScript>() : nullptr;
    if (script == nullptr) {
        return;
    }
    // Steps of flight only, as the ship counts them: not while counting down, not after the
    // crash. At time scale 0 (pause) there are no fixed steps at all.
    const MyCountDown* countdown = ship->GetComponent<MyCountDown>();
    // These tests gate recording and playing together. That keeps the ghost in step: its tenth
    // pose comes at the tenth step of this flight, however long the countdown or a pause took.
    if ((countdown != nullptr && countdown->countDown) || !script->IsCollisionOneTime ||
        !ship->ActiveInHierarchy()) {
        return;
    }
    const platform::Transform& pose = ship->transform();
    // Once the recording is full Add returns false; the run goes on, and a ghost made from it ends
    // at that step.
    recorder_.Add(GhostPose{pose.Position(), pose.EulerAngles()});
    if (!playing_) {
        return;
    }
    GhostPose next;
    platform::GameObject* ghost = Ghost.Get();
    if (ghost == nullptr || !player_.Next(next)) {
        // The recorded run ended here.
        playing_ = false;
        HideGhost();
        return;
    }
    // The newer pose becomes the older one, and Update draws between the two; the exact pose set
    // below holds until then.
    ghostFrom_ = ghostTo_;
    ghostTo_ = next;
    ghost->transform().SetPosition(next.position);
    ghost->transform().SetEulerAngles(next.angles);
}

void MYDailyTunnel::HideGhost() {
    if (Ghost) {
        Ghost->SetActive(false);
    }
}

// Builds the copy afresh at each daily start that has a recording, so it shows the model the ship
// has now. ghostModel_ is null after a failure, and RunStart reads that to decide whether the
// ghost plays.
void MYDailyTunnel::DressGhost() {
    platform::GameObject* ghost = Ghost.Get();
    MYPlayerScript* ship = MYPlayerScript::Instance.Get();
    platform::GameObject* model = ship != nullptr ? ship->currentShipModel.Get() : nullptr;
    if (ghost == nullptr || model == nullptr) {
        platform::Log::Warning("MYDailyTunnel: no Ghost object or ship model; no ghost is shown");
        ghostModel_ = nullptr;
        return;
    }
    if (platform::GameObject* old = ghostModel_.Get()) {
        platform::DestroyImmediate(old);
    }
    ghost->SetActive(true);
    platform::World* world = gameObject().GetWorld();
    platform::GameObject* copy =
        world != nullptr ? world->Instantiate(*model, &ghost->transform()) : nullptr;
    if (copy == nullptr) {
        ghostModel_ = nullptr;
        ghost->SetActive(false);
        return;
    }
    // The copy takes the model's local offset, turn and scale, so it sits under the ghost object
    // just as the model sits under its own parent.
    const platform::Transform& own = model->transform();
    copy->transform().SetLocalPosition(own.LocalPosition());
    copy->transform().SetLocalRotation(own.LocalRotation());
    copy->transform().SetLocalScale(own.LocalScale());
    // It touches nothing: whatever collider or body the model carries goes.
    std::vector<platform::Collider*> colliders;
    copy->GetComponentsInChildren(colliders);
    for (platform::Collider* collider : colliders) {
        platform::DestroyImmediate(collider);
    }
    std::vector<platform::Rigidbody*> bodies;
    copy->GetComponentsInChildren(bodies);
    for (platform::Rigidbody* body : bodies) {
        platform::DestroyImmediate(body);
    }
    // See-through copies of the model's looks: parts of one look share one material again,
    // so the ghost draws in as few batches as the ship.
    std::vector<platform::MeshRenderer*> renderers;
    copy->GetComponentsInChildren(renderers);
    for (platform::MeshRenderer* renderer : renderers) {
        renderer->transparent = true;
        // Only alpha is set; each part keeps its own red, green and blue.
        renderer->color.a = ghostAlpha;
    }
    ghostModel_ = copy;
    ghost->transform().SetPosition(ship->transform().Position());
    ghost->transform().SetRotation(ship->transform().Rotation());
}
