#pragma once
// Sound playback. Clips are WAV files in the sound folder, loaded by name and decoded once;
// a source plays one clip with its own volume and loop switch, and is always stopped,
// playing or paused. Play starts from the beginning (also when already playing); Resume
// continues where Pause left off. Several sources may share a clip and each keeps its own
// place, so the menu music and the game music pause and resume independently.
//
// A global pause (the whole game's audio, e.g. while a video ad covers it) holds every source
// where it is without changing its state: IsPlaying still answers for the source itself, and
// a source played during the global pause starts when the pause ends. Playback positions move
// with the real time handed to Update() once per frame, never with the game's time scale.
//
// Backends: null/ keeps the state and positions and makes no sound (headless runtime, tests,
// and the desktop build when no sound device opens); mixer/ plays through SDL_mixer.
// Handles of zero name nothing; calls with them do nothing. All calls come from the main
// thread. Once clips are loaded and sources created, no call allocates (a sounding backend's
// library may, when a sound starts; see the backend).

#include <cstdint>
#include <string_view>

namespace platform {

struct SoundClip {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SoundClip&) const = default;
};

struct SoundSource {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SoundSource&) const = default;
};

enum class SoundState { Stopped, Playing, Paused };

class Audio {
public:
    virtual ~Audio() = default;

    // Loads "<sound folder>/<name>.wav" ("click" or "click.wav"); asking again for the same
    // name returns the same clip. A missing or unreadable file logs one warning and gives a
    // clip of length 0 that plays as silence, so a scene with a lost sound still runs.
    virtual SoundClip LoadClip(std::string_view name) = 0;
    // Length in seconds; 0 for an unreadable clip or no clip.
    virtual double ClipSeconds(SoundClip clip) const = 0;

    // A stopped source at volume 1, not looping. A source without a clip is allowed and
    // behaves as one of a clip of length 0.
    virtual SoundSource CreateSource(SoundClip clip) = 0;
    // Stops the source (with the short fade every stop has) and frees it; its handle then
    // names nothing and later calls with it are ignored with a warning.
    virtual void DestroySource(SoundSource source) = 0;

    // From the beginning, whatever the state was.
    virtual void Play(SoundSource source) = 0;
    // A paused source continues where it was; a stopped one starts from the beginning; a
    // playing one is left alone.
    virtual void Resume(SoundSource source) = 0;
    // A playing source holds its place; others are left alone.
    virtual void Pause(SoundSource source) = 0;
    // Back to the beginning, silent. Sound fades out over a few milliseconds, so a stop in
    // the middle of a note is not heard as a click.
    virtual void Stop(SoundSource source) = 0;
    // 0..1, applied at once to a playing source (smoothly, over a few milliseconds).
    virtual void SetVolume(SoundSource source, float volume) = 0;
    // A looping source starts over at its end and never stops by itself. A change takes
    // effect the next time the source starts to play.
    virtual void SetLoop(SoundSource source, bool loop) = 0;

    virtual SoundState State(SoundSource source) const = 0;
    bool IsPlaying(SoundSource source) const { return State(source) == SoundState::Playing; }
    virtual float Volume(SoundSource source) const = 0;
    virtual bool Loop(SoundSource source) const = 0;
    // Seconds from the clip's beginning; 0 when stopped.
    virtual double Position(SoundSource source) const = 0;

    virtual void SetGlobalPause(bool paused) = 0;
    virtual bool GlobalPause() const = 0;
    // The application is in the background (the window lost its focus): every source holds
    // where it is, like the global pause but kept apart from it, so the game's own pause (a
    // video ad) and the focus never undo each other. Nothing resumes until both are off.
    virtual void SetFocusPause(bool paused) = 0;
    virtual bool FocusPause() const = 0;
    // 0..1, scales every source.
    virtual void SetMasterVolume(float volume) = 0;
    virtual float MasterVolume() const = 0;

    // Once per frame with the frame's real (unscaled) seconds: moves positions of playing
    // sources unless globally paused, and stops sources that reached the end of their clip.
    virtual void Update(double realSeconds) = 0;

    // The audio the game uses; app/ installs it before the first scene loads. Without one, a
    // silent null backend with no sound folder answers (and says so once in the log).
    static Audio& Current();
    static void SetCurrent(Audio* audio);
};

} // namespace platform
