#pragma once
// The silent backend: every source's state, volume, loop switch and position, kept exactly as
// a sounding backend would, so the headless runtime and the tests see the same behaviour as
// the desktop game. Clip lengths come from the WAV headers in the sound folder.
//
// The SDL_mixer backend builds on this one: it keeps the state here and makes the sound
// follow it, and when no sound device opens it is this backend and nothing more.

#include "platform/audio/Audio.h"

#include <string>
#include <vector>

namespace platform {

class NullAudio : public Audio {
public:
    // `soundFolder` holds the WAV files; empty means no folder (every clip is missing).
    explicit NullAudio(std::string soundFolder);

    SoundClip LoadClip(std::string_view name) override;
    double ClipSeconds(SoundClip clip) const override;

    SoundSource CreateSource(SoundClip clip) override;
    void DestroySource(SoundSource source) override;

    void Play(SoundSource source) override;
    void Resume(SoundSource source) override;
    void Pause(SoundSource source) override;
    void Stop(SoundSource source) override;
    void SetVolume(SoundSource source, float volume) override;
    void SetLoop(SoundSource source, bool loop) override;

    SoundState State(SoundSource source) const override;
    float Volume(SoundSource source) const override;
    bool Loop(SoundSource source) const override;
    double Position(SoundSource source) const override;

    void SetGlobalPause(bool paused) override;
    bool GlobalPause() const override { return globalPause_; }
    void SetFocusPause(bool paused) override;
    bool FocusPause() const override { return focusPause_; }
    void SetMasterVolume(float volume) override;
    float MasterVolume() const override { return masterVolume_; }

    void Update(double realSeconds) override;

    // Sources created and not destroyed, for leak checks in tests.
    int LiveSources() const;

    // What the game asked for, in order, once recording is on (tests, the script driver):
    // "play click", "pause game_music", "resume game_music", "stop menu_music".
    void SetRecording(bool on);
    const std::vector<std::string>& Recorded() const { return recorded_; }
    void ClearRecorded() { recorded_.clear(); }

protected:
    struct Clip {
        std::string name;
        std::string path;
        double seconds = 0.0;
        bool readable = false;
    };

    struct Source {
        std::uint32_t generation = 1;
        bool alive = false;
        int clip = -1; // index into clips_, -1 for none
        SoundState state = SoundState::Stopped;
        bool loop = false;
        bool loopNow = false; // the loop switch as it was when the source started playing
        float volume = 1.0f;
        double position = 0.0;
    };

    // The slot a handle names, or -1 for none, a freed source or a stale handle (the last
    // two with a warning naming `call`).
    int SlotOf(SoundSource source, const char* call) const;
    // The same without the warning, for a backend checking a handle the base already did.
    int FindSlot(SoundSource source) const;
    int ClipIndex(SoundClip clip) const;
    const std::vector<Clip>& Clips() const { return clips_; }
    const Source& SourceAt(int slot) const { return sources_[static_cast<size_t>(slot)]; }
    int SlotCount() const { return static_cast<int>(sources_.size()); }
    // Seconds of a source's clip (0 without one).
    double SourceClipSeconds(int slot) const;

private:
    // Moves one playing source on by `seconds`, looping or stopping at the clip's end.
    void Advance(Source& source, double seconds) const;
    void Record(const char* action, const Source& source);

    std::string folder_;
    std::vector<Clip> clips_;
    std::vector<Source> sources_;
    std::vector<int> freeSlots_;
    bool globalPause_ = false;
    bool focusPause_ = false;
    float masterVolume_ = 1.0f;
    bool recording_ = false;
    std::vector<std::string> recorded_;
};

} // namespace platform
