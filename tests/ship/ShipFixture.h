/*
 * Gives a test a ready world with the ship in it and takes the surroundings away again afterwards.
 * The constructor makes this object's store, audio, input and physics the current ones and resets
 * static session values, all before a scene exists. SetUp then adds the templates and builds the
 * scene, and Build looks up the objects that the tests reach through the pointer members. From
 * there a test sets fields, feeds touches or contacts, and moves time on with Step or Frames. The
 * destructor withdraws the current backends while the members they point to are still alive.
 */
#pragma once
// A small game scene for the ship's tests: the controller object "GamePlay" (its component
// switched off, so that the tests set its fields), the ship "Player" with body, sphere
// collider, countdown and ship component, the joystick graphics in front of an orthographic
// controller camera with a collider behind them, the follow camera, the offer and resume
// displays, sounds, and ship-model and effect templates. Bullet physics, scripted input and
// silent audio (recording) are installed for each test.

#include "app/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/physics/Physics.h"
#include "platform/physics/bullet/BulletPhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/screen/Screen.h"
#include "platform/settings/Settings.h"
#include "platform/settings/memory/MemorySettings.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "session/MYMultiPlatForm.h"
#include "session/MYScreenHeightAdjustment.h"
#include "session/MYSpawnManager.h"
#include "session/MyCountDown.h"
#include "ship/MYMyCamera.h"
#include "ship/MYPlayerScript.h"
#include "ship/ShipTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ship_test {

// The length of one fixed step, 0.02 s. Physics quantities in the tests are worked out per step
// from it: a speed increment of 30 adds 30 * 0.02 = 0.6 in one step.
constexpr float kDt = platform::Clock::kFixedStep;

// Fields refer to other objects by name or by path, so renaming an object here means changing the
// fields that name it as well. CrashBurst and Ship0 to Ship7 have no object in this text: they are
// templates, which SetUp adds before it builds the scene.
inline const char* kShipScene = R"({"objects": [
  {"name": "GamePlay", "components": [
    {"type": "MYSpawnManager", "enabled": false, "fields": {
      "MenuMusic": "Sounds/Menu", "GameOverPanel": "Canvas/GameOver",
      "GamePlayPanel": "Canvas/GamePlayPanel"}}]},
  {"name": "Sounds", "children": [
    {"name": "Menu", "components": [{"type": "AudioSource", "fields": {"clip": "menu"}}]},
    {"name": "Game", "components": [{"type": "AudioSource", "fields": {"clip": "game"}}]},
    {"name": "Crash", "components": [{"type": "AudioSource", "fields": {"clip": "crash"}}]},
    {"name": "PowerUp", "components": [{"type": "AudioSource", "fields": {"clip": "power"}}]}]},
  {"name": "ControllerCamera", "tag": "ControllerCamera", "position": [0, 0, -600],
   "components": [{"type": "Camera", "fields": {
     "orthographic": true, "orthographicSize": 100, "depth": 1}}]},
  {"name": "StickPad", "position": [0, 0, -400],
   "components": [{"type": "BoxCollider", "fields": {"size": [2000, 2000, 1]}}]},
  {"name": "JoyBase", "position": [85, -50, -410]},
  {"name": "JoyKnob", "position": [85, -50, -411]},
  {"name": "Player", "position": [0, 0, 0], "rotation": [20, 180, 0], "components": [
    {"type": "Rigidbody", "fields": {"useGravity": false}},
    {"type": "SphereCollider", "fields": {"radius": 0.5}},
    {"type": "MyCountDown", "enabled": false, "fields": {"GameMusic": "Sounds/Game"}},
    {"type": "MYPlayerScript", "fields": {
      "currentController": "JOYSTIC_II", "spawnManager": "GamePlay",
      "joyStickTransform": "JoyBase", "joyStickTop": "JoyKnob", "cam": "MainCamera",
      "rewardAdsObject": "Canvas/RewardAds", "roundImage": "Canvas/RewardAds/Round",
      "timerText": "Canvas/TimerParent/Timer", "timerParent": "Canvas/TimerParent",
      "CrashSFX": "Sounds/Crash", "PowerUPSFX": "Sounds/PowerUp",
      "crashParticle": "CrashBurst",
      "Ship0": "Ship0", "Ship1": "Ship1", "Ship2": "Ship2", "Ship3": "Ship3",
      "Ship4": "Ship4", "Ship5": "Ship5", "Ship6": "Ship6", "Ship7": "Ship7"}}]},
  {"name": "MainCamera", "tag": "MainCamera", "position": [0, 0, -7], "components": [
    {"type": "Camera"},
    {"type": "MYMyCamera", "fields": {"target": "Player", "Gameplay": "GamePlay"}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "GamePlayPanel", "active": true},
    {"name": "GameOver", "active": false},
    {"name": "RewardAds", "active": false, "children": [
      {"name": "Round", "components": [{"type": "UiRect"}, {"type": "Image"}]}]},
    {"name": "TimerParent", "active": false, "children": [
      {"name": "Timer", "components": [{"type": "UiRect"}, {"type": "Text"}]}]}]}
]})";

// A derived fixture that overrides SetUp must call ShipFixture::SetUp first, because the pointers
// to the ship and the other objects are null until then.
class ShipFixture : public ::testing::Test {
protected:
    ShipFixture() : audio(""), inputSystem(input) {
        // The scene text names components by type, so the types have to be registered before Build
        // reads it.
        RegisterAllTypes();
        RegisterShipTypes(platform::TypeRegistry::Instance());
        platform::Settings::SetCurrent(&store);
        platform::Audio::SetCurrent(&audio);
        // Recorded counts lines of this recording, so it has to be on before the first sound is
        // played.
        audio.SetRecording(true);
        platform::Input::SetBackend(&input);
        // The stick area is shared static state. It is emptied here and again in the destructor,
        // so that an area set by one test does not reach the next.
        platform::Input::SetVirtualStickArea({0.0f, 0.0f}, 0.0f);
        platform::Screen::SetSize(1280, 720);
        world.AddSystem(&inputSystem);
        world.AddSystem(&physics);
        platform::PhysicsWorld::SetCurrent(&physics);

        // These statics outlive a test, for instance when one leaves sfx switched off or a score
        // behind. Setting them here gives each test the same start whatever ran before it in the
        // process.
        MYSpawnManager::player = nullptr;
        MYSpawnManager::controllerLeft = false;
        MYSpawnManager::currMenuMode = 0;
        MYSpawnManager::currScoreInt = 0;
        MYSpawnManager::music = true;
        MYSpawnManager::sfx = true;
        MYMultiPlatForm::DeviceOffset = 0;
        MYScreenHeightAdjustment::deviceSize = 1;
    }

    ~ShipFixture() override {
        // The current pointers refer to members of this fixture, so they are cleared here, before
        // those members are destroyed. The systems leave the world in the reverse of the order
        // they were added.
        platform::PhysicsWorld::SetCurrent(nullptr);
        world.RemoveSystem(&physics);
        world.RemoveSystem(&inputSystem);
        platform::Input::SetVirtualStickArea({0.0f, 0.0f}, 0.0f);
        platform::Input::SetBackend(nullptr);
        platform::Audio::SetCurrent(nullptr);
        platform::Settings::SetCurrent(nullptr);
    }

    void SetUp() override {
        AddTemplate("CrashBurst", R"({"name": "CrashBurst", "components": [
            {"type": "MYDestroyParlicle", "fields": {"destroyTime": 1}}]})");
        // Ship0 stands off the ship's origin, turned, so that the tests see every model
        // start where it stands.
        AddTemplate("Ship0", R"({"name": "Ship0", "position": [0, 0.5, -1],
                                 "rotation": [0, 0, 0]})");
        // Starts at 1 because Ship0 has its own pose above. The other seven share the position (5,
        // 5, 5), well away from the ship's origin, so a model that is moved when it is created
        // shows up.
        for (int i = 1; i < 8; ++i) {
            const std::string name = "Ship" + std::to_string(i);
            AddTemplate(name, R"({"name": ")" + name + R"(", "position": [5, 5, 5]})");
        }
        // SceneJson is virtual and is called from here, not from the constructor, where an
        // override in a derived fixture would not yet be in effect.
        Build(SceneJson());
    }

    // The scene each test starts with.
    virtual std::string SceneJson() const { return kShipScene; }

    void AddTemplate(const std::string& name, const std::string& json) {
        std::string error;
        ASSERT_TRUE(loader.AddTemplate(name, json, error)) << error;
    }

    // Replaces nothing in the world by itself: it builds the given scene into it and points the
    // members at the objects found by name. A scene returned by an overridden SceneJson therefore
    // needs Player, GamePlay, MainCamera and ControllerCamera with their components.
    void Build(const std::string& json) {
        std::string error;
        ASSERT_TRUE(loader.BuildSceneText(world, json, "ship test scene", error)) << error;
        player = world.Find("Player");
        ship = player->GetComponent<MYPlayerScript>();
        body = player->GetComponent<platform::Rigidbody>();
        sphere = player->GetComponent<platform::SphereCollider>();
        countDown = player->GetComponent<MyCountDown>();
        manager = world.Find("GamePlay")->GetComponent<MYSpawnManager>();
        follow = world.Find("MainCamera")->GetComponent<MYMyCamera>();
        controllerCamera = world.Find("ControllerCamera")->GetComponent<platform::Camera>();
        base = world.Find("JoyBase");
        knob = world.Find("JoyKnob");
        // The constructor set this static to null; it can name the ship only now that the ship
        // exists.
        MYSpawnManager::player = player;
    }

    // One frame holding exactly one fixed step.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            world.Frame(kDt);
        }
    }
    // Frames of 1/60 s, as the headless game runs.
    void Frames(int frames) {
        // A frame of 1/60 s is shorter than the 0.02 s step, so some frames carry no fixed step: 6
        // frames last 0.1 s, the time of 5 steps. Use Step where a test counts steps.
        for (int i = 0; i < frames; ++i) {
            world.Frame(1.0f / 60.0f);
        }
    }

    // Holds a finger over the point (x, y) of the joystick's world.
    void TouchStickWorld(float x, float y) {
        // The depth -400 is where StickPad stands, behind the joystick graphics as the controller
        // camera sees them. The world point is turned into screen coordinates because that is what
        // a touch is given in.
        const glm::vec3 screen = controllerCamera->WorldToScreenPoint({x, y, -400.0f});
        input.Touch(screen.x, screen.y);
    }

    // A deadly part with the given name, tag and layer under Root/Middle, at z.
    platform::GameObject* Obstacle(const std::string& partName, float z,
                                   const std::string& tag = "MyFinish", int layer = 15) {
        // Only the root is given a position; the part hangs two levels below it. No collider is
        // added, so the physics world reports no contact with the part, and a test passes it to
        // Hit instead.
        platform::GameObject* root = world.CreateObject("ObstacleRoot");
        root->transform().SetPosition({0.0f, 0.0f, z});
        platform::GameObject* middle = world.CreateObject("ObstacleMiddle", &root->transform());
        platform::GameObject* part = world.CreateObject(partName, &middle->transform());
        part->SetTag(tag);
        part->SetLayer(layer);
        return part;
    }

    // A crash contact with `other`, as the physics world reports it.
    void Hit(platform::GameObject* other) {
        // Calls the ship's handler directly, so its effect can be checked without a step. Only the
        // object and its transform are filled in; the other fields of the collision keep their
        // defaults.
        platform::Collision c;
        c.gameObject = other;
        c.transform = &other->transform();
        ship->OnCollisionEnter(c);
    }

    platform::AudioSource* Sound(const char* name) const {
        return world.Find(name)->GetComponent<platform::AudioSource>();
    }
    // Counts entries equal to the whole line since the recording was last cleared. A line names
    // the clip, not the object: the source PowerUp, with clip "power", is counted as "play power".
    int Recorded(const std::string& line) const {
        const auto& r = audio.Recorded();
        return static_cast<int>(std::count(r.begin(), r.end(), line));
    }
    // Both objects start inactive in the scene, and FindAny finds inactive objects too.
    platform::GameObject* Offer() const { return world.FindAny("RewardAds"); }
    platform::GameObject* TimerParent() const { return world.FindAny("TimerParent"); }

    // The order of the members matters. The input system takes the scripted input declared before
    // it, and the world, declared after the systems and backends, is destroyed before them.
    platform::MemorySettings store;
    platform::NullAudio audio;
    platform::ScriptedInput input;
    platform::InputSystem inputSystem;
    platform::BulletPhysicsWorld physics;
    platform::World world;
    platform::SceneLoader loader{SKYREACH_ASSETS_DIR};

    // Not owned: the objects belong to the world. Build fills these in, and they hold only as long
    // as the world keeps the objects.
    platform::GameObject* player = nullptr;
    MYPlayerScript* ship = nullptr;
    platform::Rigidbody* body = nullptr;
    platform::SphereCollider* sphere = nullptr;
    MyCountDown* countDown = nullptr;
    MYSpawnManager* manager = nullptr;
    MYMyCamera* follow = nullptr;
    platform::Camera* controllerCamera = nullptr;
    platform::GameObject* base = nullptr;
    platform::GameObject* knob = nullptr;
};

} // namespace ship_test
