#include "session/MyCountDown.h"

#include "platform/audio/AudioSource.h"
#include "platform/time/Time.h"
#include "platform/ui/PanelManager.h"
#include "session/MYSpawnManager.h"
#include "session/MYTutorialAnm.h"

bool MyCountDown::help = false;

void MyCountDown::Describe(platform::TypeBuilder<MyCountDown>& t) {
    t.Field("countDown", &MyCountDown::countDown);
    t.Field("readygomanager", &MyCountDown::readygomanager);
    t.Field("ready", &MyCountDown::ready);
    t.Field("go", &MyCountDown::go);
    t.Static("help", &MyCountDown::help);
    t.Field("GameMusic", &MyCountDown::GameMusic);
    t.Field("ReadyGoMusic", &MyCountDown::ReadyGoMusic);
    t.Field("shipStart", &MyCountDown::shipStart);
    t.Field("tutorialObject", &MyCountDown::tutorialObject);
    t.Field("spawnManager", &MyCountDown::spawnManager);
    t.Op("ReStart", &MyCountDown::ReStart);
}

void MyCountDown::Start() {
    help = true;
    if (MYTutorialAnm* hint = Hint()) {
        hint->Start();
    }
}

void MyCountDown::ReStart() {
    countDown = true;
    readyGoPlayed_ = false;
    if (MYSpawnManager::sfx && shipStart) {
        shipStart->Play();
    }
    if (platform::AudioSource* menu = MenuMusic()) {
        menu->Stop();
    }
}

// The ready/go sound is meant to be heard from its beginning as the 2.5 .. 3.7 s window
// ends. Restarting it on every frame of the window got there with an audible stutter; it
// starts once instead, on the first frame past the window, with the ready panel.
void MyCountDown::PlayReadyGoOnce() {
    if (readyGoPlayed_) {
        return;
    }
    readyGoPlayed_ = true;
    if (MYSpawnManager::sfx && ReadyGoMusic) {
        ReadyGoMusic->PlayFromStart();
    }
}

void MyCountDown::Update() {
    // Paused (time scale 0) nothing here acts: the ready/go window would otherwise restart
    // its sound and stop the pause menu's music on every paused frame.
    if (!countDown || platform::Time::timeScale() == 0.0f) {
        return;
    }
    startTimer += platform::Time::deltaTime();
    const float t = startTimer;
    if (t >= kEnd) {
        Finish();
    } else if (t >= kGoAt) {
        BringIn("GoMenu");
    } else if (t >= kReadyAt) {
        PlayReadyGoOnce();
        BringIn("ReadyMenu");
    } else if (t >= kHintEnd) {
        if (platform::AudioSource* menu = MenuMusic()) {
            menu->Stop();
        }
    } else {
        if (!help) {
            startTimer = kHintEnd;
        }
        if (MYTutorialAnm* hint = Hint()) {
            hint->startAnimating = true;
        }
    }
}

void MyCountDown::Finish() {
    // Left at 2.5, never 0: later countdowns skip the hint phase.
    startTimer = kHintEnd;
    countDown = false;
    if (ready) {
        ready->transform().SetLocalScale(glm::vec3(1.0f));
    }
    if (go) {
        go->transform().SetLocalScale(glm::vec3(1.0f));
    }
    if (readygomanager) {
        readygomanager->CloseCurrent();
    }
    help = false;
    if (MYSpawnManager::music && GameMusic) {
        GameMusic->Play();
    }
}

void MyCountDown::BringIn(const char* panel) {
    // The manager ignores a request for the panel it already shows, so asking every frame
    // does not restart the entrance.
    if (readygomanager) {
        readygomanager->Open(panel);
    }
}

platform::AudioSource* MyCountDown::MenuMusic() const {
    if (!spawnManager) {
        return nullptr;
    }
    const auto* controller = spawnManager->GetComponent<MYSpawnManager>();
    return controller != nullptr ? controller->MenuMusic.Get() : nullptr;
}

MYTutorialAnm* MyCountDown::Hint() const {
    return tutorialObject ? tutorialObject->GetComponent<MYTutorialAnm>() : nullptr;
}
