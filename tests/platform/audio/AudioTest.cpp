// The behaviour every audio backend shares: clips by name, the play/pause/resume/stop state
// of each source, positions that move only while a source plays and the game's audio is not
// globally paused, and handles that stop naming anything once destroyed. Run against the null
// backend and against the SDL_mixer backend on SDL's "dummy" driver (which plays into nothing
// in real time, or behaves as the null backend where even that cannot open).

#include "SoundFiles.h"

#include "platform/audio/Audio.h"
#include "platform/audio/mixer/MixerAudio.h"
#include "platform/audio/null/NullAudio.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

using platform::Audio;
using platform::LogCapture;
using platform::LogLevel;
using platform::SoundClip;
using platform::SoundSource;
using platform::SoundState;

struct NullBackend {
    static std::unique_ptr<Audio> Make(const std::string& folder) {
        return std::make_unique<platform::NullAudio>(folder);
    }
};

struct MixerBackend {
    static std::unique_ptr<Audio> Make(const std::string& folder) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        return std::make_unique<platform::MixerAudio>(folder);
    }
};

template <typename Backend> class AudioContract : public ::testing::Test {
protected:
    void SetUp() override {
        sounds_.Write("tone", 1.0, 1, [](double t) { return audio_test::Sine(440, 0.5, t); });
        sounds_.Write("short", 0.25, 2, [](double t) { return audio_test::Sine(880, 0.5, t); });
        audio_ = Backend::Make(sounds_.Root());
        tone_ = audio_->LoadClip("tone");
        shortClip_ = audio_->LoadClip("short");
    }

    // A source of the 1-second tone.
    SoundSource Tone(bool loop = false) {
        const SoundSource source = audio_->CreateSource(tone_);
        audio_->SetLoop(source, loop);
        return source;
    }

    void Frames(int count, double seconds) {
        for (int i = 0; i < count; ++i) {
            audio_->Update(seconds);
        }
    }

    audio_test::SoundFolder sounds_;
    std::unique_ptr<Audio> audio_;
    SoundClip tone_;
    SoundClip shortClip_;
};

using Backends = ::testing::Types<NullBackend, MixerBackend>;
TYPED_TEST_SUITE(AudioContract, Backends);

TYPED_TEST(AudioContract, ClipsLoadOnceByNameAndKnowTheirLength) {
    Audio& audio = *this->audio_;
    EXPECT_TRUE(this->tone_);
    EXPECT_EQ(audio.LoadClip("tone"), this->tone_);
    EXPECT_EQ(audio.LoadClip("tone.wav"), this->tone_);
    EXPECT_NE(this->shortClip_, this->tone_);
    EXPECT_DOUBLE_EQ(audio.ClipSeconds(this->tone_), 1.0);
    EXPECT_DOUBLE_EQ(audio.ClipSeconds(this->shortClip_), 0.25);
    EXPECT_EQ(audio.ClipSeconds(SoundClip{}), 0.0);
}

// A lost or unsafe sound name is logged once and plays as silence of length 0.
TYPED_TEST(AudioContract, MissingClipsWarnAndPlayAsSilence) {
    Audio& audio = *this->audio_;
    for (const char* name : {"nothing_here", "../tone", "sub/tone", ""}) {
        SCOPED_TRACE(name);
        LogCapture log;
        const SoundClip clip = audio.LoadClip(name);
        EXPECT_TRUE(clip);
        EXPECT_TRUE(log.Contains("cannot be loaded", LogLevel::Warning));
        EXPECT_EQ(audio.ClipSeconds(clip), 0.0);
        const SoundSource source = audio.CreateSource(clip);
        audio.Play(source);
        EXPECT_TRUE(audio.IsPlaying(source));
        audio.Update(0.016);
        EXPECT_EQ(audio.State(source), SoundState::Stopped);
        log.Clear();
        audio.LoadClip(name);
        EXPECT_FALSE(log.Contains("cannot be loaded")) << "warned twice";
    }
}

// Each row: an operation, then the frame time handed to Update, then the state and position
// the source must show.
TYPED_TEST(AudioContract, PlayPauseResumeStopMoveThePositionAsTheySay) {
    enum class Op { None, Play, Pause, Resume, Stop };
    const struct {
        Op op;
        double dt;
        SoundState state;
        double position;
    } rows[] = {
        {Op::None, 0.1, SoundState::Stopped, 0.0},  // a new source is silent
        {Op::Pause, 0.1, SoundState::Stopped, 0.0}, // pausing a stopped source does nothing
        {Op::Play, 0.25, SoundState::Playing, 0.25},
        {Op::None, 0.1, SoundState::Playing, 0.35},
        {Op::Pause, 0.3, SoundState::Paused, 0.35}, // holds its place
        {Op::Pause, 0.3, SoundState::Paused, 0.35},
        {Op::Resume, 0.1, SoundState::Playing, 0.45}, // continues where it was
        {Op::Resume, 0.1, SoundState::Playing, 0.55}, // resuming a playing source: no change
        {Op::Play, 0.1, SoundState::Playing, 0.1},    // Play always starts over
        {Op::Stop, 0.2, SoundState::Stopped, 0.0},
        {Op::Resume, 0.2, SoundState::Playing, 0.2}, // a stopped source resumes from 0
        {Op::Pause, 0.0, SoundState::Paused, 0.2},
        {Op::Stop, 0.1, SoundState::Stopped, 0.0}, // a paused source can stop
    };
    Audio& audio = *this->audio_;
    const SoundSource source = this->Tone();
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        switch (rows[i].op) {
        case Op::Play:
            audio.Play(source);
            break;
        case Op::Pause:
            audio.Pause(source);
            break;
        case Op::Resume:
            audio.Resume(source);
            break;
        case Op::Stop:
            audio.Stop(source);
            break;
        case Op::None:
            break;
        }
        audio.Update(rows[i].dt);
        EXPECT_EQ(audio.State(source), rows[i].state);
        EXPECT_EQ(audio.IsPlaying(source), rows[i].state == SoundState::Playing);
        EXPECT_NEAR(audio.Position(source), rows[i].position, 1e-9);
    }
}

TYPED_TEST(AudioContract, ASourceStopsAtTheEndOfItsClipUnlessItLoops) {
    Audio& audio = *this->audio_;
    const SoundSource once = this->Tone(false);
    const SoundSource loop = this->Tone(true);
    audio.Play(once);
    audio.Play(loop);
    this->Frames(9, 0.1);
    EXPECT_TRUE(audio.IsPlaying(once));
    this->Frames(2, 0.1);
    EXPECT_EQ(audio.State(once), SoundState::Stopped);
    EXPECT_EQ(audio.Position(once), 0.0);
    EXPECT_TRUE(audio.IsPlaying(loop));
    EXPECT_NEAR(audio.Position(loop), 0.1, 1e-9);
    this->Frames(25, 0.1); // 2.5 more loops
    EXPECT_TRUE(audio.IsPlaying(loop));
    EXPECT_NEAR(audio.Position(loop), 0.6, 1e-9);
}

// Switching the loop on or off while a source plays changes nothing until it next starts.
TYPED_TEST(AudioContract, TheLoopSwitchCountsFromTheNextStart) {
    Audio& audio = *this->audio_;
    const SoundSource source = this->Tone(false);
    audio.Play(source);
    audio.SetLoop(source, true);
    EXPECT_TRUE(audio.Loop(source));
    this->Frames(11, 0.1);
    EXPECT_EQ(audio.State(source), SoundState::Stopped);
    audio.Play(source);
    audio.SetLoop(source, false);
    this->Frames(11, 0.1);
    EXPECT_TRUE(audio.IsPlaying(source));
    EXPECT_NEAR(audio.Position(source), 0.1, 1e-9);
}

// The menu music and the game music may be the same kind of clip and still pause and resume
// independently, each keeping its own place.
TYPED_TEST(AudioContract, SourcesOfOneClipKeepTheirOwnPlace) {
    Audio& audio = *this->audio_;
    const SoundSource game = this->Tone(true);
    const SoundSource menu = this->Tone(true);
    audio.Play(game);
    this->Frames(3, 0.1);
    audio.Pause(game);
    audio.Play(menu);
    this->Frames(2, 0.1);
    audio.Resume(game);
    audio.Stop(menu);
    this->Frames(1, 0.1);
    EXPECT_NEAR(audio.Position(game), 0.4, 1e-9);
    EXPECT_EQ(audio.State(menu), SoundState::Stopped);
}

// The global pause holds every source in place without changing its own state; what was
// paused before stays paused after, and a source played during it starts when it ends.
TYPED_TEST(AudioContract, GlobalPauseHoldsEverySource) {
    Audio& audio = *this->audio_;
    const SoundSource playing = this->Tone(true);
    const SoundSource paused = this->Tone(true);
    const SoundSource later = this->Tone(true);
    audio.Play(playing);
    audio.Play(paused);
    this->Frames(2, 0.1);
    audio.Pause(paused);
    audio.SetGlobalPause(true);
    EXPECT_TRUE(audio.GlobalPause());
    audio.Play(later);
    this->Frames(5, 0.1);
    EXPECT_TRUE(audio.IsPlaying(playing));
    EXPECT_TRUE(audio.IsPlaying(later));
    EXPECT_NEAR(audio.Position(playing), 0.2, 1e-9);
    EXPECT_EQ(audio.Position(later), 0.0);
    audio.SetGlobalPause(false);
    this->Frames(1, 0.1);
    EXPECT_NEAR(audio.Position(playing), 0.3, 1e-9);
    EXPECT_EQ(audio.State(paused), SoundState::Paused);
    EXPECT_NEAR(audio.Position(paused), 0.2, 1e-9);
    EXPECT_NEAR(audio.Position(later), 0.1, 1e-9);
}

// The focus pause (the window in the background) and the game's own pause are kept apart:
// ending one while the other holds lets nothing sound.
TYPED_TEST(AudioContract, FocusPauseAndGlobalPauseHoldApart) {
    Audio& audio = *this->audio_;
    const SoundSource music = this->Tone(true);
    audio.Play(music);
    audio.SetFocusPause(true);
    EXPECT_TRUE(audio.FocusPause());
    EXPECT_FALSE(audio.GlobalPause());
    this->Frames(3, 0.1);
    EXPECT_EQ(audio.Position(music), 0.0);
    audio.SetGlobalPause(true);
    audio.SetFocusPause(false);
    this->Frames(3, 0.1);
    EXPECT_EQ(audio.Position(music), 0.0);
    audio.SetGlobalPause(false);
    this->Frames(1, 0.1);
    EXPECT_NEAR(audio.Position(music), 0.1, 1e-9);
    EXPECT_TRUE(audio.IsPlaying(music));
}

TYPED_TEST(AudioContract, VolumesStayBetweenZeroAndOne) {
    Audio& audio = *this->audio_;
    const SoundSource source = this->Tone();
    EXPECT_EQ(audio.Volume(source), 1.0f);
    const struct {
        float set;
        float read;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.5f, 1.0f}, {-2.0f, 0.0f}, {0.25f, 0.25f}};
    for (const auto& c : cases) {
        audio.SetVolume(source, c.set);
        EXPECT_EQ(audio.Volume(source), c.read) << c.set;
        audio.SetMasterVolume(c.set);
        EXPECT_EQ(audio.MasterVolume(), c.read) << c.set;
    }
    LogCapture log;
    audio.SetVolume(source, std::numeric_limits<float>::quiet_NaN());
    audio.SetMasterVolume(std::numeric_limits<float>::infinity());
    EXPECT_EQ(audio.Volume(source), 0.25f);
    EXPECT_EQ(audio.MasterVolume(), 0.25f);
    EXPECT_TRUE(log.Contains("SetVolume with a value that is not a number", LogLevel::Warning));
    EXPECT_TRUE(log.Contains("SetMasterVolume", LogLevel::Warning));
}

// A destroyed source's handle names nothing, also after its slot is reused; using it logs a
// warning and touches no other source. The empty handle is silently nothing.
TYPED_TEST(AudioContract, DestroyedHandlesNameNothing) {
    Audio& audio = *this->audio_;
    const SoundSource old = this->Tone();
    audio.Play(old);
    audio.DestroySource(old);
    const SoundSource fresh = this->Tone();
    EXPECT_NE(fresh, old);
    LogCapture log;
    audio.Play(old);
    EXPECT_EQ(audio.State(fresh), SoundState::Stopped);
    EXPECT_EQ(audio.State(old), SoundState::Stopped);
    EXPECT_TRUE(log.Contains("destroyed", LogLevel::Warning));
    log.Clear();
    audio.Play(SoundSource{});
    audio.Stop(SoundSource{});
    EXPECT_EQ(audio.State(SoundSource{}), SoundState::Stopped);
    EXPECT_TRUE(log.Lines().empty());
    const SoundSource none = audio.CreateSource(SoundClip{});
    audio.Play(none);
    audio.Update(0.016);
    EXPECT_EQ(audio.State(none), SoundState::Stopped);
}

TYPED_TEST(AudioContract, BadFrameTimesAreIgnored) {
    Audio& audio = *this->audio_;
    const SoundSource source = this->Tone(true);
    audio.Play(source);
    audio.Update(0.1);
    audio.Update(-1.0);
    audio.Update(std::numeric_limits<double>::quiet_NaN());
    audio.Update(std::numeric_limits<double>::infinity());
    EXPECT_NEAR(audio.Position(source), 0.1, 1e-9);
}

TEST(AudioCurrent, FallsBackToASilentBackendAndTakesTheInstalledOne) {
    Audio::SetCurrent(nullptr);
    Audio& fallback = Audio::Current();
    const SoundSource source = fallback.CreateSource(fallback.LoadClip("click"));
    fallback.Play(source);
    EXPECT_TRUE(fallback.IsPlaying(source));
    fallback.DestroySource(source);
    platform::NullAudio mine("");
    Audio::SetCurrent(&mine);
    EXPECT_EQ(&Audio::Current(), &mine);
    Audio::SetCurrent(nullptr);
}

} // namespace
