#pragma once
// A sound on an object: one clip from the sound folder (by name, e.g. "menu_music"), with
// its own volume and loop switch. Play continues a paused source and starts any other one
// from the beginning, as the game's data expects of "play"; PlayFromStart always restarts.
// Sources keep playing while their object is inactive only if already playing, as in the
// common engine: switching the object off stops the source.

#include "platform/audio/Audio.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

#include <string>

namespace platform {

// What kind of sound a source plays: the player sets one volume for all music and one for
// all other sounds.
enum class SoundGroup { Sound, Music };

class AudioSource : public Component {
public:
    std::string clip;
    // The source's own level; what sounds is this times its group's volume, so a change
    // the game makes (the power-up halves the game music) stays relative to the player's.
    float volume = 1.0f;
    SoundGroup group = SoundGroup::Sound;
    bool loop = false;
    bool playOnAwake = false;

    static void Describe(TypeBuilder<AudioSource>& t);

    void Play();
    void PlayFromStart();
    void Pause();
    // Continues a paused source; does nothing to a stopped or playing one.
    void UnPause();
    void Stop();
    bool isPlaying() const;
    bool isPaused() const;
    void SetVolume(float v);
    void SetLoop(bool on);
    // Seconds into the clip.
    double time() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    AudioSource();
    ~AudioSource() override;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // 0..1 for every source of the group, applied at once to the sources that exist and to
    // every later one. Not-a-number is ignored.
    static void SetGroupVolume(SoundGroup group, float volume);
    static float GroupVolume(SoundGroup group);
    // The level handed to the audio backend: volume x group volume.
    float EffectiveVolume() const;
    // The backend's source, once made (zero before); tests and tools ask the backend about it.
    SoundSource Handle() const { return source_; }

private:
    bool Ready();
    SoundSource source_{};
    Audio* audio_ = nullptr;
    std::string loadedClip_;
};

// The global audio pause and master volume, in the common engine's terms.
struct AudioListener {
    static bool pause() { return Audio::Current().GlobalPause(); }
    static void setPause(bool paused) { Audio::Current().SetGlobalPause(paused); }
    static float volume() { return Audio::Current().MasterVolume(); }
    static void setVolume(float v) { Audio::Current().SetMasterVolume(v); }
};

// Registers AudioSource.
void RegisterAudioTypes(TypeRegistry& registry);

} // namespace platform
