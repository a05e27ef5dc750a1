// The sound component over the silent backend: what "play" means after a pause, and that a
// source follows its object's life.

#include "platform/audio/AudioSource.h"
#include "SoundFiles.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test gets a recording silent backend installed as the current one, and a world holding one
// looping source. Tests drive the component, then read the outcome from its own fields, from the
// backend's list of calls, or from the backend's volume through Handle(). Group volumes and the
// current backend are static and outlive a test, so TearDown puts them back.
class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.Write("game_music.wav", 2.0, 1, [](double t) { return 0.2 * std::sin(t * 880.0); });
        platform::RegisterAudioTypes(platform::TypeRegistry::Instance());
        audio.SetRecording(true);
        // Must come before AddComponent: the component holds a backend source before the first
        // Play, as the LiveSources test relies on.
        platform::Audio::SetCurrent(&audio);
        music = world.CreateObject("music")->AddComponent<platform::AudioSource>();
        music->clip = "game_music";
        music->loop = true;
    }
    void TearDown() override {
        platform::AudioSource::SetGroupVolume(platform::SoundGroup::Music, 1.0f);
        platform::AudioSource::SetGroupVolume(platform::SoundGroup::Sound, 1.0f);
        // The backend is a member of the fixture, so the static pointer must let go of it before
        // it is destroyed.
        platform::Audio::SetCurrent(nullptr);
    }

    // Declared before the backend, whose initializer reads Root().
    audio_test::SoundFolder folder;
    platform::NullAudio audio{folder.Root()};
    platform::World world;
    platform::AudioSource* music = nullptr;
};

TEST_F(AudioSourceTest, PlayAfterPauseContinuesAndPlayFromStartRestarts) {
    music->Play();
    audio.Update(0.5);
    music->Pause();
    EXPECT_TRUE(music->isPaused());
    music->Play();
    EXPECT_TRUE(music->isPlaying());
    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    music->UnPause(); // a stopped source stays stopped
    EXPECT_FALSE(music->isPlaying());
    music->PlayFromStart();
    // The match is exact, so it also shows that UnPause on the stopped source sent nothing to the
    // backend.
    EXPECT_EQ(audio.Recorded(),
              (std::vector<std::string>{"play game_music", "pause game_music", "resume game_music",
                                        "stop game_music", "play game_music"}));
}

TEST_F(AudioSourceTest, SwitchingTheObjectOffStopsAndDestroyingFrees) {
    const int before = audio.LiveSources();
    music->Play();
    music->gameObject().SetActive(false);
    EXPECT_FALSE(music->isPlaying());
    world.Destroy(&music->gameObject());
    // The count is read only after a frame, so Destroy need not free the source at once.
    world.Frame(1.0f / 60.0f);
    EXPECT_EQ(audio.LiveSources(), before - 1);
}

TEST_F(AudioSourceTest, GlobalPauseHoldsEverySource) {
    music->Play();
    platform::AudioListener::setPause(true);
    EXPECT_TRUE(platform::AudioListener::pause());
    EXPECT_TRUE(music->isPlaying()) << "the source itself still counts as playing";
    platform::AudioListener::setPause(false);
    platform::AudioListener::setVolume(2.0f);
    EXPECT_LE(platform::AudioListener::volume(), 1.0f);
}

TEST_F(AudioSourceTest, VolumeIsClampedAndPlayOnAwakeStartsTheSound) {
    music->SetVolume(3.0f);
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
    auto* start = world.CreateObject("start")->AddComponent<platform::AudioSource>();
    EXPECT_FALSE(start->isPlaying());
    platform::GameObject* late = world.CreateObject("late");
    // Switched off first, so that playOnAwake can be set before the object becomes active.
    late->SetActive(false);
    auto* sound = late->AddComponent<platform::AudioSource>();
    sound->playOnAwake = true;
    late->SetActive(true);
    EXPECT_TRUE(sound->isPlaying());
}

} // namespace

namespace {

// A group's volume scales the sources of that group that exist and those made later, and a
// source's own level stays relative to it.
TEST_F(AudioSourceTest, GroupVolumeScalesEverySourceOfItsKind) {
    using platform::SoundGroup;
    music->group = SoundGroup::Music;
    music->SetVolume(0.6f);
    // Left in its default group, Sound, so the Music change must not reach it.
    auto* click = world.CreateObject("click")->AddComponent<platform::AudioSource>();
    platform::AudioSource::SetGroupVolume(SoundGroup::Music, 0.5f);
    // Own level times group level: 0.6 * 0.5 = 0.3.
    EXPECT_FLOAT_EQ(audio.Volume(music->Handle()), 0.3f);
    EXPECT_FLOAT_EQ(audio.Volume(click->Handle()), 1.0f);
    music->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(audio.Volume(music->Handle()), 0.25f);
    // The field keeps the source's own level, not the scaled 0.25.
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
    platform::AudioSource::SetGroupVolume(SoundGroup::Sound, 0.2f);
    platform::GameObject* late = world.CreateObject("late");
    auto* later = late->AddComponent<platform::AudioSource>();
    EXPECT_FLOAT_EQ(audio.Volume(later->Handle()), 0.2f);
    // NaN is ignored and the group stays at 0.2.
    platform::AudioSource::SetGroupVolume(SoundGroup::Sound, std::nanf(""));
    EXPECT_FLOAT_EQ(platform::AudioSource::GroupVolume(SoundGroup::Sound), 0.2f);
    // Clamped to 1, and applied to a source that already exists: 1.0 * 1.0.
    platform::AudioSource::SetGroupVolume(SoundGroup::Sound, 7.0f);
    EXPECT_FLOAT_EQ(audio.Volume(later->Handle()), 1.0f);
}

} // namespace
