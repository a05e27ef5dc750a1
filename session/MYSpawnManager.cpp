/*
 * Carries the session from the main menu through a run to the game-over panel, and lays the track
 * the ship flies along. A mode button sets currGameMode and then calls Restart, which reads it for
 * the best score and the one-life rule, resets the score and the ship, and lays the first pieces.
 * During the run Update shows the score and TunnelStep answers the ship's spawn flag with a
 * further piece. Run pieces and menu scenery share tunnelList, and menuBackdrop tells which of the
 * two stands there. Switches, volumes and best scores are kept in the settings store between
 * sessions.
 */
#include "session/MYSpawnManager.h"

#include "platform/ads/Ads.h"

#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/random/Random.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"
#include "platform/settings/Settings.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "session/MYTutorialAnm.h"
#include "session/MyCountDown.h"
#include "ship/MYPlayerScript.h"
#include "tunnel/MYTunnel.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

platform::Ref<platform::GameObject> MYSpawnManager::player;
int32_t MYSpawnManager::currMenuMode = 0;
bool MYSpawnManager::controllerLeft = false;
int32_t MYSpawnManager::currScoreInt = 0;
// The initial values of both switches hold until Start reads the stored ones.
bool MYSpawnManager::music = true;
bool MYSpawnManager::sfx = true;

namespace {

// These spellings are the keys of values already saved on a player's device, so a changed spelling
// makes the old value read as missing. The two sound switches and the side are stored as text, the
// volumes, ship index and mine unlock as integers.
constexpr std::string_view kMusicKey = "MenuMusicB";
constexpr std::string_view kSoundKey = "SoundEffectsB";
constexpr std::string_view kSideKey = "controllerLeft";
constexpr std::string_view kShipKey = "currentlySelectedIndex";
constexpr std::string_view kMineKey = "unlockmine";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kMusicVolumeKey = "musicVolume";
constexpr std::string_view kSoundVolumeKey = "soundVolume";
// Serves as the default for a missing volume, as the upper limit, and as the divisor that turns a
// percentage into a gain.
constexpr int kFullVolume = 100;

constexpr glm::vec3 kRunStartPosition{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kRunStartAngles{20.0f, 180.0f, 0.0f};

// Reads a stored switch; a missing key gives the default silently, text that is no
// true/false form gives the default with a log line (and the key is left as it is).
bool ReadSwitch(std::string_view key, bool fallback) {
    platform::Settings& store = platform::Settings::Current();
    if (!store.HasKey(key)) {
        return fallback;
    }
    const std::string text = store.GetString(key);
    // The condition asks whether the text could be parsed, not whether it says true, so a stored
    // false is returned as false and does not fall through to the default.
    if (const std::optional<bool> value = platform::ParseBool(text)) {
        return *value;
    }
    platform::Log::Warning("MYSpawnManager: stored \"" + std::string(key) + "\" holds \"" + text +
                           "\", not true or false; using " + platform::BoolToText(fallback));
    return fallback;
}

// Like the helpers below, it accepts an unset reference and does nothing, so a scene without that
// label or panel still works.
void SetLabel(const platform::Ref<platform::Text>& label, std::string_view text) {
    if (label) {
        label->SetText(text);
    }
}

// Writes a number as plain decimal digits without allocating (the label keeps its storage).
void SetNumber(const platform::Ref<platform::Text>& label, int32_t value) {
    if (!label) {
        return;
    }
    // The longest int32_t, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room. to_chars writes no terminating zero, so the length comes from result.ptr: 57 gives a
    // view of 2 characters.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    label->SetText(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

void SetShown(const platform::Ref<platform::GameObject>& panel, bool shown) {
    if (panel) {
        panel->SetActive(shown);
    }
}

// Switches the canvas component, not its whole object as SetShown does. The share and ship
// overlays go through here, the panels through SetShown.
void SetDrawn(const platform::Ref<platform::Canvas>& overlay, bool drawn) {
    if (overlay) {
        overlay->SetEnabled(drawn);
    }
}

void Play(const platform::Ref<platform::AudioSource>& source) {
    if (source) {
        source->Play();
    }
}

void Stop(const platform::Ref<platform::AudioSource>& source) {
    if (source) {
        source->Stop();
    }
}

} // namespace

// The quoted names are separate from the C++ identifiers: renaming a member leaves its registered
// name alone, and changing the string changes the name others must use for it.
void MYSpawnManager::Describe(platform::TypeBuilder<MYSpawnManager>& t) {
    t.Static("player", &MYSpawnManager::player);
    t.Static("currMenuMode", &MYSpawnManager::currMenuMode);
    t.Static("controllerLeft", &MYSpawnManager::controllerLeft);
    t.Static("currScoreInt", &MYSpawnManager::currScoreInt);
    t.Static("music", &MYSpawnManager::music);
    t.Static("sfx", &MYSpawnManager::sfx);

    t.Field("playerShipIndex", &MYSpawnManager::playerShipIndex);
    t.Field("gameOver", &MYSpawnManager::gameOver);
    t.Field("currGameMode", &MYSpawnManager::currGameMode);
    t.Field("MenuMusic", &MYSpawnManager::MenuMusic);
    t.Field("ButtonSFX", &MYSpawnManager::ButtonSFX);
    t.Field("blackShadePrefabRef", &MYSpawnManager::blackShadePrefabRef);
    t.Field("shareFB", &MYSpawnManager::shareFB);
    t.Field("GamePlayGlobal", &MYSpawnManager::GamePlayGlobal);
    t.Field("FBship", &MYSpawnManager::FBship);
    t.Field("MainMenuPanel", &MYSpawnManager::MainMenuPanel);
    t.Field("ModeSelect", &MYSpawnManager::ModeSelect);
    t.Field("GameOverPanel", &MYSpawnManager::GameOverPanel);
    t.Field("GamePlayPanel", &MYSpawnManager::GamePlayPanel);
    t.Field("UnlockShip", &MYSpawnManager::UnlockShip);
    t.Field("MusicMenuPanel", &MYSpawnManager::MusicMenuPanel);
    t.Field("HelpPanel", &MYSpawnManager::HelpPanel);
    t.Field("CurrentScore", &MYSpawnManager::CurrentScore);
    t.Field("HighScore", &MYSpawnManager::HighScore);
    t.Field("CerrentScorGamePlay", &MYSpawnManager::CerrentScorGamePlay);
    t.Field("Musictext", &MYSpawnManager::Musictext);
    t.Field("Soundtext", &MYSpawnManager::Soundtext);
    t.Field("JoyStick", &MYSpawnManager::JoyStick);
    t.Field("animationBool", &MYSpawnManager::animationBool);
    t.Field("NewBest", &MYSpawnManager::NewBest);
    t.Field("BestGamePlay", &MYSpawnManager::BestGamePlay);
    t.Field("MusicVolumeSlider", &MYSpawnManager::MusicVolumeSlider);
    t.Field("SoundVolumeSlider", &MYSpawnManager::SoundVolumeSlider);
    t.Field("MusicVolumetext", &MYSpawnManager::MusicVolumetext);
    t.Field("SoundVolumetext", &MYSpawnManager::SoundVolumetext);

    t.TemplateWith<MYTunnel>("t1t0", &MYSpawnManager::t1t0);
    t.TemplateWith<MYTunnel>("t1t1", &MYSpawnManager::t1t1);
    t.TemplateWith<MYTunnel>("t1t2", &MYSpawnManager::t1t2);
    t.TemplateWith<MYTunnel>("t1t3", &MYSpawnManager::t1t3);
    t.TemplateWith<MYTunnel>("t2t0", &MYSpawnManager::t2t0);
    t.TemplateWith<MYTunnel>("t2t1", &MYSpawnManager::t2t1);
    t.TemplateWith<MYTunnel>("t2t2", &MYSpawnManager::t2t2);
    t.TemplateWith<MYTunnel>("t3t0", &MYSpawnManager::t3t0);
    t.TemplateWith<MYTunnel>("t3t1", &MYSpawnManager::t3t1);
    t.TemplateWith<MYTunnel>("t3t2", &MYSpawnManager::t3t2);
    t.TemplateWith<MYTunnel>("t3t3", &MYSpawnManager::t3t3);
    t.TemplateWith<MYTunnel>("t3t4", &MYSpawnManager::t3t4);
    t.TemplateWith<MYTunnel>("t3t5", &MYSpawnManager::t3t5);
    t.TemplateWith<MYTunnel>("t3t6", &MYSpawnManager::t3t6);
    t.Field("lastTunnelPosition", &MYSpawnManager::lastTunnelPosition);
    t.Field("currTheme", &MYSpawnManager::currTheme);
    t.Field("power2", &MYSpawnManager::power2);
    t.Field("tunnelList", &MYSpawnManager::tunnelList);
    t.Field("passedTen", &MYSpawnManager::passedTen);
    t.Field("slowCounter", &MYSpawnManager::slowCounter);
    t.Field("prevTunnel", &MYSpawnManager::prevTunnel);
    t.Field("sameCounter", &MYSpawnManager::sameCounter);

    t.Op("PlayClick", &MYSpawnManager::PlayClick);
    t.Op("SurvivalMode", &MYSpawnManager::SurvivalMode);
    t.Op("ProMode", &MYSpawnManager::ProMode);
    t.Op("MineMode", &MYSpawnManager::MineMode);
    t.Op("DailyMode", &MYSpawnManager::DailyMode);
    t.Op("Restart", &MYSpawnManager::Restart);
    t.Op("Pause", &MYSpawnManager::Pause);
    t.Op("Resume", &MYSpawnManager::Resume);
    t.Op("StopGame", &MYSpawnManager::StopGame);
    t.Op("MainMenu_Click", &MYSpawnManager::MainMenu_Click);
    t.Op("BackPressed", &MYSpawnManager::BackPressed);
    t.Op("BackShare", &MYSpawnManager::BackShare);
    t.Op("FBClick", &MYSpawnManager::FBClick);
    t.Op("FBBack", &MYSpawnManager::FBBack);
    t.Op("UnlockShip_Click", &MYSpawnManager::UnlockShip_Click);
    t.Op("Music_Click", &MYSpawnManager::Music_Click);
    t.Op("Help_Click", &MYSpawnManager::Help_Click);
    t.Op("MusicOnOff", &MYSpawnManager::MusicOnOff);
    t.Op("SFXOnOff", &MYSpawnManager::SFXOnOff);
    t.Op("LeftRightPressed", &MYSpawnManager::LeftRightPressed);
    t.Op("ButtonClickSFX", &MYSpawnManager::ButtonClickSFX);
    t.Op("SetHighScores", &MYSpawnManager::SetHighScores);
    t.Op("QuitGame", &MYSpawnManager::QuitGame);
    t.Op("MusicVolume", &MYSpawnManager::MusicVolume);
    t.Op("SoundVolume", &MYSpawnManager::SoundVolume);
}

// Brings everything to the main menu state: panels first, then the stored switches and volumes,
// then the player, and the scenery last. The switches have to be read before the music starts,
// because they decide whether it does.
void MYSpawnManager::Start() {
    SetDrawn(shareFB, false);
    SetDrawn(FBship, false);
    SetShown(MainMenuPanel, true);
    SetShown(ModeSelect, false);
    SetShown(GameOverPanel, false);
    SetShown(GamePlayPanel, false);
    SetShown(UnlockShip, false);
    SetShown(MusicMenuPanel, false);
    SetShown(HelpPanel, false);

    // The lookup by name replaces whatever the field held before.
    GamePlayGlobal = platform::Find("GamePlayGlobal");
    if (!GamePlayGlobal) {
        platform::Log::Warning(
            "MYSpawnManager: no object \"GamePlayGlobal\"; new best scores are not posted");
    }

    music = ReadSwitch(kMusicKey, true);
    sfx = ReadSwitch(kSoundKey, true);
    SetLabel(Musictext, music ? "ON" : "OFF");
    SetLabel(Soundtext, sfx ? "ON" : "OFF");
    LoadVolume(kMusicVolumeKey, MusicVolumeSlider.Get(), MusicVolumetext,
               static_cast<int>(platform::SoundGroup::Music));
    LoadVolume(kSoundVolumeKey, SoundVolumeSlider.Get(), SoundVolumetext,
               static_cast<int>(platform::SoundGroup::Sound));
    // Both group volumes have been set by now, so the menu music starts at the stored level and
    // not at full volume.
    if (music) {
        Play(MenuMusic);
    }

    slowCounter = 0;
    platform::Input::setMultiTouchEnabled(false);

    // The reference is kept while the object is switched off, and Restart uses it to switch the
    // ship on for a run.
    player = platform::Find("Player");
    if (player) {
        player->SetActive(false);
    } else {
        platform::Log::Warning("MYSpawnManager: no object \"Player\"; runs cannot start");
    }

    currMenuMode = kMenuMain;

    controllerLeft = ReadSwitch(kSideKey, false);
    SetLabel(JoyStick, controllerLeft ? "Left" : "Right");

    // The live score shows a new number every few frames of a run; with its digits ready
    // the label never has to rasterise one in flight.
    if (CerrentScorGamePlay) {
        CerrentScorGamePlay->ReserveGlyphs(kDigits);
    }
    LayBackdrop();
}

// Lays a row of the current theme's first piece from z 0 onward, as scenery behind the menu. It
// appends to tunnelList without emptying it, so a caller coming from a run must call RemovePieces
// first. lastTunnelPosition is not moved, because this row is no part of a run's track.
void MYSpawnManager::LayBackdrop() {
    // Indexed by currTheme, which counts from 0 while the template names count from 1: theme 0
    // takes t1t0 and theme 2 takes t3t0.
    const platform::TemplateRef* firsts[] = {&t1t0, &t2t0, &t3t0};
    // The range test comes before the indexing, and a theme outside it gives an empty reference
    // that ends in the warning below.
    const platform::TemplateRef tmpl =
        currTheme >= 0 && currTheme < kThemes ? *firsts[currTheme] : platform::TemplateRef{};
    if (!tmpl || tmpl.tmpl->root == nullptr) {
        platform::Log::Warning("MYSpawnManager: no piece for the main menu's scenery in theme " +
                               std::to_string(currTheme));
        return;
    }
    const platform::Transform& own = tmpl.tmpl->root->transform();
    for (int32_t i = 0; i < kBackdropPieces; ++i) {
        glm::vec3 position = own.Position();
        // Only z is replaced: x, y and the rotation stay as the template's root has them. Piece 0
        // stands at 0, piece 1 one spacing further.
        position.z = static_cast<float>(i) * kPieceSpacing;
        platform::GameObject* piece = platform::Instantiate(tmpl, position, own.Rotation());
        if (piece == nullptr) {
            continue;
        }
        if (auto* tunnel = piece->GetComponent<MYTunnel>()) {
            tunnel->scenery = true;
        }
        tunnelList.push_back(piece);
    }
    // Set only once a template was found. It spares MainMenu_Click from laying the scenery twice
    // and keeps LayAheadOfVideo idle until RebuildTunnel clears it.
    menuBackdrop = true;
}

void MYSpawnManager::Update() {
    // TunnelStep and LayAheadOfVideo use player without testing it, so this check has to stay
    // ahead of both.
    if (!player) {
        return;
    }
    SetNumber(CerrentScorGamePlay, currScoreInt);
    TunnelStep();
    LayAheadOfVideo();
}

// A rewarded video that flies down the run's own track (the desktop's built-in one) would
// run out of it within a few seconds: the ship stands still, so no piece passes behind it.
// The track is laid ahead of the video's camera instead, one piece a frame at most, as far as
// a run starts with ahead of the ship. These are the run's next pieces, laid early; the ship
// meets them when the run goes on.
void MYSpawnManager::LayAheadOfVideo() {
    const platform::Ads* ads = platform::Ads::Current();
    const platform::Transform* view = ads != nullptr ? ads->VideoViewpoint() : nullptr;
    if (view == nullptr || menuBackdrop || !player->ActiveInHierarchy()) {
        return;
    }
    // Measures from the camera to the next free place on the track. RebuildTunnel leaves
    // lastTunnelPosition at kRunStartPieces spacings, so a camera at z 0 asks for nothing, and one
    // that has moved forward gets a piece. Pieces laid here do not raise passedTen, so they do not
    // bring the next theme closer.
    if (lastTunnelPosition - view->Position().z < kRunStartPieces * kPieceSpacing) {
        LayPiece();
    }
}

void MYSpawnManager::PlayClick() {
    ButtonClickSFX();
    SetShown(MainMenuPanel, false);
    SetShown(ModeSelect, true);
}

void MYSpawnManager::SurvivalMode() {
    HintCheck();
    ButtonClickSFX();
    currGameMode = kModeSurvival;
    Restart();
}

void MYSpawnManager::ProMode() {
    HintCheck();
    ButtonClickSFX();
    currGameMode = kModePro;
    Restart();
}

void MYSpawnManager::MineMode() {
    HintCheck();
    ButtonClickSFX();
    // Read fresh on every press: the share unlock may have been stored since the last one.
    if (platform::Settings::Current().GetInt(kMineKey) != kMineUnlocked) {
        SetDrawn(shareFB, true);
        return;
    }
    currGameMode = kModeMine;
    Restart();
}

void MYSpawnManager::DailyMode() {
    HintCheck();
    ButtonClickSFX();
    currGameMode = kModeDaily;
    Restart();
}

// Starts a run in the mode held by currGameMode, whether it comes from a mode button or follows an
// earlier run. The ship is placed and reset before the track is rebuilt, and each use of player or
// ship is guarded, so a scene without them still gets its panels and track.
void MYSpawnManager::Restart() {
    SetShown(ModeSelect, false);
    SetShown(GameOverPanel, false);
    SetShown(GamePlayPanel, true);

    platform::Settings& store = platform::Settings::Current();
    // With no ship chosen yet, index 0 is used.
    playerShipIndex = store.HasKey(kShipKey) ? store.GetInt(kShipKey) : 0;

    MYPlayerScript* ship = nullptr;
    if (player) {
        player->SetActive(true);
        ship = player->GetComponent<MYPlayerScript>();
        if (ship != nullptr) {
            ship->SetJoyStick();
        } else {
            platform::Log::Warning("MYSpawnManager: \"Player\" has no MYPlayerScript");
        }
    } else {
        platform::Log::Warning("MYSpawnManager: Restart without a player object");
    }

    currScoreInt = 0;
    // Pause leaves the time scale at 0. Without this line a run restarted from the pause menu
    // would stand still.
    platform::Time::setTimeScale(1.0f);
    gameOver = false;
    // Forgetting the reported templates lets WarnMissingTemplate speak again, once, in the new
    // run.
    missingReported_.clear();
    ShowRunBest();

    if (player) {
        platform::Transform& placement = player->transform();
        placement.SetPosition(kRunStartPosition);
        placement.SetEulerAngles(kRunStartAngles);
        if (auto* body = player->GetComponent<platform::Rigidbody>()) {
            // Moving the transform does not stop the body, so without this the speed of the
            // previous run would carry over into the new one.
            body->SetVelocity(glm::vec3(0.0f));
        }
    }

    if (MyCountDown* countdown = CountDown()) {
        countdown->ReStart();
    }
    if (ship != nullptr) {
        ship->Restart();
        ship->SetShip(playerShipIndex);
        // A daily attempt is one life: the first crash ends it, no video is offered.
        ship->IsRewarded = currGameMode != kModeDaily;
    }

    int32_t best = 0;
    std::string_view key;
    std::string_view message;
    // The result is not tested: for a mode without a stored best, BestOf leaves best alone, and
    // StartRunMarks receives the 0 set above.
    BestOf(currGameMode, best, key, message);
    StartRunMarks(best);
    RebuildTunnel();
}

// Destroys what is left of the track or the scenery and empties the list. A piece that removed
// itself leaves a null entry behind, so during a run tunnelList keeps growing until this call
// clears it.
void MYSpawnManager::RemovePieces() {
    for (const platform::Ref<platform::GameObject>& piece : tunnelList) {
        // A piece that already removed itself reads as null and is skipped.
        if (piece) {
            platform::Destroy(piece.Get());
        }
    }
    tunnelList.clear();
}

// Replaces whatever stands in tunnelList with a fresh track from z 0. The position has to be reset
// before the loop, since LayPiece continues from it. The theme, passedTen and the current pick are
// not touched here, so the first pieces may repeat the template used last.
void MYSpawnManager::RebuildTunnel() {
    lastTunnelPosition = 0.0f;
    menuBackdrop = false;
    RemovePieces();
    for (int32_t i = 0; i < kRunStartPieces; ++i) {
        LayPiece();
    }
}

// Chooses the template for the next piece and repeats each choice for kPlacementsPerPick
// placements. Were that 3, a pick would set the counter to 3, the next two calls would lower it to
// 2 and 1 and return the same template, and the call that reaches 0 would draw again. Because
// currTheme is read only when drawing, a theme change shows once the current pick is used up. An
// empty prevTunnel forces a new draw at once.
platform::TemplateRef MYSpawnManager::GetTunnel() {
    --sameCounter;
    if (sameCounter > 0 && prevTunnel) {
        return prevTunnel;
    }
    sameCounter = kPlacementsPerPick;
    platform::Random& random = LayoutSource();
    platform::TemplateRef pick;
    switch (currTheme) {
    case 0: {
        const platform::TemplateRef* choices[] = {&t1t0, &t1t1, &t1t2, &t1t3};
        // Range includes both of its ends, so 0 to 3 reaches all four entries. The upper bound
        // must be changed along with the array, here and in the cases below.
        pick = *choices[random.Range(0, 3)];
        break;
    }
    case 1: {
        const platform::TemplateRef* choices[] = {&t2t0, &t2t1, &t2t2};
        pick = *choices[random.Range(0, 2)];
        break;
    }
    case 2: {
        const platform::TemplateRef* choices[] = {&t3t0, &t3t1, &t3t2, &t3t3, &t3t4, &t3t5, &t3t6};
        pick = *choices[random.Range(0, 6)];
        break;
    }
    // An unknown theme leaves pick empty. LayPiece then logs it and lays nothing.
    default:
        break;
    }
    prevTunnel = pick;
    return pick;
}

// Advances the theme, tells the ship which one is current, and lays one piece when the ship has
// asked for it. A power-up may follow, if the score, the draw and the waiting time all allow it.
// Update calls this every frame, so most of the work sits behind the spawn flag.
void MYSpawnManager::TunnelStep() {
    // passedTen counts the pieces laid by this step, not those of RebuildTunnel or
    // LayAheadOfVideo. The theme moves on in the call after the count is reached.
    if (passedTen == kPiecesPerTheme) {
        passedTen = 0;
        ++currTheme;
    }
    // Wrapping in the same call as the increment keeps the value kThemes from reaching the ship or
    // GetTunnel.
    if (currTheme == kThemes) {
        currTheme = 0;
    }
    auto* ship = player->GetComponent<MYPlayerScript>();
    if (ship == nullptr) {
        return;
    }
    ship->currTheme = currTheme;
    if (!ship->spawn) {
        return;
    }
    ++passedTen;
    // LayPiece moves lastTunnelPosition on, so the place is noted first. Read afterwards, it would
    // put the power-up one spacing beyond the new piece.
    const float laidAt = lastTunnelPosition;
    LayPiece();
    // Clearing the flag makes one request lay one piece. Left set, it would add another piece
    // every frame.
    ship->spawn = false;
    // Counted per piece and ahead of the score test, so the wait also runs down at low scores. It
    // may go below 0, which means the same as 0.
    --slowCounter;
    if (currScoreInt <= kPowerUpScore) {
        return;
    }
    // One piece in kPowerUpChance passes. The draw is made before slowCounter is looked at, so it
    // is used up even while a wait is running. Swapping the two tests would change which numbers
    // the later picks receive from LayoutSource.
    if (LayoutSource().Range(0, kPowerUpChance - 1) != 0) {
        return;
    }
    if (slowCounter > 0) {
        return;
    }
    DropPowerUp(laidAt);
}

// Lays the next piece at lastTunnelPosition and moves that position on by one spacing.
// RebuildTunnel, TunnelStep and LayAheadOfVideo all add to the run's track through here, which
// keeps the pieces evenly spaced. A piece that could not be created is not entered in tunnelList.
void MYSpawnManager::LayPiece() {
    const platform::TemplateRef tmpl = GetTunnel();
    const float z = lastTunnelPosition;
    // The spacing moves on even without a piece, so the rest of the track keeps its places.
    lastTunnelPosition += kPieceSpacing;
    if (!tmpl || tmpl.tmpl->root == nullptr) {
        char where[32];
        std::snprintf(where, sizeof where, "%g", static_cast<double>(z));
        platform::Log::Warning("MYSpawnManager: no tunnel piece template for theme " +
                               std::to_string(currTheme) + "; nothing laid at z " + where);
        return;
    }
    const platform::Transform& own = tmpl.tmpl->root->transform();
    glm::vec3 position = own.Position();
    platform::GameObject* piece = platform::Instantiate(tmpl, position, own.Rotation());
    if (piece == nullptr) {
        return;
    }
    // x and y come from the template's root, so a piece modelled off the axis stays off it, while
    // z comes from the track.
    position.z = z;
    piece->transform().SetPosition(position);
    tunnelList.push_back(piece);
    MarkDailyPiece(*piece);
}

// Places a power-up at the given z, on the axis with a chance of 3 in 7 or at one of four diagonal
// points with 1 in 7 each.
void MYSpawnManager::DropPowerUp(float z) {
    // Four diagonal points 3 units off the axis, and the axis itself for three draws of seven.
    static constexpr glm::vec2 kPoints[] = {{3.0f, 3.0f},  {-3.0f, -3.0f}, {3.0f, -3.0f},
                                            {-3.0f, 3.0f}, {0.0f, 0.0f},   {0.0f, 0.0f},
                                            {0.0f, 0.0f}};
    const glm::vec2 point = kPoints[LayoutSource().Range(0, 6)];
    // The wait starts even if no template is set, so a missing one is tried no more often than a
    // real drop. TunnelStep lowers the counter first and then tests it, so the earliest next drop
    // comes with the piece numbered kPowerUpWait after this one.
    slowCounter = kPowerUpWait;
    if (!power2 || power2.tmpl->root == nullptr) {
        WarnMissingTemplate(gameObject().Name(), "power2",
                            "MYSpawnManager: no power-up template (power2); none dropped");
        return;
    }
    platform::Instantiate(power2, glm::vec3(point.x, point.y, z),
                          power2.tmpl->root->transform().Rotation());
}

// Logs a missing template once for each pair of owner and field, until Restart clears the list.
// The text is not part of the comparison, so a different message for the same pair is dropped too.
void MYSpawnManager::WarnMissingTemplate(std::string_view owner, std::string_view field,
                                         std::string_view text) {
    for (const auto& [reportedOwner, reportedField] : missingReported_) {
        if (reportedOwner == owner && reportedField == field) {
            return;
        }
    }
    missingReported_.emplace_back(owner, field);
    platform::Log::Warning(std::string(text) + " (said once per run)");
}

// Freezes scaled time and, if music is on, changes from the run's music to the menu's. The run's
// source is paused and not stopped, because Resume counts on it keeping its position.
void MYSpawnManager::Pause() {
    platform::Time::setTimeScale(0.0f);
    currMenuMode = kMenuPaused;
    if (music) {
        if (platform::AudioSource* game = GameMusic()) {
            game->Pause();
        }
        Play(MenuMusic);
    }
}

void MYSpawnManager::Resume() {
    platform::Time::setTimeScale(1.0f);
    if (music) {
        if (platform::AudioSource* game = GameMusic()) {
            game->Play(); // continues a paused source from where it stopped
        }
        Stop(MenuMusic);
    }
}

void MYSpawnManager::StopGame() {
    if (player) {
        player->SetActive(false);
    }
    // Has to be set before BackPressed, which acts only in the main menu mode. After a pause the
    // mode would still be kMenuPaused and the call would do nothing.
    currMenuMode = kMenuMain;
    BackPressed();
}

// Returns to the main menu from any panel, with the same panels and overlays shown and hidden as
// in Start.
void MYSpawnManager::MainMenu_Click() {
    ButtonClickSFX();
    SetDrawn(shareFB, false);
    SetDrawn(FBship, false);
    SetShown(MainMenuPanel, true);
    SetShown(ModeSelect, false);
    SetShown(GameOverPanel, false);
    SetShown(GamePlayPanel, false);
    SetShown(UnlockShip, false);
    SetShown(MusicMenuPanel, false);
    SetShown(HelpPanel, false);
    // Back from a run, the menu stands over its own drifting scenery again, not over the
    // frozen obstacle of the crash, which would run through the title and the buttons.
    if (!menuBackdrop) {
        RemovePieces();
        LayBackdrop();
    }
}

void MYSpawnManager::BackPressed() {
    if (currMenuMode == kMenuMain) {
        MyCountDown::help = true;
    }
}

void MYSpawnManager::BackShare() {
    ButtonClickSFX();
    SetDrawn(shareFB, false);
    BackPressed();
}

void MYSpawnManager::FBClick() {
    ButtonClickSFX();
    SetDrawn(FBship, true);
}

void MYSpawnManager::FBBack() {
    ButtonClickSFX();
    SetDrawn(FBship, false);
}

void MYSpawnManager::UnlockShip_Click() {
    ButtonClickSFX();
    SetShown(UnlockShip, true);
}

void MYSpawnManager::Music_Click() {
    ButtonClickSFX();
    SetShown(MusicMenuPanel, true);
}

void MYSpawnManager::Help_Click() {
    ButtonClickSFX();
    SetShown(HelpPanel, true);
}

// Switches the music at once and stores the choice, which ReadSwitch picks up at the next Start.
void MYSpawnManager::MusicOnOff() {
    music = !music;
    if (music) {
        SetLabel(Musictext, "ON");
        Play(MenuMusic);
    } else {
        SetLabel(Musictext, "OFF");
        Stop(MenuMusic);
    }
    platform::Settings::Current().SetString(kMusicKey, platform::BoolToText(music));
}

void MYSpawnManager::SFXOnOff() {
    sfx = !sfx;
    SetLabel(Soundtext, sfx ? "ON" : "OFF");
    platform::Settings::Current().SetString(kSoundKey, platform::BoolToText(sfx));
}

void MYSpawnManager::LeftRightPressed() {
    ButtonClickSFX();
    controllerLeft = !controllerLeft;
    SetLabel(JoyStick, controllerLeft ? "Left" : "Right");
    // This key is written in lower case, unlike the two sound switches.
    platform::Settings::Current().SetString(kSideKey, controllerLeft ? "true" : "false");
    // Asks for the hint to be shown again for the new side. HintCheck consumes the flag at the
    // next mode button.
    animationBool = true;
}

void MYSpawnManager::ButtonClickSFX() {
    if (sfx) {
        Play(ButtonSFX);
    }
}

void MYSpawnManager::MusicVolume(int percent) {
    ApplyVolume(kMusicVolumeKey, percent, MusicVolumeSlider.Get(), MusicVolumetext,
                static_cast<int>(platform::SoundGroup::Music));
}

void MYSpawnManager::SoundVolume(int percent) {
    ApplyVolume(kSoundVolumeKey, percent, SoundVolumeSlider.Get(), SoundVolumetext,
                static_cast<int>(platform::SoundGroup::Sound));
}

// Takes one stored volume to the slider, the label and the sound group, so the three cannot
// disagree. ApplyVolume also ends here after storing, and so shows what was really saved. A stored
// 140 is used as 100 with a warning, and the stored value itself is left alone. group is a
// platform::SoundGroup passed as an int.
void MYSpawnManager::LoadVolume(std::string_view key, platform::Slider* slider,
                                const platform::Ref<platform::Text>& label, int group) {
    platform::Settings& store = platform::Settings::Current();
    int percent = store.HasKey(key) ? store.GetInt(key) : kFullVolume;
    if (percent < 0 || percent > kFullVolume) {
        const int kept = std::clamp(percent, 0, kFullVolume);
        platform::Log::Warning("MYSpawnManager: stored \"" + std::string(key) + "\" is " +
                               std::to_string(percent) + ", outside 0 to 100; using " +
                               std::to_string(kept));
        percent = kept;
    }
    if (slider != nullptr) {
        slider->SetValue(percent);
    }
    // The clamp above limits the number to three digits, so number and suffix need at most 5 of
    // the 16 characters. For 80 the view is "80 %", 2 + 2 characters long.
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, percent).ptr;
    const std::string_view suffix = " %";
    std::copy(suffix.begin(), suffix.end(), end);
    SetLabel(label, std::string_view(text, static_cast<size_t>(end - text) + suffix.size()));
    // The conversion to float comes before the division. In integers 80 / 100 would be 0 and mute
    // the group, where 0.8 is meant.
    platform::AudioSource::SetGroupVolume(static_cast<platform::SoundGroup>(group),
                                          static_cast<float>(percent) / kFullVolume);
}

void MYSpawnManager::ApplyVolume(std::string_view key, int percent, platform::Slider* slider,
                                 const platform::Ref<platform::Text>& label, int group) {
    // Clamping before storing keeps a value from the slider out of the range warning in
    // LoadVolume.
    platform::Settings::Current().SetInt(key, std::clamp(percent, 0, kFullVolume));
    LoadVolume(key, slider, label, group);
}

void MYSpawnManager::QuitGame() {
    ButtonClickSFX();
    platform::Log::Info("MYSpawnManager: quit from the menu");
    if (platform::World* world = gameObject().GetWorld()) {
        world->RequestQuit();
    }
}

// Closes a finished run: shows the game-over panel, hands out the points, reports the score and
// updates the best of the mode. The daily mode leaves early, as its best is handled by
// SetDailyHighScore.
void MYSpawnManager::SetHighScores() {
    SetShown(GameOverPanel, true);
    SetShown(GamePlayPanel, false);

    // Integer division drops the remainder: a score of 57 earns 5 points, and a score below 10
    // earns none.
    const int32_t points = currScoreInt / 10;
    if (platform::GameObject* shop = platform::Find("UnlockManager")) {
        platform::SendMessage(shop, "SetGameOverPoints", points);
    }

    SetNumber(CurrentScore, currScoreInt);
    // Hidden first, because an earlier run may have left the mark showing.
    SetShown(NewBest, false);
    // Every finished run, best or not: the achievements are decided there.
    if (GamePlayGlobal) {
        platform::SendMessage(GamePlayGlobal.Get(), "RunOver", currScoreInt);
    }

    if (currGameMode == kModeDaily) {
        SetDailyHighScore();
        return;
    }
    int32_t best = 0;
    std::string_view key;
    std::string_view message;
    if (!BestOf(currGameMode, best, key, message)) {
        platform::Log::Warning("MYSpawnManager: game mode " + std::to_string(currGameMode) +
                               " has no best score");
        return;
    }
    // Only a score above the stored best is a new one; an equal score is not.
    if (currScoreInt > best) {
        best = currScoreInt;
        platform::Settings::Current().SetInt(key, best);
        platform::SendMessage(GamePlayGlobal.Get(), message, best);
        SetShown(NewBest, true);
    }
    // best already holds the new score if there was one, so the label is right in both cases.
    SetNumber(HighScore, best);
}

// Gives the stored best of a mode, its settings key, and the message that posts it. For any other
// mode it returns false and leaves all three arguments as the caller set them. Both views point at
// string literals, so they stay valid after the call.
bool MYSpawnManager::BestOf(int32_t mode, int32_t& best, std::string_view& key,
                            std::string_view& message) {
    switch (mode) {
    case kModeSurvival:
        key = "survivalHigh";
        message = "PostSurvival";
        break;
    case kModePro:
        key = "proHigh";
        message = "PostProHigh";
        break;
    case kModeMine:
        key = "mineHigh";
        message = "PostMine";
        break;
    default:
        return false;
    }
    platform::Settings& store = platform::Settings::Current();
    best = store.HasKey(key) ? store.GetInt(key) : 0;
    return true;
}

// "BEST 57": written once at run start, so flight never formats it.
void MYSpawnManager::ShowRunBest() {
    if (!BestGamePlay) {
        return;
    }
    int32_t best = 0;
    std::string_view key;
    std::string_view message;
    if (!BestOf(currGameMode, best, key, message)) {
        // Without this the best of an earlier run in another mode would stay on the label.
        BestGamePlay->SetText("");
        return;
    }
    // The prefix takes 5 characters and an int32_t at most 11, so 24 are enough. The number is
    // written from index 5 on, over the zeros after the prefix, and 57 gives a view 7 characters
    // long.
    char text[24] = "BEST ";
    const auto end = std::to_chars(text + 5, text + sizeof text, best).ptr;
    BestGamePlay->SetText(std::string_view(text, static_cast<size_t>(end - text)));
}

// Starts the joystick hint if LeftRightPressed has asked for it. With no hint object the flag
// stays set, so the request waits for a later mode button. The hint is positioned before its
// animation is started, so that it appears on the side chosen last.
void MYSpawnManager::HintCheck() {
    MYTutorialAnm* hint = MYTutorialAnm::Instance.Get();
    if (hint != nullptr && animationBool) {
        hint->LeftRightPosition();
        animationBool = false;
        hint->startAnimating = true;
    }
}

MyCountDown* MYSpawnManager::CountDown() const {
    return player ? player->GetComponent<MyCountDown>() : nullptr;
}

// Null if the player, its countdown or the countdown's music is missing, which is why Pause and
// Resume test the result.
platform::AudioSource* MYSpawnManager::GameMusic() const {
    MyCountDown* countdown = CountDown();
    return countdown != nullptr ? countdown->GameMusic.Get() : nullptr;
}
