/*
 * Builds a small session scene from text and gives the tests short ways to reach its parts by
 * object name. SetUp registers the component types, installs the fixture's own store, audio and
 * input as the current ones and resets the statics. Build then makes a world and runs one frame,
 * so the components have started before a test acts on them and steps time with Frames or
 * RunCountdown. Store and statics survive a second Build, which lets it stand for a relaunch.
 * TearDown takes things apart in the reverse sense, world first.
 */
#include "SessionFixture.h"

#include "platform/input/Input.h"
#include "platform/settings/Settings.h"
#include "session/MYMultiPlatForm.h"

namespace session_testing {

namespace {

// Component fields refer to other objects by their path from the root, such as
// "Canvas/GameOver/Best", so renaming or moving an object means changing those paths too. The
// accessors below search by bare name instead, so names have to stay unique in the whole scene.
// The menu panels are left active and the ship is placed away from the origin, which makes the
// controller's hiding and resetting visible.
constexpr const char* kScene = R"({"objects": [
  {"name": "GamePlayGlobal", "components": [{"type": "MessageRecorder"}]},
  {"name": "UnlockManager", "components": [{"type": "MessageRecorder"}]},
  {"name": "Sounds", "children": [
    {"name": "Menu", "components": [{"type": "AudioSource", "fields": {"clip": "menu_music", "loop": true}}]},
    {"name": "Click", "components": [{"type": "AudioSource", "fields": {"clip": "click"}}]},
    {"name": "Game", "components": [{"type": "AudioSource", "fields": {"clip": "game_music", "loop": true}}]},
    {"name": "ReadyGo", "components": [{"type": "AudioSource", "fields": {"clip": "ready_go"}}]},
    {"name": "ShipStart", "components": [{"type": "AudioSource", "fields": {"clip": "ship_start"}}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "MainMenu"},
    {"name": "ModeSelect"},
    {"name": "GameOver", "children": [
      {"name": "Score", "components": [{"type": "Text", "fields": {"text": "-"}}]},
      {"name": "Best", "components": [{"type": "Text", "fields": {"text": "-"}}]},
      {"name": "NewBest", "active": false}]},
    {"name": "InRun", "children": [
      {"name": "Live", "components": [{"type": "Text", "fields": {"text": "-"}}]},
      {"name": "RunBest", "components": [{"type": "Text", "fields": {"text": "-"}}]}]},
    {"name": "Shop"},
    {"name": "Settings", "children": [
      {"name": "MusicLabel", "components": [{"type": "Text", "fields": {"text": "-"}}]},
      {"name": "SoundLabel", "components": [{"type": "Text", "fields": {"text": "-"}}]},
      {"name": "SideLabel", "components": [{"type": "Text", "fields": {"text": "-"}}]}]},
    {"name": "Help"},
    {"name": "ReadyGoPanels", "components": [{"type": "PanelManager"}], "children": [
      {"name": "ReadyMenu", "active": false},
      {"name": "GoMenu", "active": false}]},
    {"name": "Hint", "position": [7, 9, 0], "components": [{"type": "MYTutorialAnm"}]}]},
  {"name": "MineShare", "components": [{"type": "Canvas", "fields": {"sortingOrder": 5}}]},
  {"name": "ShipShare", "components": [{"type": "Canvas", "fields": {"sortingOrder": 5}}]},
  {"name": "GamePlay", "components": [{"type": "MYSpawnManager", "fields": {
      "MenuMusic": "Sounds/Menu", "ButtonSFX": "Sounds/Click",
      "shareFB": "MineShare", "FBship": "ShipShare",
      "MainMenuPanel": "Canvas/MainMenu", "ModeSelect": "Canvas/ModeSelect",
      "GameOverPanel": "Canvas/GameOver", "GamePlayPanel": "Canvas/InRun",
      "UnlockShip": "Canvas/Shop", "MusicMenuPanel": "Canvas/Settings", "HelpPanel": "Canvas/Help",
      "CurrentScore": "Canvas/GameOver/Score", "HighScore": "Canvas/GameOver/Best",
      "CerrentScorGamePlay": "Canvas/InRun/Live",
      "NewBest": "Canvas/GameOver/NewBest", "BestGamePlay": "Canvas/InRun/RunBest",
      "Musictext": "Canvas/Settings/MusicLabel", "Soundtext": "Canvas/Settings/SoundLabel",
      "JoyStick": "Canvas/Settings/SideLabel"}}]},
  {"name": "Player", "position": [3, -2, 40], "components": [
    {"type": "Rigidbody"},
    {"type": "MyCountDown", "fields": {
      "readygomanager": "Canvas/ReadyGoPanels",
      "ready": "Canvas/ReadyGoPanels/ReadyMenu", "go": "Canvas/ReadyGoPanels/GoMenu",
      "GameMusic": "Sounds/Game", "ReadyGoMusic": "Sounds/ReadyGo", "shipStart": "Sounds/ShipStart",
      "tutorialObject": "Canvas/Hint", "spawnManager": "GamePlay"}}]}
]})";

} // namespace

// Registers the four messages under the names by which they can be called. A name that differs
// from the sender's would not reach the recorder.
void MessageRecorder::Describe(platform::TypeBuilder<MessageRecorder>& t) {
    t.Op("SetGameOverPoints", &MessageRecorder::SetGameOverPoints);
    t.Op("PostSurvival", &MessageRecorder::PostSurvival);
    t.Op("PostProHigh", &MessageRecorder::PostProHigh);
    t.Op("PostMine", &MessageRecorder::PostMine);
}

void SessionFixture::SetUp() {
    RegisterAllTypes();
    // This type exists for the tests and is registered separately. The scene text names it in two
    // objects, so it must be known before Build.
    platform::TypeRegistry::Instance().Register<MessageRecorder>("MessageRecorder");
    // The current store, audio and input are pointers to members of this fixture, which is why
    // TearDown has to clear them before the fixture goes away.
    platform::Settings::SetCurrent(&store);
    audio.SetRecording(true);
    platform::Audio::SetCurrent(&audio);
    platform::Input::SetBackend(&input);
    // Process-wide values outlive scenes; each test starts as a fresh launch would.
    MYSpawnManager::player.Reset();
    MYSpawnManager::currMenuMode = 0;
    MYSpawnManager::controllerLeft = false;
    MYSpawnManager::currScoreInt = 0;
    MYSpawnManager::music = true;
    MYSpawnManager::sfx = true;
    MyCountDown::help = false;
    MYTutorialAnm::Instance.Reset();
    // The offset that a 1920 by 1080 screen publishes, 44.78 cut to 44. No object in the scene
    // carries MYMultiPlatForm, so the value stays put during a test.
    MYMultiPlatForm::DeviceOffset = 44;
}

void SessionFixture::TearDown() {
    // The world goes first, while the store, audio and input that its components may use are still
    // installed.
    world.reset();
    platform::Input::SetBackend(nullptr);
    platform::Audio::SetCurrent(nullptr);
    platform::Settings::SetCurrent(nullptr);
    MYMultiPlatForm::DeviceOffset = 0;
}

void SessionFixture::Build() {
    // The old world is destroyed before the new one is made. Assigning alone would build the new
    // one first and have both alive for a moment.
    world.reset();
    world = std::make_unique<platform::World>();
    std::string error;
    ASSERT_TRUE(loader.BuildSceneText(*world, kScene, "scenes/Session.json", error)) << error;
    // One frame lets the components start, so switches are read and panels set when Build returns.
    // Stored values must be in place before the call.
    Frames(1);
}

void SessionFixture::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        world->Frame(kFrame);
    }
}

// Steps frames until the countdown has ended and gives the game time that took, or -1 if limit
// seconds of frames were not enough. A run must have been started first, otherwise the countdown
// already counts as over after one frame. The result is game time, so it depends on the time
// scale.
float SessionFixture::RunCountdown(float limit) {
    const double start = world->GetClock().GameTime();
    const int maxFrames = static_cast<int>(limit / kFrame);
    for (int i = 0; i < maxFrames; ++i) {
        world->Frame(kFrame);
        if (!Countdown().countDown) {
            return static_cast<float>(world->GetClock().GameTime() - start);
        }
    }
    return -1.0f;
}

platform::GameObject& SessionFixture::Object(const char* name) const {
    // FindAny also finds inactive objects, which is needed for hidden panels and for the ship
    // before its first run.
    platform::GameObject* found = world->FindAny(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
}

// The reference belongs to the current world. It must be fetched again after another Build, which
// destroys that world.
MYSpawnManager& SessionFixture::Controller() const {
    return *Object("GamePlay").GetComponent<MYSpawnManager>();
}

MyCountDown& SessionFixture::Countdown() const {
    return *Object("Player").GetComponent<MyCountDown>();
}

MYTutorialAnm& SessionFixture::Hint() const {
    return *Object("Hint").GetComponent<MYTutorialAnm>();
}

platform::Text& SessionFixture::Label(const char* name) const {
    return *Object(name).GetComponent<platform::Text>();
}

platform::Canvas& SessionFixture::Overlay(const char* name) const {
    return *Object(name).GetComponent<platform::Canvas>();
}

platform::AudioSource& SessionFixture::Sound(const char* name) const {
    return *Object(name).GetComponent<platform::AudioSource>();
}

MessageRecorder& SessionFixture::Receiver(const char* name) const {
    return *Object(name).GetComponent<MessageRecorder>();
}

bool SessionFixture::Shown(const char* panel) const {
    return Object(panel).ActiveSelf();
}

// Hands over the sounds recorded since the last call and clears the record, so a test can call it
// once to drop earlier sounds and again to see what one action caused.
std::vector<std::string> SessionFixture::TakeSounds() {
    std::vector<std::string> sounds = audio.Recorded();
    audio.ClearRecorded();
    return sounds;
}

} // namespace session_testing
