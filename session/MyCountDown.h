#pragma once
// The countdown at the start of every run, on the player ship object. While `countDown` is
// set the ship holds still. The first countdown after the scene loads runs 6 seconds with a
// tutorial-hint phase at its start; every later one runs the last 3.5 seconds only, because
// the clock is left at 2.5 when a countdown ends and never set back.
//
//   0   .. 2.5  hint phase (skipped at once when `help` is off): the hint animates
//   2.5 .. 3.7  the ready/go sound (re)starts every frame; the menu music stops
//   3.7 .. 5.0  "ReadyMenu" is brought in
//   5.0 .. 6.0  "GoMenu" is brought in
//   6.0         end: panels dismissed, displays' scales reset, game music starts

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TypeRegistry.h"

namespace platform {
class AudioSource;
class PanelManager;
} // namespace platform

class MYTutorialAnm;

class MyCountDown : public platform::Component {
public:
    static constexpr float kHintEnd = 2.5f;
    static constexpr float kReadyAt = 3.7f;
    static constexpr float kGoAt = 5.0f;
    static constexpr float kEnd = 6.0f;

    bool countDown = false;
    platform::Ref<platform::PanelManager> readygomanager;
    platform::Ref<platform::GameObject> ready;
    platform::Ref<platform::GameObject> go;
    // Process-wide: the hint phase may run.
    static bool help;
    platform::Ref<platform::AudioSource> GameMusic;
    platform::Ref<platform::AudioSource> ReadyGoMusic;
    platform::Ref<platform::AudioSource> shipStart;
    platform::Ref<platform::GameObject> tutorialObject;
    platform::Ref<platform::GameObject> spawnManager;

    // Fields, the process-wide help flag and ReStart under their scene names.
    static void Describe(platform::TypeBuilder<MyCountDown>& t);

    // Arms the hint phase and places the hint.
    void Start() override;
    // Runs the countdown while it is armed.
    void Update() override;

    // Arms a countdown from where the clock stands; ship-start sound; menu music stopped.
    void ReStart();

    // The countdown clock in seconds (read-only: only the countdown moves it).
    float StartTimer() const { return startTimer; }

private:
    // The menu music of the controller on `spawnManager`, or null.
    platform::AudioSource* MenuMusic() const;
    // The hint component on `tutorialObject`, or null.
    MYTutorialAnm* Hint() const;
    // Asks the panel manager for a panel by name (no-op without a manager).
    void BringIn(const char* panel);
    // The last frame of the countdown.
    void Finish();
    // The ready/go sound, once per countdown.
    void PlayReadyGoOnce();

    float startTimer = 0.0f;
    bool readyGoPlayed_ = false;
};
