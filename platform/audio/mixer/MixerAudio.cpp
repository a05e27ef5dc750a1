#include "platform/audio/mixer/MixerAudio.h"

#include "platform/library/SharedLibrary.h"
#include "platform/log/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace platform {

// SDL_mixer's functions, opened with the sound device (platform/library).
#define SKYREACH_MIX_FUNCTIONS(X)                                                              \
    X(OpenAudioDevice, Mix_OpenAudioDevice) X(CloseAudio, Mix_CloseAudio)                      \
    X(AllocateChannels, Mix_AllocateChannels) X(Volume, Mix_Volume)                            \
    X(SetPostMix, Mix_SetPostMix) X(LoadWAV, Mix_LoadWAV) X(FreeChunk, Mix_FreeChunk)          \
    X(LoadMUS, Mix_LoadMUS) X(FreeMusic, Mix_FreeMusic) X(PlayChannel, Mix_PlayChannel)        \
    X(Playing, Mix_Playing) X(Pause, Mix_Pause) X(Resume, Mix_Resume)                          \
    X(HaltChannel, Mix_HaltChannel) X(RegisterEffect, Mix_RegisterEffect)                      \
    X(UnregisterAllEffects, Mix_UnregisterAllEffects) X(FadeInMusicPos, Mix_FadeInMusicPos)    \
    X(FadeOutMusic, Mix_FadeOutMusic) X(HaltMusic, Mix_HaltMusic)                              \
    X(VolumeMusic, Mix_VolumeMusic) X(PlayingMusic, Mix_PlayingMusic)                          \
    X(FadingMusic, Mix_FadingMusic)
SKYREACH_LIBRARY(MixFunctions, OpenMixer, SKYREACH_MIXER_SONAME, SKYREACH_MIX_FUNCTIONS)

namespace {

constexpr int kFrequency = 44100;
constexpr int kDeviceChannels = 2;
// 512 frames is about 12 ms: short enough that a button click follows the press at once.
constexpr int kChunkFrames = 512;
constexpr int kMixChannels = 32;
// Every level change is spread over this many samples (10 ms), far too short to hear as a
// fade and long enough that no sample jumps.
constexpr float kRampSamples = 441.0f;
// A faded-out channel is halted by Update; this much later it is halted regardless, should
// the sound thread stall.
constexpr double kReleaseTimeout = 0.25;
// Clips longer than this (the music tracks) stream from their file through SDL_mixer's one
// music stream instead of being decoded whole into memory.
constexpr double kStreamSeconds = 8.0;
// The music stream's fades, in SDL_mixer's steps of one device buffer each.
constexpr int kMusicFadeMs = 60;

// Gain ramp of one mixer channel, shared with the sound thread. The main thread sets the
// target and counts each change in `request`; the sound thread moves `current` toward the
// target sample by sample and, once both are 0, records the request it saw in `silentAt`, so
// the main thread knows the silence answers its latest request and not an older one.
struct ChannelRamp {
    std::atomic<float> target{1.0f};
    std::atomic<float> current{1.0f};
    std::atomic<std::uint32_t> request{0};
    std::atomic<std::uint32_t> silentAt{0xFFFFFFFFu};
};

// What the main thread knows of a mixer channel.
struct ChannelUse {
    int owner = -1;         // source slot, -1 when free or fading out after a stop
    bool releasing = false; // fading out after a stop, halted once silent
    bool pauseWanted = false;
    bool mixPaused = false;
    double releaseSeconds = 0.0;
};

// The sound thread copies its output here while `active` is set and marks `inside` while it
// does, so the main thread can switch capturing off and then wait for the copy in progress
// (both sides use sequentially consistent order, which makes the handshake sound).
struct Capture {
    std::vector<std::int16_t> buffer;
    std::atomic<size_t> written{0};
    std::atomic<bool> active{false};
    std::atomic<bool> inside{false};

    void Halt() {
        active.store(false);
        while (inside.load()) {
            SDL_Delay(1);
        }
    }
};

void SDLCALL RampEffect(int, void* stream, int len, void* udata) {
    auto* ramp = static_cast<ChannelRamp*>(udata);
    const std::uint32_t request = ramp->request.load(std::memory_order_acquire);
    const float target = ramp->target.load(std::memory_order_relaxed);
    float gain = ramp->current.load(std::memory_order_relaxed);
    auto* samples = static_cast<std::int16_t*>(stream);
    const int frames = len / static_cast<int>(sizeof(std::int16_t) * kDeviceChannels);
    if (gain == target && gain == 1.0f) {
        return;
    }
    const float step = 1.0f / kRampSamples;
    for (int f = 0; f < frames; ++f) {
        gain = gain < target ? std::min(gain + step, target) : std::max(gain - step, target);
        for (int c = 0; c < kDeviceChannels; ++c) {
            std::int16_t& s = samples[f * kDeviceChannels + c];
            s = static_cast<std::int16_t>(std::lrint(static_cast<float>(s) * gain));
        }
    }
    ramp->current.store(gain, std::memory_order_relaxed);
    if (target == 0.0f && gain == 0.0f) {
        ramp->silentAt.store(request, std::memory_order_release);
    }
}

void SDLCALL CaptureMix(void* udata, Uint8* stream, int len) {
    auto* capture = static_cast<Capture*>(udata);
    capture->inside.store(true);
    if (!capture->active.load()) {
        capture->inside.store(false);
        return;
    }
    const size_t have = capture->written.load(std::memory_order_relaxed);
    const size_t count =
        std::min(static_cast<size_t>(len) / sizeof(std::int16_t), capture->buffer.size() - have);
    const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
    std::copy(samples, samples + count, capture->buffer.begin() + static_cast<long>(have));
    capture->written.store(have + count, std::memory_order_release);
    capture->inside.store(false);
}

} // namespace

struct MixerAudio::Device {
    const MixFunctions* mix = nullptr; // set once SDL_mixer is found, before the device opens
    bool open = false;
    bool tried = false;
    std::array<ChannelRamp, kMixChannels> ramps;
    std::array<ChannelUse, kMixChannels> channels;
    std::vector<Mix_Chunk*> chunks; // per clip, null when the clip has no sound or streams
    std::vector<Mix_Music*> musics; // per clip, null unless the clip streams
    int musicSlot = -1;             // the source slot the music stream sounds
    int musicPending = -1;          // the slot to start on it once the last one has faded
    std::vector<int> sourceChannel; // per source slot, -1 for none
    std::vector<bool> startPending; // per source slot: should start when it may sound
    bool warnedBusy = false;
    Capture capture;

    void SetTarget(int channel, float gain) {
        ChannelRamp& ramp = ramps[static_cast<size_t>(channel)];
        ramp.target.store(gain, std::memory_order_relaxed);
        ramp.request.fetch_add(1, std::memory_order_release);
    }

    bool Silent(int channel) const {
        const ChannelRamp& ramp = ramps[static_cast<size_t>(channel)];
        return ramp.silentAt.load(std::memory_order_acquire) ==
               ramp.request.load(std::memory_order_relaxed);
    }

    int FreeChannel() const {
        for (int c = 0; c < kMixChannels; ++c) {
            const ChannelUse& use = channels[static_cast<size_t>(c)];
            if (use.owner < 0 && !use.releasing && mix->Playing(c) == 0) {
                return c;
            }
        }
        return -1;
    }

    // Per-slot tables grow as sources are made (CreateSource), never while frames run.
    void Reserve(int slots) {
        if (static_cast<int>(sourceChannel.size()) < slots) {
            sourceChannel.resize(static_cast<size_t>(slots), -1);
            startPending.resize(static_cast<size_t>(slots), false);
        }
    }
};

MixerAudio::MixerAudio(std::string soundFolder, bool openNow)
    : NullAudio(std::move(soundFolder)), device_(std::make_unique<Device>()) {
    if (openNow) {
        OpenDevice();
    }
}

void MixerAudio::OpenDevice() {
    if (device_->open || device_->tried) {
        return;
    }
    device_->tried = true;
    const LibraryTable<MixFunctions>& library = OpenMixer();
    if (library.Get() == nullptr) {
        Log::Warning("audio: no sound device (SDL_mixer cannot be used: " + library.error +
                     "); the game runs silent");
        return;
    }
    device_->mix = library.Get();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("audio: no sound device (") + SDL_GetError() +
                     "); the game runs silent");
        return;
    }
    if (Mix().OpenAudioDevice(kFrequency, AUDIO_S16SYS, kDeviceChannels, kChunkFrames, nullptr, 0) !=
        0) {
        Log::Warning(std::string("audio: no sound device (") + SDL_GetError() +
                     "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix().AllocateChannels(kMixChannels);
    Mix().Volume(-1, MIX_MAX_VOLUME);
    Mix().SetPostMix(CaptureMix, &device_->capture);
    device_->open = true;
    Log::Info(std::string("audio: sound device open (") + SDL_GetCurrentAudioDriver() + ")");
    // Clips loaded and sources played before the device opened catch up: each playing
    // source starts from the beginning of its clip's sound now.
    for (size_t i = 0; i < Clips().size(); ++i) {
        AddClip(Clips()[i]);
    }
    device_->Reserve(SlotCount());
    for (int slot = 0; slot < SlotCount(); ++slot) {
        if (SourceAt(slot).alive && SourceAt(slot).state == SoundState::Playing) {
            device_->startPending[static_cast<size_t>(slot)] = true;
        }
    }
    SyncAll();
}

MixerAudio::~MixerAudio() {
    if (!device_->open) {
        return;
    }
    Mix().SetPostMix(nullptr, nullptr);
    Mix().HaltChannel(-1);
    Mix().HaltMusic();
    for (Mix_Music* music : device_->musics) {
        if (music != nullptr) {
            Mix().FreeMusic(music);
        }
    }
    for (Mix_Chunk* chunk : device_->chunks) {
        if (chunk != nullptr) {
            Mix().FreeChunk(chunk);
        }
    }
    Mix().CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const MixFunctions& MixerAudio::Mix() const {
    return *device_->mix;
}

bool MixerAudio::DeviceOpen() const {
    return device_->open;
}

SoundClip MixerAudio::LoadClip(std::string_view name) {
    const size_t known = Clips().size();
    const SoundClip clip = NullAudio::LoadClip(name);
    if (!device_->open || Clips().size() == known) {
        return clip;
    }
    AddClip(Clips().back());
    return clip;
}

void MixerAudio::AddClip(const Clip& entry) {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    if (entry.readable && entry.seconds > kStreamSeconds) {
        music = Mix().LoadMUS(entry.path.c_str());
        if (music == nullptr) {
            Log::Warning("audio: music \"" + entry.name + "\" cannot be opened (" +
                         SDL_GetError() + "); it plays as silence");
        }
    } else if (entry.readable) {
        chunk = Mix().LoadWAV(entry.path.c_str());
        if (chunk == nullptr) {
            Log::Warning("audio: sound \"" + entry.name + "\" cannot be decoded (" +
                         SDL_GetError() + "); it plays as silence");
        }
    }
    device_->chunks.push_back(chunk);
    device_->musics.push_back(music);
}

bool MixerAudio::Streams(int slot) const {
    const int clip = SourceAt(slot).clip;
    return clip >= 0 && device_->musics[static_cast<size_t>(clip)] != nullptr;
}

// The music stream follows its source like a channel does, with SDL_mixer's own fades for
// the ramps. One source sounds on it at a time: the one that last started to sound takes it.
void MixerAudio::SyncMusic(int slot) {
    const Source& source = SourceAt(slot);
    const bool audible = source.alive && source.state == SoundState::Playing && !GlobalPause() &&
                         !FocusPause();
    Device& d = *device_;
    if (!audible) {
        if (d.musicSlot == slot) {
            Mix().FadeOutMusic(kMusicFadeMs);
            d.musicSlot = -1;
        }
        if (d.musicPending == slot) {
            d.musicPending = -1;
        }
        return;
    }
    if (d.musicSlot == slot) {
        Mix().VolumeMusic(static_cast<int>(std::lround(source.volume * MasterVolume() * MIX_MAX_VOLUME)));
        return;
    }
    if (d.musicSlot >= 0) {
        Mix().FadeOutMusic(kMusicFadeMs);
        d.musicSlot = -1;
    }
    d.musicPending = slot;
    StartMusic();
}

// Starts the pending music where its source is, unless the last one is still fading out:
// SDL_mixer would wait for that fade inside the call, so it is tried again next frame.
void MixerAudio::StartMusic() {
    Device& d = *device_;
    if (d.musicPending < 0 || (Mix().PlayingMusic() != 0 && Mix().FadingMusic() == MIX_FADING_OUT)) {
        return;
    }
    const int slot = d.musicPending;
    d.musicPending = -1;
    const Source& source = SourceAt(slot);
    Mix_Music* music = d.musics[static_cast<size_t>(source.clip)];
    Mix().HaltMusic();
    Mix().VolumeMusic(static_cast<int>(std::lround(source.volume * MasterVolume() * MIX_MAX_VOLUME)));
    if (Mix().FadeInMusicPos(music, source.loopNow ? -1 : 1, kMusicFadeMs, source.position) != 0) {
        Log::Warning(std::string("audio: a music cannot start (") + SDL_GetError() + ")");
        return;
    }
    d.musicSlot = slot;
}

SoundSource MixerAudio::CreateSource(SoundClip clip) {
    const SoundSource source = NullAudio::CreateSource(clip);
    device_->Reserve(SlotCount());
    return source;
}

void MixerAudio::DestroySource(SoundSource source) {
    const int slot = FindSlot(source);
    if (slot >= 0 && device_->open) {
        ReleaseChannel(slot);
        device_->startPending[static_cast<size_t>(slot)] = false;
    }
    NullAudio::DestroySource(source);
}

void MixerAudio::Play(SoundSource source) {
    NullAudio::Play(source);
    const int slot = FindSlot(source);
    if (slot < 0 || !device_->open) {
        return;
    }
    ReleaseChannel(slot);
    device_->startPending[static_cast<size_t>(slot)] = true;
    Sync(slot);
}

void MixerAudio::Resume(SoundSource source) {
    const int found = FindSlot(source);
    if (found >= 0 && SourceAt(found).state == SoundState::Stopped) {
        Play(source);
        return;
    }
    NullAudio::Resume(source);
    const int slot = FindSlot(source);
    if (slot >= 0 && device_->open) {
        Sync(slot);
    }
}

void MixerAudio::Pause(SoundSource source) {
    NullAudio::Pause(source);
    const int slot = FindSlot(source);
    if (slot >= 0 && device_->open) {
        Sync(slot);
    }
}

void MixerAudio::Stop(SoundSource source) {
    NullAudio::Stop(source);
    const int slot = FindSlot(source);
    if (slot >= 0 && device_->open) {
        ReleaseChannel(slot);
        device_->startPending[static_cast<size_t>(slot)] = false;
    }
}

void MixerAudio::SetVolume(SoundSource source, float volume) {
    NullAudio::SetVolume(source, volume);
    const int slot = FindSlot(source);
    if (slot >= 0 && device_->open) {
        Sync(slot);
    }
}

void MixerAudio::SetGlobalPause(bool paused) {
    NullAudio::SetGlobalPause(paused);
    SyncAll();
}

void MixerAudio::SetFocusPause(bool paused) {
    NullAudio::SetFocusPause(paused);
    SyncAll();
}

void MixerAudio::SetMasterVolume(float volume) {
    NullAudio::SetMasterVolume(volume);
    SyncAll();
}

void MixerAudio::SyncAll() {
    if (!device_->open) {
        return;
    }
    for (int slot = 0; slot < SlotCount(); ++slot) {
        if (SourceAt(slot).alive) {
            Sync(slot);
        }
    }
}

// Makes the slot's channel match the source's state: sounding at its volume while playing
// and not globally or focus paused, ramped to silence and then paused while paused, none when stopped.
void MixerAudio::Sync(int slot) {
    if (Streams(slot)) {
        SyncMusic(slot);
        return;
    }
    const Source& source = SourceAt(slot);
    const auto index = static_cast<size_t>(slot);
    if (!source.alive || source.state == SoundState::Stopped) {
        ReleaseChannel(slot);
        device_->startPending[index] = false;
        return;
    }
    const int channel = device_->sourceChannel[index];
    const bool audible = source.state == SoundState::Playing && !GlobalPause() && !FocusPause();
    if (channel < 0) {
        if (audible && device_->startPending[index]) {
            StartChannel(slot);
        }
        return;
    }
    ChannelUse& use = device_->channels[static_cast<size_t>(channel)];
    if (!audible) {
        use.pauseWanted = true;
        device_->SetTarget(channel, 0.0f);
        return;
    }
    use.pauseWanted = false;
    if (use.mixPaused) {
        Mix().Resume(channel);
        use.mixPaused = false;
    }
    device_->SetTarget(channel, source.volume * MasterVolume());
}

void MixerAudio::StartChannel(int slot) {
    const Source& source = SourceAt(slot);
    device_->startPending[static_cast<size_t>(slot)] = false;
    Mix_Chunk* chunk =
        source.clip < 0 ? nullptr : device_->chunks[static_cast<size_t>(source.clip)];
    if (chunk == nullptr) {
        return;
    }
    const int channel = device_->FreeChannel();
    if (channel < 0) {
        if (!device_->warnedBusy) {
            Log::Warning("audio: all mixer channels are busy; a sound is not heard");
            device_->warnedBusy = true;
        }
        return;
    }
    ChannelRamp& ramp = device_->ramps[static_cast<size_t>(channel)];
    const float gain = source.volume * MasterVolume();
    ramp.current.store(gain, std::memory_order_relaxed);
    device_->SetTarget(channel, gain);
    // Effects are dropped whenever a channel finishes, so the ramp joins each start; it is
    // registered before the start so that no buffer is mixed without it.
    Mix().RegisterEffect(channel, RampEffect, nullptr, &ramp);
    if (Mix().PlayChannel(channel, chunk, source.loopNow ? -1 : 0) < 0) {
        Log::Warning(std::string("audio: a sound cannot start (") + SDL_GetError() + ")");
        Mix().UnregisterAllEffects(channel);
        return;
    }
    device_->channels[static_cast<size_t>(channel)] = ChannelUse{slot, false, false, false, 0.0};
    device_->sourceChannel[static_cast<size_t>(slot)] = channel;
}

// Hands the slot's channel over to fade out; Update halts it once silent. A channel already
// paused is silent, so it is halted at once.
void MixerAudio::ReleaseChannel(int slot) {
    if (device_->musicSlot == slot) {
        Mix().FadeOutMusic(kMusicFadeMs);
        device_->musicSlot = -1;
    }
    if (device_->musicPending == slot) {
        device_->musicPending = -1;
    }
    int& channel = device_->sourceChannel[static_cast<size_t>(slot)];
    if (channel < 0) {
        return;
    }
    ChannelUse& use = device_->channels[static_cast<size_t>(channel)];
    if (use.mixPaused) {
        Mix().HaltChannel(channel);
        use = ChannelUse{};
    } else {
        device_->SetTarget(channel, 0.0f);
        use = ChannelUse{-1, true, false, false, 0.0};
    }
    channel = -1;
}

// Leaves the slot's channel to end on its own; it is free again once it has.
void MixerAudio::DetachChannel(int slot) {
    int& channel = device_->sourceChannel[static_cast<size_t>(slot)];
    if (channel >= 0) {
        device_->channels[static_cast<size_t>(channel)] = ChannelUse{};
        channel = -1;
    }
    device_->startPending[static_cast<size_t>(slot)] = false;
}

void MixerAudio::Update(double realSeconds) {
    NullAudio::Update(realSeconds);
    if (!device_->open) {
        return;
    }
    if (device_->musicSlot >= 0 && Mix().PlayingMusic() == 0) {
        device_->musicSlot = -1; // the music played out on the device
    }
    // A free stream goes back to a track still playing (one another track had taken it).
    for (int slot = 0; device_->musicSlot < 0 && device_->musicPending < 0 && slot < SlotCount();
         ++slot) {
        if (SourceAt(slot).alive && SourceAt(slot).state == SoundState::Playing && Streams(slot)) {
            SyncMusic(slot);
        }
    }
    StartMusic();
    for (int slot = 0; slot < SlotCount(); ++slot) {
        if (SourceAt(slot).state == SoundState::Stopped && device_->musicSlot == slot) {
            device_->musicSlot = -1;
        }
        if (SourceAt(slot).state == SoundState::Stopped) {
            // Stop() has already released its channel, so this source has reached the end of
            // a play without repeats: the device plays the last few milliseconds out itself.
            DetachChannel(slot);
        }
    }
    ReapChannels(std::isfinite(realSeconds) ? std::max(realSeconds, 0.0) : 0.0);
}

void MixerAudio::ReapChannels(double seconds) {
    for (int c = 0; c < kMixChannels; ++c) {
        ChannelUse& use = device_->channels[static_cast<size_t>(c)];
        if (use.owner >= 0) {
            if (Mix().Playing(c) == 0) {
                // The clip ended on the device a moment before the source's own clock.
                device_->sourceChannel[static_cast<size_t>(use.owner)] = -1;
                use = ChannelUse{};
                device_->warnedBusy = false;
            } else if (use.pauseWanted && !use.mixPaused && device_->Silent(c)) {
                Mix().Pause(c);
                use.mixPaused = true;
            }
            continue;
        }
        if (use.releasing) {
            use.releaseSeconds += seconds;
            if (Mix().Playing(c) == 0 || device_->Silent(c) || use.releaseSeconds > kReleaseTimeout) {
                Mix().HaltChannel(c);
                use = ChannelUse{};
                device_->warnedBusy = false;
            }
        }
    }
}

int MixerAudio::ChannelsInUse() const {
    if (!device_->open) {
        return 0;
    }
    int count = 0;
    for (int c = 0; c < kMixChannels; ++c) {
        count += Mix().Playing(c) != 0 ? 1 : 0;
    }
    return count + (Mix().PlayingMusic() != 0 ? 1 : 0);
}

void MixerAudio::StartCapture(double seconds) {
    Capture& capture = device_->capture;
    capture.Halt();
    if (!device_->open) {
        return;
    }
    const auto samples = static_cast<size_t>(std::max(seconds, 0.0) * kFrequency) *
                         static_cast<size_t>(kDeviceChannels);
    capture.buffer.assign(samples, 0);
    capture.written.store(0);
    capture.active.store(true);
}

std::vector<std::int16_t> MixerAudio::StopCapture() {
    Capture& capture = device_->capture;
    capture.Halt();
    const size_t written = capture.written.load();
    return std::vector<std::int16_t>(capture.buffer.begin(),
                                     capture.buffer.begin() + static_cast<long>(written));
}

} // namespace platform
