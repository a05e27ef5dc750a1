#pragma once
// A small game scene for the session controller, the countdown and the hint: the seven
// panels, the labels, the two share overlays, the sounds, the ready/go panel manager, the
// hint, a player with a body and the countdown, and two recording receivers standing in for
// "GamePlayGlobal" and "UnlockManager". The store, the silent audio (recording) and the
// scripted input are installed for the fixture's lifetime; the scene can be rebuilt on the
// same store to read back what the last one wrote.

#include "app/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/input/scripted/ScriptedInput.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/settings/memory/MemorySettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "session/MYSpawnManager.h"
#include "session/MYTutorialAnm.h"
#include "session/MyCountDown.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace session_testing {

// Records every by-name message it gets as "Name value".
class MessageRecorder : public platform::Component {
public:
    std::vector<std::string> received;

    static void Describe(platform::TypeBuilder<MessageRecorder>& t);
    void SetGameOverPoints(int value) { Note("SetGameOverPoints", value); }
    void PostSurvival(int value) { Note("PostSurvival", value); }
    void PostProHigh(int value) { Note("PostProHigh", value); }
    void PostMine(int value) { Note("PostMine", value); }

private:
    void Note(const char* name, int value) {
        received.push_back(std::string(name) + " " + std::to_string(value));
    }
};

class SessionFixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // Builds the scene anew (the previous world goes first) and runs its first frame.
    void Build();
    void Frames(int n);
    // Runs frames until the countdown ends; returns the seconds of game time it took, or a
    // negative value when it did not end within `limit` seconds.
    float RunCountdown(float limit = 10.0f);

    platform::GameObject& Object(const char* name) const;
    MYSpawnManager& Controller() const;
    MyCountDown& Countdown() const;
    MYTutorialAnm& Hint() const;
    platform::Text& Label(const char* name) const;
    platform::Canvas& Overlay(const char* name) const;
    platform::AudioSource& Sound(const char* name) const;
    MessageRecorder& Receiver(const char* name) const;
    bool Shown(const char* panel) const;
    // The sound calls recorded since the last call, then cleared.
    std::vector<std::string> TakeSounds();

    platform::MemorySettings store;
    platform::NullAudio audio{DefaultSoundsFolder()};
    platform::ScriptedInput input;
    platform::SceneLoader loader{"unused"};
    std::unique_ptr<platform::World> world;
};

} // namespace session_testing
