#pragma once
// The desktop backend over SDL_mixer. The null backend underneath keeps every source's state
// and position; this one makes the sound follow it: one mixer channel per sounding source,
// looping clips played with endless repeats, Pause/Resume through the channel's own pause
// so a music continues where it was. Every change of level (start of a pause, stop, volume,
// global pause) is a ramp of a few milliseconds applied to each sample, never a jump, so none
// of them clicks.
//
// When the sound device cannot be opened (no sound card, as on a build machine, or SDL_mixer
// itself cannot be opened: it is opened with the device, not at start) it logs one warning
// and is the null backend and nothing more. It owns SDL_mixer's device: make one at a
// time.
//
// Clips longer than 8 seconds (the music tracks) are not decoded into memory: they stream
// from their file through SDL_mixer's music stream, one at a time (the source that last
// started to sound has it), its pauses and stops faded by SDL_mixer over 60 ms.
//
// Nothing here allocates once clips are loaded and sources made, but SDL_mixer drops a
// channel's effects whenever it stops, so each start registers the ramp again and the
// library allocates one small node for it: once per sound started, not per frame.

#include "platform/audio/null/NullAudio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace platform {

struct MixFunctions;

class MixerAudio final : public NullAudio {
public:
    // Opens the default sound device (44.1 kHz, 16-bit stereo); SDL_AUDIODRIVER chooses the
    // driver, "dummy" giving a device that plays into nothing in real time. With `openNow`
    // false it is silent until OpenDevice: the game opens it after its first frame is on
    // screen, since opening a device can take a tenth of a second. SDL_mixer itself is
    // opened with the device.
    explicit MixerAudio(std::string soundFolder, bool openNow = true);
    // Opens the device (once; later calls do nothing). Clips loaded before are decoded now
    // and sources already playing start from the beginning.
    void OpenDevice();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool DeviceOpen() const;

    // Decodes the clip into the device's format once, on top of the null backend's reading.
    SoundClip LoadClip(std::string_view name) override;
    SoundSource CreateSource(SoundClip clip) override;
    void DestroySource(SoundSource source) override;
    void Play(SoundSource source) override;
    void Resume(SoundSource source) override;
    void Pause(SoundSource source) override;
    void Stop(SoundSource source) override;
    void SetVolume(SoundSource source, float volume) override;
    void SetGlobalPause(bool paused) override;
    void SetFocusPause(bool paused) override;
    void SetMasterVolume(float volume) override;
    // Also finishes what the sound thread has ramped down: pauses channels that have gone
    // silent for a pause, frees those that have faded out after a stop.
    void Update(double realSeconds) override;

    // Mixer channels now sounding or fading out, for tests and a debug overlay.
    int ChannelsInUse() const;

    // Records the device's mixed output (interleaved 16-bit stereo) for up to `seconds`,
    // for tests that listen to what was really played. The buffer is made here, once.
    void StartCapture(double seconds);
    std::vector<std::int16_t> StopCapture();

private:
    struct Device;

    const MixFunctions& Mix() const; // SDL_mixer's functions, while the device is open
    void AddClip(const Clip& clip);
    bool Streams(int slot) const;
    void SyncMusic(int slot);
    void StartMusic();
    void Sync(int slot);
    void StartChannel(int slot);
    void ReleaseChannel(int slot);
    void DetachChannel(int slot);
    void SyncAll();
    void ReapChannels(double seconds);

    std::unique_ptr<Device> device_;
};

} // namespace platform
