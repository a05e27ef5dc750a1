#include "app/Runtime.h"

#include "BuildConfig.h"
#include "analytics/AnalyticsTypes.h"
#include "app/Showcase.h"
#include "app/UiPointerFeed.h"
#include "platform/ads/desktop/DesktopAds.h"
#include "platform/analytics/desktop/DesktopAnalytics.h"
#include "platform/audio/AudioSource.h"
#include "platform/device/Device.h"
#include "platform/gameservices/desktop/DesktopGameServices.h"
#include "platform/gameservices/desktop/GameServicesPanel.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#if defined(__EMSCRIPTEN__)
#include "platform/net/web/FetchHttp.h"
using BuildHttp = platform::FetchHttp; // the browser's fetch
#else
#include "platform/net/curl/CurlHttp.h"
using BuildHttp = platform::CurlHttp;
#endif
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/bullet/BulletPhysicsWorld.h"
#include "platform/random/Random.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/null/NullRenderer.h"
#include "platform/scene/Spin.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/screen/Screen.h"
#include "platform/settings/SettingsLock.h"
#include "platform/settings/sqlite/SqliteSettings.h"
#include "platform/share/desktop/DesktopShare.h"
#if defined(__EMSCRIPTEN__)
#include "platform/share/web/WebShare.h"
using BuildShareSheet = platform::WebShareSheet; // the browser's sheet where there is one
#else
using BuildShareSheet = platform::DesktopShareSheet;
#endif
#include "platform/share/desktop/SharePanel.h"
#include "platform/ui/UiScreen.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/null/NullUiBackend.h"
#include "promo/GoogleMobileAdsDemoScript.h"
#include "promo/PromoTypes.h"
#include "session/SessionTypes.h"
#include "session/SmoothEdges.h"
#include "ship/Autopilot.h"
#include "ship/ShipTypes.h"
#include "shop/ShopTypes.h"
#include "social/SocialTypes.h"
#include "tunnel/TunnelTypes.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#ifndef SKYREACH_ASSETS_DIR
// A relative path, so without a folder from the build the fallback depends on the working
// directory.
#define SKYREACH_ASSETS_DIR "assets"
#endif
#ifndef SKYREACH_SOUNDS_DIR
#define SKYREACH_SOUNDS_DIR "assets/sounds"
#endif

// Fills the process-wide registry. Prepare runs this before it loads the templates and builds the
// world, and the script driver later looks its classes up in the same registry.
void RegisterAllTypes() {
    platform::TypeRegistry& registry = platform::TypeRegistry::Instance();
    platform::RegisterSceneTypes(registry);
    platform::RegisterPhysicsTypes(registry);
    platform::RegisterRenderTypes(registry);
    platform::RegisterAudioTypes(registry);
    platform::RegisterUiTypes(registry);
    platform::RegisterGameServicesTypes(registry);
    platform::RegisterShareTypes(registry);
    RegisterSessionTypes(registry);
    RegisterShipTypes(registry);
    RegisterTunnelTypes(registry);
    platform::RegisterAdsTypes(registry);
    RegisterPromoTypes(registry);
    RegisterAnalyticsTypes(registry);
    RegisterShopTypes(registry);
    RegisterSocialTypes(registry);
    RegisterShowcaseTypes(registry);
}

namespace {

// Where an installed game keeps its data, from the program's own folder (bin/).
std::filesystem::path InstalledData(const std::filesystem::path& exeFolder) {
    // For a program in /usr/bin this gives /usr/share/skyreach: one folder up, then down into
    // share.
    return exeFolder.parent_path() / "share" / "skyreach";
}

} // namespace

// Finds the program through Linux's /proc/self/exe link and takes the first candidate that holds a
// "scenes" folder, so an unrelated "assets" folder does not match. For /opt/game/bin/skyreach it
// tries /opt/game/bin/assets, then /opt/game/share/skyreach/assets. The error code keeps a missing
// link or folder from throwing; both lead to the built-in path.
std::string DefaultAssetsFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const auto& candidate :
             {exe.parent_path() / "assets", InstalledData(exe.parent_path()) / "assets"}) {
            if (std::filesystem::is_directory(candidate / "scenes", ec)) {
                return candidate.string();
            }
        }
    }
    return SKYREACH_ASSETS_DIR;
}

// Works as DefaultAssetsFolder does, with click.wav as the proof of a sounds folder and one more
// candidate: the assets folder beside the program's own folder. For /build/bin/skyreach the second
// try is /build/assets/sounds.
std::string DefaultSoundsFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const auto& candidate : {exe.parent_path() / "assets" / "sounds",
                                      exe.parent_path().parent_path() / "assets" / "sounds",
                                      InstalledData(exe.parent_path()) / "assets" / "sounds"}) {
            if (std::filesystem::exists(candidate / "click.wav", ec)) {
                return candidate.string();
            }
        }
    }
    return SKYREACH_SOUNDS_DIR;
}

void Runtime::UseUiBackend(std::unique_ptr<platform::UiBackend> backend) {
    uiBackend_ = std::move(backend);
}

// Prepare makes and installs the default service when this slot is empty, so a service given after
// Prepare would replace an object that the current pointer still names.
void Runtime::UseAds(std::unique_ptr<platform::Ads> ads) {
    ads_ = std::move(ads);
}

// As with UseAds, the slot is read by Prepare, not by Start.
void Runtime::UseAnalytics(std::unique_ptr<platform::Analytics> analytics) {
    analytics_ = std::move(analytics);
}

void Runtime::UseAudio(std::unique_ptr<platform::Audio> audio) {
    audio_ = std::move(audio);
    // silent_ points into the audio object that was just replaced, so it must not outlive it.
    // Start sets it again only when it makes the silent backend itself.
    silent_ = nullptr;
}

// Last of the frame's systems: hands the finished picture to the window (a multisampled one
// is resolved here, after the interface has drawn into it).
class Runtime::FrameFinish final : public platform::EngineSystem {
public:
    // Keeps a plain reference, so the destructor drops this system before the renderer.
    explicit FrameFinish(platform::Renderer& renderer) : renderer_(renderer) {}
    void EndFrame() override { renderer_.FinishFrame(); }

private:
    platform::Renderer& renderer_;
};

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {}

void Runtime::UseRenderer(std::unique_ptr<platform::Renderer> renderer) {
    renderer_ = std::move(renderer);
}

void Runtime::UseInput(std::unique_ptr<platform::InputBackend> input) {
    input_ = std::move(input);
    // Cleared for the same reason as silent_ in UseAudio: it points into the backend that has just
    // gone.
    scripted_ = nullptr;
}

Runtime::~Runtime() {
    // The components hear of the quit while every service is still installed. If the caller has
    // already quit, this does nothing.
    Quit();
    // The world holds bare pointers to the systems and to the scene loader, so it goes before any
    // of them. From here on most services follow one pattern: clear the current pointer first,
    // then destroy the object, so that nobody can look up a dead one.
    world_.reset();
    // After the world: routines still awaiting a download have gone with it; whatever the
    // backend still runs is cancelled here.
    platform::Http::SetCurrent(nullptr);
    http_.reset();
    platform::Ads::SetCurrent(nullptr);
    ads_.reset();
    platform::GameServices::SetCurrent(nullptr);
    gameServices_.reset();
    platform::ShareSheet::SetCurrent(nullptr);
    shareSheet_.reset();
    platform::NativeDialog::SetCurrent(nullptr);
    dialog_.reset();
    platform::PhysicsWorld::SetCurrent(nullptr);
    physics_.reset();
    // The systems go before what they refer to: this one before the renderer, the pointer feed
    // before the interface system, and that before its backend. The input, audio and render
    // systems below precede their backends likewise.
    frameFinish_.reset();
    uiPointer_.reset();
    uiSystem_.reset();
    uiBackend_.reset();
    platform::Input::SetBackend(nullptr);
    inputSystem_.reset();
    platform::Audio::SetCurrent(nullptr);
    audioSystem_.reset();
    audio_.reset();
    input_.reset();
    renderSystem_.reset();
    renderer_.reset();
    loader_.reset();
    // The service waits for its own workers as it goes, and they may still reach it through
    // Current(), so it is uninstalled only afterwards.
    analytics_.reset();
    platform::Analytics::SetCurrent(nullptr);
    // The store outlives the world and the other services, so it is still open while they shut
    // down.
    platform::Settings::SetCurrent(nullptr);
    settings_.reset();
    // Closed last, so that lines logged by the steps above still find the file open.
    platform::Log::CloseFile();
}

std::string Runtime::SettingsPathFor(const RuntimeOptions& options) {
    if (!options.settings.empty()) {
        return options.settings;
    }
    if (!options.dataFolder.empty()) {
        platform::Device::SetDataFolder(options.dataFolder);
    }
    return platform::Device::DataFolder() + "settings.db";
}

// Before anything is written in the data folder (the log included): a second game on the
// same file goes away without touching it.
bool Runtime::LockSettings(std::string& error) {
    const std::string path = SettingsPath();
    settingsLock_ = std::make_unique<platform::SettingsLock>(path);
    switch (settingsLock_->state()) {
    case platform::SettingsLock::State::Held:
        return true;
    case platform::SettingsLock::State::HeldByOther:
        alreadyRunning_ = true;
        error = "Skyreach is already running with the settings file \"" + path + "\"";
        return false;
    case platform::SettingsLock::State::Unlockable:
        break;
    }
    lockWarning_ = "settings: " + settingsLock_->Reason() +
                   "; a second game on this file would not be turned away";
    return true;
}

bool Runtime::OpenSettings(std::string& /*error*/) {
    const std::string path = SettingsPath();
    if (!lockWarning_.empty()) {
        platform::Log::Warning(lockWarning_);
    }
    settings_ = platform::SqliteSettings::Open(path);
    platform::Settings::SetCurrent(settings_.get());
    // Game-service reports go into tables of their own in the same database; a store that
    // fell back to memory keeps them in memory too.
    const auto* file = dynamic_cast<const platform::SqliteSettings*>(settings_.get());
    gameServices_ = std::make_unique<platform::DesktopGameServices>(
        file != nullptr ? file->Path() : std::string(":memory:"), options_.offline);
    platform::GameServices::SetCurrent(gameServices_.get());
    return true;
}

// Prepare prefetches this name and Start loads it; taking both from here keeps the prefetched file
// and the loaded scene the same.
std::string Runtime::StartScene() const {
    return options_.scene.empty() ? kStartScene : options_.scene;
}

bool Runtime::Prepare(std::string& error) {
    platform::Log::SetEchoToStderr(!options_.quiet);
    platform::SetDesktopControlsShown(!options_.phone);
    platform::Device::SetPhone(options_.phone);
    if (options_.storePagesGiven) {
        platform::Device::SetStorePages(options_.storePage, options_.developerPage);
    } else {
        platform::Device::SetStorePages(platform::build::kStorePageUrl,
                                        platform::build::kDeveloperPageUrl);
    }
    if (!options_.dataFolder.empty()) {
        platform::Device::SetDataFolder(options_.dataFolder);
    }
    if (!LockSettings(error)) {
        return false;
    }
    platform::Log::OpenFile(platform::Device::DataFolder() + "skyreach.log");
    platform::Log::Info(std::string("skyreach ") + platform::build::kVersion + " starting");

    const uint64_t seed =
        options_.seedGiven
            ? options_.seed
            : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    platform::Random::Shared().Seed(seed);
    platform::Screen::SetSize(options_.screenWidth, options_.screenHeight);
    platform::Screen::SetDpi(options_.dpi);
    platform::Screen::SetSafeArea(options_.safeArea);
    if (!options_.deviceModel.empty()) {
        platform::Screen::SetDeviceModel(options_.deviceModel);
    }
    if (!OpenSettings(error)) {
        return false;
    }
    if (analytics_ == nullptr) {
        analytics_ = std::make_unique<platform::DesktopAnalytics>(platform::Device::DataFolder(),
                                                                  !options_.noAnalytics);
    }
    platform::Analytics::SetCurrent(analytics_.get());
    RegisterAllTypes();
    GoogleMobileAdsDemoScript::SetDocumentAddresses(
        options_.promoUrlGiven ? options_.promoUrl : platform::build::kPromoDocumentUrl,
        options_.versionUrlGiven ? options_.versionUrl : platform::build::kVersionDocumentUrl);
    if (options_.autoplay) {
        Autopilot::engaged = true;
    }

    const std::string assets = options_.assets.empty() ? DefaultAssetsFolder() : options_.assets;
    platform::Log::Info("assets from " + assets);
    loader_ = std::make_unique<platform::SceneLoader>(assets);
    // Scenes are not built ahead to check them (a test checks every shipped scene): each is
    // read and built once, when it loads, and a scene that fails to load stops the game.
    if (!loader_->LoadTemplates(error)) {
        return false;
    }
    // The files of the first scenes are read and parsed now, beside the window's opening in
    // the desktop game, so their loads only build; the start scene hands over to the Game
    // scene at the end of its first frame.
    loader_->Prefetch(StartScene());
    if (options_.scene.empty()) {
        loader_->Prefetch("Game");
    }
    world_ = std::make_unique<platform::World>();
    world_->SetSceneSource(loader_.get());
    shareSheet_ =
        std::make_unique<BuildShareSheet>(platform::build::kShareWebUrl, !options_.noShareApp);
    platform::ShareSheet::SetCurrent(shareSheet_.get());
    dialog_ = std::make_unique<platform::DesktopDialog>();
    platform::NativeDialog::SetCurrent(dialog_.get());
    http_ = std::make_unique<BuildHttp>();
    platform::Http::SetCurrent(http_.get());
    if (ads_ == nullptr) {
        ads_ = std::make_unique<platform::DesktopAds>();
    }
    platform::Ads::SetCurrent(ads_.get());
    physics_ = std::make_unique<platform::BulletPhysicsWorld>();
    platform::PhysicsWorld::SetCurrent(physics_.get());
    fonts_.Open(platform::FontFolder(), fontsError_);
    prepared_ = true;
    return true;
}

bool Runtime::Start(std::string& error) {
    if (!prepared_ && !Prepare(error)) {
        return false;
    }
    if (input_ == nullptr) {
        auto scripted = std::make_unique<platform::ScriptedInput>();
        scripted_ = scripted.get();
        input_ = std::move(scripted);
    }
    platform::Input::SetBackend(input_.get());
    inputSystem_ = std::make_unique<platform::InputSystem>(*input_);
    world_->AddSystem(inputSystem_.get()); // first, so every step sees this frame's input
    world_->AddSystem(&httpSystem_);
    if (auto* desktopAds = dynamic_cast<platform::DesktopAds*>(ads_.get())) {
        world_->AddSystem(desktopAds);
    }
    world_->AddSystem(physics_.get());
    if (audio_ == nullptr) {
        auto silent = std::make_unique<platform::NullAudio>(DefaultSoundsFolder());
        silent->SetRecording(true);
        silent_ = silent.get();
        audio_ = std::move(silent);
    }
    platform::Audio::SetCurrent(audio_.get());
    audioSystem_ = std::make_unique<platform::AudioSystem>(*audio_);
    world_->AddSystem(audioSystem_.get());
    if (renderer_ == nullptr) {
        renderer_ = std::make_unique<platform::NullRenderer>();
    }
    ChooseSamples();
    // The renderer smooths edges from its second frame on, so that the first waits for no
    // multisampled picture; but its first frame is the start scene's, which is never shown
    // (it hands over to the Game scene at its end), and the first one shown would make the
    // picture. Smooth edges start after the first frame shown instead.
    samplesAfterFirstShown_ = renderer_->Samples();
    renderer_->SetSamples(0);
    renderSystem_ = std::make_unique<platform::RenderSystem>(*renderer_);
    if (uiBackend_ == nullptr) {
        uiBackend_ = std::make_unique<platform::NullUiBackend>();
    }
    uiSystem_ =
        std::make_unique<platform::UiSystem>(*world_, *uiBackend_, std::move(fonts_), fontsError_);
    uiPointer_ = std::make_unique<UiPointerFeed>(*uiSystem_);
    world_->AddSystem(uiPointer_.get());
    world_->AddSystem(renderSystem_.get());
    world_->AddSystem(uiSystem_.get()); // after the renderer: the interface draws on top
    frameFinish_ = std::make_unique<FrameFinish>(*renderer_);
    world_->AddSystem(frameFinish_.get()); // last: the frame is complete
    return world_->LoadSceneNow(StartScene(), error);
}

void Runtime::Frame(float seconds) {
    world_->Frame(seconds);
    FrameDone();
}

// A frame at whose end the scene was replaced is not shown: its picture is of a scene that
// is gone.
void Runtime::FrameDone() {
    if (samplesAfterFirstShown_ >= 0 && !world_->SceneReplacedAtFrameEnd()) {
        renderer_->SetSamples(std::exchange(samplesAfterFirstShown_, -1));
    }
}

// Smooth edges: the command line, else the Settings switch, else the device.
void Runtime::ChooseSamples() {
    const char* why = "the command line";
    int samples = options_.msaa;
    // Any count from 0 up on the command line is a choice, so 0 turns smoothing off without asking
    // the store. With -1, a stored 0 also wins over the device, since the optional tells "stored
    // as 0" from "not stored".
    if (samples < 0) {
        const std::optional<int> stored = SmoothEdges::Stored(*settings_);
        why = stored ? "the settings" : "the device";
        samples = stored.value_or(renderer_->DeviceChoiceOfSamples());
    }
    renderer_->SetSamples(samples);
    // Logs the count the renderer reports afterwards, not the one asked for.
    platform::Log::Info("render: smooth edges " +
                        (renderer_->Samples() > 0
                             ? "with " + std::to_string(renderer_->Samples()) + " samples"
                             : std::string("off")) +
                        ", as " + why + " chose");
}

// Leaves `error` untouched when it returns false. With no world yet there is no scene failure to
// tell; Prepare and Start report their own.
bool Runtime::Failed(std::string& error) const {
    if (world_ == nullptr || world_->SceneError().empty()) {
        return false;
    }
    error = world_->SceneError();
    return true;
}

void Runtime::RunFrames(int frames) {
    std::string error;
    for (int i = 0; i < frames && !world_->QuitRequested() && !Failed(error); ++i) {
        world_->Frame(kHeadlessFrame);
        FrameDone();
        AfterFrame();
    }
}

// Either part may be missing, since a focus event can come before Start has made the audio or
// Prepare the world.
void Runtime::ApplicationFocus(bool focused) {
    if (audio_ != nullptr) {
        audio_->SetFocusPause(!focused);
    }
    if (world_ != nullptr) {
        world_->ApplicationPause(!focused);
    }
}

void Runtime::ApplicationBackground(bool background) {
    platform::Log::Info(background ? "app: going to the background"
                                   : "app: back in the foreground");
    // The sense turns round: going to the background is losing the focus.
    ApplicationFocus(!background);
}

void Runtime::ApplicationLowMemory() {
    platform::Log::Warning("app: the system is low on memory");
}

void Runtime::Quit() {
    if (quitDone_ || world_ == nullptr) {
        return;
    }
    // Set before the call, so a quit asked for while the components handle this one returns at
    // once. Without a world it stays unset, as nobody has been told yet.
    quitDone_ = true;
    world_->ApplicationQuit();
}
