#pragma once
// The game without its window: settings store, type registration, templates, scenes and the
// frame loop. The desktop build wraps the same runtime in a window; the headless one steps it
// with frames of 1/60 s for the tests, the benchmarks and the script driver.

#include "app/Options.h"
#include "platform/ads/Ads.h"
#include "platform/analytics/Analytics.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/gameservices/GameServices.h"
#include "platform/input/InputSystem.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/net/Http.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/settings/Settings.h"
#include "platform/settings/SettingsLock.h"
#include "platform/share/Share.h"
#include "platform/ui/UiBackend.h"
#include "platform/ui/UiSystem.h"

#include <functional>
#include <memory>
#include <string>

class Runtime {
public:
    static constexpr float kHeadlessFrame = 1.0f / 60.0f;
    static constexpr const char* kStartScene = "Start";

    explicit Runtime(RuntimeOptions options);
    // The desktop game draws with its own renderer; without one the null renderer keeps the
    // same camera maths and draw lists. Call before Start.
    void UseRenderer(std::unique_ptr<platform::Renderer> renderer);
    platform::Renderer& GetRenderer() { return *renderer_; }
    // The desktop game reads SDL's events; without a backend the scripted one is used, which
    // the driver's touch, release and key commands play into. Call before Start.
    void UseInput(std::unique_ptr<platform::InputBackend> input);
    // The desktop game plays sound through SDL_mixer; without a backend the silent one keeps
    // the same states, recording what was played. Call before Start.
    void UseAudio(std::unique_ptr<platform::Audio> audio);
    // The desktop game draws the interface with GL; without a backend nothing is drawn but
    // layout, buttons and labels work the same. Call before Start.
    void UseUiBackend(std::unique_ptr<platform::UiBackend> backend);
    platform::UiBackend& GetUiBackend() { return *uiBackend_; }
    // The desktop game and the headless runtime play the built-in rewarded video; tests may
    // give the scripted service instead. Call before Start.
    void UseAds(std::unique_ptr<platform::Ads> ads);
    // The desktop game appends analytics to a file in the data folder; tests put a recording
    // service in its place. Call before Start.
    void UseAnalytics(std::unique_ptr<platform::Analytics> analytics);
    // The silent audio, or null when another backend is in use.
    platform::NullAudio* Silent() { return silent_; }
    // The scripted input, or null when another backend is in use.
    platform::ScriptedInput* Scripted() { return scripted_; }
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The part of Start that needs no renderer, interface backend, input or sound: opens the
    // log file and the store, registers every type, loads every template, makes the world
    // and the backends that need no device (physics, downloads, ads, sharing), opens the
    // interface's fonts, and reads and parses the start scene's file and the Game scene's it
    // hands over to. The desktop game
    // runs it on a second thread while the window and its GL context open; it touches
    // nothing that thread does, and only the thread that runs Start uses its results, once
    // it is over. UseAnalytics and UseAds go before it. On failure `error` says why, in one
    // line, and Start must not be called.
    bool Prepare(std::string& error);
    // Prepares (unless Prepare ran), adds every system and loads the start scene. On failure
    // nothing runs and `error` says why, in one line.
    bool Start(std::string& error);
    void Frame(float seconds);
    // Frames of 1/60 s; none once the game has failed.
    void RunFrames(int frames);
    // True, with the reason, once a scene asked for by the game could not be loaded: the
    // game cannot go on and the caller stops it.
    bool Failed(std::string& error) const;
    // Called after every frame RunFrames runs: the windowed game presents the frame there.
    void SetAfterFrame(std::function<void()> afterFrame) { afterFrame_ = std::move(afterFrame); }
    void AfterFrame() {
        if (afterFrame_) {
            afterFrame_();
        }
    }
    // True when frames are really drawn (a window), so screenshots show something.
    bool Draws() const { return draws_; }
    void SetDraws(bool draws) { draws_ = draws; }
    void Quit();
    // The window lost (false) or regained (true) the focus, or the phone app went to the
    // background and back: all sound holds while unfocused, and the components hear of it
    // (the screen on top may pause the run). Nothing resumes by itself on regaining it but
    // the sound.
    void ApplicationFocus(bool focused);
    // The phone app goes to the background (true) or comes back to the foreground (false):
    // the same as losing and regaining the focus, with a line in the log.
    void ApplicationBackground(bool background);
    // The system is short of memory: a line in the log. The game holds nothing it could
    // drop and load again cheaply (the scene's meshes and sounds are all in use), so that
    // is all it does; a phone build that frees caches would do it here.
    void ApplicationLowMemory();

    platform::World& World() { return *world_; }
    platform::SceneLoader& Loader() { return *loader_; }
    platform::Settings& Settings() { return *settings_; }
    const RuntimeOptions& Options() const { return options_; }
    // True when Prepare (or Start) failed because another game holds the settings file: the
    // caller says so and ends with success, having written nothing.
    bool AlreadyRunning() const { return alreadyRunning_; }
    // The settings file a runtime with these options uses (the data folder is set from them
    // as Prepare sets it), or ":memory:".
    static std::string SettingsPathFor(const RuntimeOptions& options);

private:
    std::string SettingsPath() const { return SettingsPathFor(options_); }
    bool LockSettings(std::string& error);
    bool OpenSettings(std::string& error);
    std::string StartScene() const;
    void ChooseSamples();
    // After each frame: smooth edges start once a frame has been shown.
    void FrameDone();

    RuntimeOptions options_;
    // Declared before the store, so the lock goes only after the store has closed.
    std::unique_ptr<platform::SettingsLock> settingsLock_;
    bool alreadyRunning_ = false;
    std::string lockWarning_; // logged once the log file is open
    std::unique_ptr<platform::Settings> settings_;
    std::unique_ptr<platform::Analytics> analytics_;
    std::unique_ptr<platform::SceneLoader> loader_;
    std::unique_ptr<platform::World> world_;
    std::unique_ptr<platform::Renderer> renderer_;
    // The smooth edges chosen, held back until the first frame that is shown; -1 once given.
    int samplesAfterFirstShown_ = -1;
    std::unique_ptr<platform::RenderSystem> renderSystem_;
    std::unique_ptr<platform::Audio> audio_;
    platform::NullAudio* silent_ = nullptr;
    std::unique_ptr<platform::AudioSystem> audioSystem_;
    std::unique_ptr<platform::PhysicsWorld> physics_;
    std::unique_ptr<platform::UiBackend> uiBackend_;
    // Opened by Prepare, handed to the interface's system by Start.
    platform::FontAtlas fonts_;
    std::string fontsError_;
    std::unique_ptr<platform::UiSystem> uiSystem_;
    std::unique_ptr<platform::EngineSystem> uiPointer_;
    class FrameFinish;
    std::unique_ptr<FrameFinish> frameFinish_;
    std::unique_ptr<platform::InputBackend> input_;
    platform::ScriptedInput* scripted_ = nullptr;
    std::unique_ptr<platform::InputSystem> inputSystem_;
    std::unique_ptr<platform::Http> http_;
    std::unique_ptr<platform::Ads> ads_;
    std::unique_ptr<platform::GameServices> gameServices_;
    std::unique_ptr<platform::ShareSheet> shareSheet_;
    std::unique_ptr<platform::NativeDialog> dialog_;
    platform::HttpSystem httpSystem_;
    bool prepared_ = false;
    bool quitDone_ = false;
    bool draws_ = false;
    std::function<void()> afterFrame_;
};

// Every subsystem's registration function, called once by Runtime::Start.
void RegisterAllTypes();
// Where the assets are when no --assets is given: beside the program, else the source tree.
std::string DefaultAssetsFolder();
// Where the synthesised sounds are: beside the program, else the build tree.
std::string DefaultSoundsFolder();
