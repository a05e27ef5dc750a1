#pragma once
// The controller of the game scene, on the object "GamePlay": which menu panel is shown, the
// game mode and the start of a run in it, pause and leaving a run, the three persisted
// switches (music, sound effects, joystick side), the live score label and the per-mode best
// scores. It also owns the tunnel streaming fields, which the scene may set.
//
// The process-wide values below are read by the ship, the countdown, the tunnel pieces and
// the camera. Every operation runs on the main thread, from a button, a frame step or a call
// from another component.

#include "platform/random/Random.h"
#include "platform/scene/Component.h"
#include "platform/scene/FieldTypes.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class AudioSource;
class Canvas;
class Slider;
class Text;
} // namespace platform

class MyCountDown;

class MYSpawnManager : public platform::Component {
public:
    // Process-wide values.
    static platform::Ref<platform::GameObject> player; // the ship object "Player"
    static int32_t currMenuMode;                       // 0 main menu, 1 paused, 2 game over
    static bool controllerLeft;                        // on-screen joystick on the left
    static int32_t currScoreInt;                       // score of the current or last run
    static bool music;
    static bool sfx;

    // Menu mode values.
    static constexpr int32_t kMenuMain = 0;
    static constexpr int32_t kMenuPaused = 1;
    static constexpr int32_t kMenuGameOver = 2;
    // Game mode values.
    static constexpr int32_t kModeSurvival = 0;
    static constexpr int32_t kModeMine = 1;
    static constexpr int32_t kModePro = 2;
    // The daily tunnel: Survival's flight and scoring on a layout made from the UTC date alone,
    // one life (no continue offer), its own best of the day.
    static constexpr int32_t kModeDaily = 3;
    // "unlockmine" must hold exactly this for Mine mode to start.
    static constexpr int32_t kMineUnlocked = 2;

    // Session fields, in declaration order.
    int32_t playerShipIndex = 0;
    bool gameOver = false;
    int32_t currGameMode = 0;
    platform::Ref<platform::AudioSource> MenuMusic;
    platform::Ref<platform::AudioSource> ButtonSFX;
    platform::TemplateRef blackShadePrefabRef;
    platform::Ref<platform::Canvas> shareFB;
    platform::Ref<platform::GameObject> GamePlayGlobal;
    platform::Ref<platform::Canvas> FBship;
    platform::Ref<platform::GameObject> MainMenuPanel;
    platform::Ref<platform::GameObject> ModeSelect;
    platform::Ref<platform::GameObject> GameOverPanel;
    platform::Ref<platform::GameObject> GamePlayPanel;
    platform::Ref<platform::GameObject> UnlockShip;
    platform::Ref<platform::GameObject> MusicMenuPanel;
    platform::Ref<platform::GameObject> HelpPanel;
    platform::Ref<platform::Text> CurrentScore;
    platform::Ref<platform::Text> HighScore;
    platform::Ref<platform::Text> CerrentScorGamePlay;
    platform::Ref<platform::Text> Musictext;
    platform::Ref<platform::Text> Soundtext;
    platform::Ref<platform::Text> JoyStick;
    bool animationBool = false;
    // The game-over card's "New best!" mark, shown only when the run beat the stored best.
    platform::Ref<platform::GameObject> NewBest;
    // The mode's best in the in-run display, small, under the score; written at run start.
    platform::Ref<platform::Text> BestGamePlay;
    // True while the scenery behind the main menu is the tunnel laid (from controller start,
    // and from each return to the main menu, to the next run start); the camera drifts
    // through it meanwhile.
    bool menuBackdrop = false;
    // The music and sound volume sliders of the settings panel and their "80 %" labels.
    platform::Ref<platform::Slider> MusicVolumeSlider;
    platform::Ref<platform::Slider> SoundVolumeSlider;
    platform::Ref<platform::Text> MusicVolumetext;
    platform::Ref<platform::Text> SoundVolumetext;

    // Tunnel streaming fields (templates and counters); set by the scene where it wants.
    platform::TemplateRef t1t0;
    platform::TemplateRef t1t1;
    platform::TemplateRef t1t2;
    platform::TemplateRef t1t3;
    platform::TemplateRef t2t0;
    platform::TemplateRef t2t1;
    platform::TemplateRef t2t2;
    platform::TemplateRef t3t0;
    platform::TemplateRef t3t1;
    platform::TemplateRef t3t2;
    platform::TemplateRef t3t3;
    platform::TemplateRef t3t4;
    platform::TemplateRef t3t5;
    platform::TemplateRef t3t6;
    float lastTunnelPosition = 0.0f;
    int32_t currTheme = 0;
    platform::TemplateRef power2;
    std::vector<platform::Ref<platform::GameObject>> tunnelList;
    int32_t passedTen = 0;
    int32_t slowCounter = 0;
    platform::TemplateRef prevTunnel;
    int32_t sameCounter = 3;

    // Fields, process-wide values and operations under their scene names.
    static void Describe(platform::TypeBuilder<MYSpawnManager>& t);

    // Controller start: main menu shown, switches loaded, multi-touch off, ship switched off.
    void Start() override;
    // The live score label, then the tunnel step.
    void Update() override;

    // Click; main menu off, mode selection on.
    void PlayClick();
    // Hint check, click, Survival (0), run start.
    void SurvivalMode();
    // Hint check, click, Pro (2), run start.
    void ProMode();
    // Hint check, click; Mine (1) and a run start only when "unlockmine" is exactly 2, else
    // the share prompt is drawn and the mode is left as it was.
    void MineMode();
    // Click, the daily tunnel (3), run start. Any ship flies it; no unlock is asked.
    void DailyMode();
    // Starts a run in the current mode: panels, ship index, ship on and reset, countdown,
    // speed, ship model, tunnel.
    void Restart();
    // Time scale 0, menu mode 1; with music on the game music pauses and the menu music plays.
    void Pause();
    // Time scale 1; with music on the game music continues and the menu music stops. The
    // menu mode stays as it was.
    void Resume();
    // Leaves a run: ship off, menu mode 0, then BackPressed. Panels, time scale and music
    // are the scene's to switch (it pairs this with MainMenu_Click).
    void StopGame();
    // Click; both share overlays hidden; only the main menu panel shown.
    void MainMenu_Click();
    // In the main menu (menu mode 0): re-arms the countdown's hint phase flag.
    void BackPressed();
    // Click; the Mine share prompt hidden; BackPressed.
    void BackShare();
    // Click; the ship share prompt drawn.
    void FBClick();
    // Click; the ship share prompt hidden.
    void FBBack();
    // Click; the ship shop panel shown.
    void UnlockShip_Click();
    // Click; the sound and controller settings panel shown.
    void Music_Click();
    // Click; the help panel shown.
    void Help_Click();
    // Toggles music (menu music follows at once), label "ON"/"OFF", stored "True"/"False".
    void MusicOnOff();
    // Toggles sound effects, label "ON"/"OFF", stored "True"/"False".
    void SFXOnOff();
    // Click; toggles the joystick side, label "Left"/"Right", stored "true"/"false"; the next
    // mode start places and plays the hint.
    void LeftRightPressed();
    // The button click sound, when sound effects are on.
    void ButtonClickSFX();
    // The music volume slider, 0 to 100 %: every music source at once, stored as
    // "musicVolume". Values outside the range are taken to its nearer end.
    void MusicVolume(int percent);
    // The sound volume slider, for every other source, stored as "soundVolume".
    void SoundVolume(int percent);
    // The Quit control of the quit confirmation: click, then the game ends the normal way
    // once the frame is over (OnApplicationQuit runs; settings are already committed).
    void QuitGame();

    // The piece template for the next piece: the last pick while it has placements left
    // (three per pick), else a fresh uniform pick from the current theme's templates
    // (empty for a theme outside 0..2).
    platform::TemplateRef GetTunnel();

    // Tunnel constants.
    static constexpr float kPieceSpacing = 65.0f;
    static constexpr int32_t kRunStartPieces = 3;
    static constexpr int32_t kPiecesPerTheme = 21;
    static constexpr int32_t kThemes = 3;
    static constexpr int32_t kPlacementsPerPick = 3;
    static constexpr int32_t kPowerUpScore = 300;
    static constexpr int32_t kPowerUpChance = 8;
    static constexpr int32_t kPowerUpWait = 10;
    // The scenery behind the main menu: this many copies of the theme's first piece, enough
    // that the fog hides the far end wherever the drifting camera is in the first one.
    static constexpr int32_t kBackdropPieces = 5;

    // Game over: shows the game-over panel, offers the run's points to the shop, stores a
    // new best of the mode and sends it to "GamePlayGlobal".
    void SetHighScores();

    // A template field left empty is met at every laying of its piece; the warning `text`
    // about field `field` of object `owner` is logged once per owner and field in a run.
    void WarnMissingTemplate(std::string_view owner, std::string_view field, std::string_view text);

private:
    // When the side was switched: places the tutorial hint and plays it.
    void HintCheck();
    // Lays the main menu's scenery: pieces of the current theme without content, each the
    // same so that a camera drifting through one piece can start over unseen.
    void LayBackdrop();
    // Removes the last run's pieces and lays the first ones of the new run; theme and
    // counters carry over.
    void RebuildTunnel();
    // Removes every piece laid, of a run or of the scenery.
    void RemovePieces();
    // Per frame: the theme counter, the theme handed to the ship, and a new piece (perhaps
    // with a power-up) when a piece behind the ship asked for one.
    void TunnelStep();
    // Lays the next piece at lastTunnelPosition and moves that on by the spacing.
    void LayPiece();
    // Keeps the track laid ahead of a rewarded video's flight.
    void LayAheadOfVideo();
    // Drops a slow-down power-up at one of seven points of the piece laid at `z`.
    void DropPowerUp(float z);
    // Reads a stored volume (0 to 100, default 100), shows it on its slider and label and
    // applies it to its group.
    void LoadVolume(std::string_view key, platform::Slider* slider,
                    const platform::Ref<platform::Text>& label, int group);
    // Applies, shows and stores one volume.
    void ApplyVolume(std::string_view key, int percent, platform::Slider* slider,
                     const platform::Ref<platform::Text>& label, int group);
    // The in-run best label for the current mode.
    void ShowRunBest();
    // The stored best of a mode and its key; false for a mode without one.
    static bool BestOf(int32_t mode, int32_t& best, std::string_view& key,
                       std::string_view& message);
    // The countdown component on the player, or null.
    MyCountDown* CountDown() const;
    // The in-run music, held by the countdown on the player; null without one.
    platform::AudioSource* GameMusic() const;

    // The daily tunnel's share of a run start (before the tunnel is laid): the day's layout
    // sources and fresh streaming counters for a daily run, the counters of the three modes
    // back for any other; then the ghost and the best ring are told.
    void StartRunMarks(int32_t best);
    // The source the tunnel's own choices come from: the day's in a daily run, else shared.
    platform::Random& LayoutSource();
    // Seeds a piece just laid with its place in the daily tunnel.
    void MarkDailyPiece(platform::GameObject& piece);
    // The daily run's best of the day at game over, "New best!" when beaten.
    void SetDailyHighScore();

    // The streaming counters of the three modes, kept aside while daily runs use fresh ones.
    struct StreamCounters {
        int32_t currTheme = 0;
        int32_t passedTen = 0;
        int32_t slowCounter = 0;
        int32_t sameCounter = 0;
        platform::TemplateRef prevTunnel;
    };
    StreamCounters keptCounters_;
    bool countersKept_ = false;
    bool dailyRun_ = false;
    uint64_t dailySeed_ = 0;
    int32_t dailyPieces_ = 0;
    platform::Random dailySource_;

    // Owner and field of every missing template already reported in this run.
    std::vector<std::pair<std::string, std::string>> missingReported_;
};
