// What the SDL_mixer backend really sends to the device, recorded on SDL's "dummy" driver
// (it plays into nothing, in real time): sound while playing, silence while globally paused,
// every pause, stop and volume change without a jump in the output, and a music that
// continues where it was paused. These tests run the sound thread, so they wait real time in
// small frames as the game does, on SDL's dummy device (always there, sound card or not);
// the backend without any device behaves as the null one, which AudioTest checks.

#include "SoundFiles.h"

#include "platform/audio/mixer/MixerAudio.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using platform::LogCapture;
using platform::LogLevel;
using platform::MixerAudio;
using platform::SoundSource;

constexpr double kToneLevel = 0.5;
constexpr double kToneHz = 440.0;
// Largest step between samples of the steady tone, in 16-bit units.
const double kToneStep = kToneLevel * 2.0 * 3.14159265358979 * kToneHz / 44100.0 * 32767.0;

class MixerOutput : public ::testing::Test {
protected:
    void SetUp() override {
        sounds_.Write("tone", 1.0, 1,
                      [](double t) { return audio_test::Sine(kToneHz, kToneLevel, t); });
        // Its value tells where in the clip the device is: -0.45 at 0 s up to +0.45 at 2 s.
        sounds_.Write("ramp", 2.0, 1, [](double t) { return -0.45 + 0.45 * t; });
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        audio_ = std::make_unique<MixerAudio>(sounds_.Root());
        if (!audio_->DeviceOpen()) {
            FAIL() << "SDL's dummy audio driver does not open here"
                   << "; tools/test.sh runs these under a virtual display";
        }
    }

    SoundSource Source(const char* clip, bool loop) {
        const SoundSource source = audio_->CreateSource(audio_->LoadClip(clip));
        audio_->SetLoop(source, loop);
        return source;
    }

    // Frames of about 5 ms of real time, each followed by Update, as the game loop does.
    void Run(double seconds) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        auto last = Clock::now();
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            audio_->Update(std::chrono::duration<double>(now - last).count());
            last = now;
        }
    }

    // The left channel of the recording.
    static std::vector<int> Left(const std::vector<std::int16_t>& stereo) {
        std::vector<int> left;
        for (size_t i = 0; i < stereo.size(); i += 2) {
            left.push_back(stereo[i]);
        }
        return left;
    }

    static int LargestStep(const std::vector<int>& samples) {
        int largest = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
        }
        return largest;
    }

    static int PeakBetween(const std::vector<int>& samples, size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < std::min(to, samples.size()); ++i) {
            peak = std::max(peak, std::abs(samples[i]));
        }
        return peak;
    }

    // The first run of at least `length` silent samples: its start and end, or {0, 0}.
    static std::pair<size_t, size_t> SilentRun(const std::vector<int>& samples, size_t length) {
        size_t start = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            if (samples[i] != 0) {
                start = i + 1;
                continue;
            }
            if (i + 1 - start >= length) {
                size_t end = i;
                while (end < samples.size() && samples[end] == 0) {
                    ++end;
                }
                return {start, end};
            }
        }
        return {0, 0};
    }

    audio_test::SoundFolder sounds_;
    std::unique_ptr<MixerAudio> audio_;
};

TEST_F(MixerOutput, PlaysTheClipAtItsVolumeOnOneChannel) {
    const SoundSource tone = Source("tone", true);
    audio_->Play(tone);
    Run(0.05);
    EXPECT_EQ(audio_->ChannelsInUse(), 1);
    audio_->StartCapture(0.5);
    Run(0.2);
    audio_->SetVolume(tone, 0.25f);
    Run(0.2);
    const std::vector<int> left = Left(audio_->StopCapture());
    ASSERT_GT(left.size(), 8000u);
    EXPECT_NEAR(PeakBetween(left, 0, 4000), kToneLevel * 32767, 0.05 * 32767);
    EXPECT_NEAR(PeakBetween(left, left.size() - 2000, left.size()), 0.25 * kToneLevel * 32767,
                0.03 * 32767);
    EXPECT_LE(LargestStep(left), 1.5 * kToneStep) << "the volume change jumped";
}

TEST_F(MixerOutput, GlobalPauseFallsSilentAndComesBackWithoutAJump) {
    const SoundSource tone = Source("tone", true);
    audio_->Play(tone);
    Run(0.05);
    audio_->StartCapture(1.0);
    Run(0.15);
    audio_->SetGlobalPause(true);
    Run(0.25);
    audio_->SetGlobalPause(false);
    Run(0.15);
    const std::vector<int> left = Left(audio_->StopCapture());
    const auto [silentFrom, silentTo] = SilentRun(left, 4410);
    EXPECT_GT(silentTo, silentFrom) << "no 0.1 s of silence while globally paused";
    EXPECT_GT(PeakBetween(left, silentTo, left.size()), 0.9 * kToneLevel * 32767)
        << "no sound after the pause";
    EXPECT_LE(LargestStep(left), 1.5 * kToneStep);
}

TEST_F(MixerOutput, StopFadesOutAndFreesTheChannel) {
    const SoundSource tone = Source("tone", true);
    audio_->Play(tone);
    Run(0.05);
    audio_->StartCapture(0.5);
    Run(0.1);
    audio_->Stop(tone);
    Run(0.15);
    const std::vector<int> left = Left(audio_->StopCapture());
    EXPECT_LE(LargestStep(left), 1.5 * kToneStep) << "the stop clicked";
    EXPECT_EQ(PeakBetween(left, left.size() - 2000, left.size()), 0);
    EXPECT_EQ(audio_->ChannelsInUse(), 0);
}

// The sound continues from the place it was paused at: neither from the beginning nor from
// where it would be had it run on unheard.
TEST_F(MixerOutput, PauseAndResumeContinueWhereTheSoundWas) {
    const SoundSource ramp = Source("ramp", false);
    audio_->StartCapture(1.5);
    audio_->Play(ramp);
    Run(0.3);
    audio_->Pause(ramp);
    Run(0.3);
    audio_->Resume(ramp);
    Run(0.3);
    const std::vector<int> left = Left(audio_->StopCapture());
    const size_t playStart = static_cast<size_t>(
        std::find_if(left.begin(), left.end(), [](int s) { return s != 0; }) - left.begin());
    const auto [silentFrom, silentTo] =
        SilentRun(std::vector<int>(left.begin() + static_cast<long>(playStart), left.end()), 4410);
    ASSERT_GT(silentTo, silentFrom) << "the pause was not silent";
    // 20 ms either side of the gap, clear of the 10 ms ramps.
    const double before = left[playStart + silentFrom - 882] / 32767.0;
    const double after = left[playStart + silentTo + 882] / 32767.0;
    EXPECT_NEAR(after, before, 0.05) << "before " << before << ", after " << after;
    EXPECT_GT(before, -0.40) << "paused too early to tell a restart apart";
}

// A music track (longer than 8 s) streams from its file on SDL_mixer's music stream: it is
// heard, a pause falls silent, and the music goes on where it was paused; while another
// track takes the stream, the first one is silent and comes back where it was.
TEST_F(MixerOutput, LongMusicStreamsAndGoesOnWhereItWasPaused) {
    // Its value tells where in the track the device is: -0.45 at 0 s up to +0.45 at 10 s.
    sounds_.Write("long", 10.0, 1, [](double t) { return -0.45 + 0.09 * t; });
    sounds_.Write("other", 9.0, 1, [](double) { return 0.3; });
    const SoundSource music = Source("long", true);
    const SoundSource other = Source("other", true);
    audio_->StartCapture(4.0);
    audio_->Play(music);
    Run(1.0);
    EXPECT_EQ(audio_->ChannelsInUse(), 1) << "the stream, no mixer channel";
    audio_->Pause(music);
    Run(0.5);
    audio_->Resume(music);
    Run(0.6);
    const std::vector<int> left = Left(audio_->StopCapture());
    const size_t playStart = static_cast<size_t>(
        std::find_if(left.begin(), left.end(), [](int s) { return s != 0; }) - left.begin());
    ASSERT_LT(playStart, left.size()) << "the music was not heard";
    const auto [silentFrom, silentTo] =
        SilentRun(std::vector<int>(left.begin() + static_cast<long>(playStart), left.end()), 4410);
    ASSERT_GT(silentTo, silentFrom) << "the pause was not silent";
    // 150 ms either side of the gap, clear of the fades.
    const double before = left[playStart + silentFrom - 6615] / 32767.0;
    const double after = left[playStart + silentTo + 6615] / 32767.0;
    EXPECT_NEAR(after, before + 0.09 * 0.3, 0.03) << "before " << before << ", after " << after;
    EXPECT_GT(before, -0.40) << "paused too early to tell a restart apart";

    // The other track takes the stream; once it stops, the first sounds again.
    audio_->Play(other);
    Run(0.5);
    EXPECT_TRUE(audio_->IsPlaying(music));
    audio_->StartCapture(0.3);
    Run(0.3);
    const std::vector<int> taken = Left(audio_->StopCapture());
    ASSERT_FALSE(taken.empty());
    EXPECT_NEAR(taken[taken.size() / 2] / 32767.0, 0.3, 0.02) << "the other track sounds";
    audio_->Stop(other);
    Run(0.4);
    audio_->StartCapture(0.3);
    Run(0.3);
    const std::vector<int> back = Left(audio_->StopCapture());
    ASSERT_FALSE(back.empty());
    // Some 3 s of it have been played, heard or not: its value there is about -0.18.
    EXPECT_NEAR(back[back.size() / 2] / 32767.0, -0.18, 0.08) << "the first track again";
    EXPECT_EQ(audio_->ChannelsInUse(), 1);
}

// A clip without repeats plays to its end on the device and gives its channel back.
TEST_F(MixerOutput, AClipPlaysToItsEndAndFreesItsChannel) {
    const SoundSource tone = Source("tone", false);
    audio_->StartCapture(1.5);
    audio_->Play(tone);
    Run(1.3);
    const std::vector<int> left = Left(audio_->StopCapture());
    EXPECT_FALSE(audio_->IsPlaying(tone));
    EXPECT_EQ(audio_->ChannelsInUse(), 0);
    size_t sounding = 0;
    for (int s : left) {
        sounding += s != 0 ? 1 : 0;
    }
    // The whole second of tone was heard, give or take the zero crossings.
    EXPECT_NEAR(static_cast<double>(sounding), 44100.0, 500.0);
}

// The countdown restarts its sound every frame for a while: each restart fades the old
// channel out and takes a new one, and the old ones are freed as fast as they are taken.
TEST_F(MixerOutput, RestartingEveryFrameDoesNotRunOutOfChannels) {
    const SoundSource beep = Source("tone", false);
    LogCapture log;
    for (int frame = 0; frame < 60; ++frame) {
        audio_->Play(beep);
        Run(0.016);
    }
    EXPECT_LE(audio_->ChannelsInUse(), 3);
    EXPECT_FALSE(log.Contains("busy"));
    EXPECT_TRUE(audio_->IsPlaying(beep));
}

TEST(MixerDevice, WithoutADeviceItWarnsOnceAndRunsSilent) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture log;
    MixerAudio audio("");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(audio.DeviceOpen());
    int warnings = 0;
    for (const LogCapture::Line& line : log.Lines()) {
        warnings += line.text.find("no sound device") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);
    const SoundSource source = audio.CreateSource(platform::SoundClip{});
    audio.SetLoop(source, true);
    audio.Play(source);
    audio.Update(0.1);
    EXPECT_TRUE(audio.IsPlaying(source));
    EXPECT_EQ(audio.ChannelsInUse(), 0);
    audio.StartCapture(0.1);
    EXPECT_TRUE(audio.StopCapture().empty());
}

} // namespace
