/*
 * Ties a scene component's sound settings to a source in whichever audio backend is installed.
 * Calls that act on the sound go through Ready first, which makes or replaces the backend source
 * when the clip name or the installed backend has changed; the queries only look and never make
 * one. The constructor and destructor keep a shared list of live components, through which a group
 * volume change reaches sources already made. Scene callbacks drive the rest: Awake prepares the
 * source, OnEnable may start it, OnDisable stops it and OnDestroy gives it back.
 */
#include "platform/audio/AudioSource.h"

#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {

// Indexed by the SoundGroup value, so a further group needs its own entry here.
float gGroupVolumes[2] = {1.0f, 1.0f};

// Every source alive, so a group's volume reaches the ones already playing.
std::vector<AudioSource*>& LiveSources() {
    static std::vector<AudioSource*> sources = [] {
        std::vector<AudioSource*> v;
        v.reserve(64);
        return v;
    }();
    return sources;
}

} // namespace

AudioSource::AudioSource() {
    LiveSources().push_back(this);
}

AudioSource::~AudioSource() {
    auto& live = LiveSources();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void AudioSource::SetGroupVolume(SoundGroup group, float v) {
    // std::clamp would pass a NaN through, and it would then spread into each product
    // EffectiveVolume makes.
    if (std::isnan(v)) {
        return;
    }
    gGroupVolumes[static_cast<int>(group)] = std::clamp(v, 0.0f, 1.0f);
    for (AudioSource* s : LiveSources()) {
        // Sources without a handle from the installed backend are skipped; Ready gives them the
        // new level when it makes one.
        if (s->group == group && s->source_ && s->audio_ == &Audio::Current()) {
            s->audio_->SetVolume(s->source_, s->EffectiveVolume());
        }
    }
}

float AudioSource::GroupVolume(SoundGroup group) {
    return gGroupVolumes[static_cast<int>(group)];
}

float AudioSource::EffectiveVolume() const {
    // The field is public and may hold anything, so it is clamped here too: 1.5 in a group at 0.4
    // gives 0.4.
    return std::clamp(volume, 0.0f, 1.0f) * GroupVolume(group);
}

void AudioSource::Describe(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip);
    t.Field("volume", &AudioSource::volume);
    t.Field("group", &AudioSource::group);
    t.Field("loop", &AudioSource::loop);
    t.Field("playOnAwake", &AudioSource::playOnAwake);
    t.Op("Play", &AudioSource::Play);
    t.Op("Pause", &AudioSource::Pause);
    t.Op("UnPause", &AudioSource::UnPause);
    t.Op("Stop", &AudioSource::Stop);
}

// The source is made on first need, against the audio installed at that time, so a test or
// the app may install its backend after the scene is built; a new clip name makes a new one.
bool AudioSource::Ready() {
    if (source_ && audio_ == &Audio::Current() && loadedClip_ == clip) {
        return true;
    }
    // A handle from an earlier backend is dropped without a call, since it means nothing to the
    // new one.
    if (source_ && audio_ == &Audio::Current()) {
        audio_->DestroySource(source_);
    }
    audio_ = &Audio::Current();
    loadedClip_ = clip;
    source_ = audio_->CreateSource(clip.empty() ? SoundClip{} : audio_->LoadClip(clip));
    audio_->SetVolume(source_, EffectiveVolume());
    audio_->SetLoop(source_, loop);
    return static_cast<bool>(source_);
}

void AudioSource::Awake() {
    Ready();
}

void AudioSource::OnEnable() {
    if (playOnAwake) {
        Play();
    }
}

void AudioSource::OnDisable() {
    if (source_ && audio_ == &Audio::Current()) {
        audio_->Stop(source_);
    }
}

void AudioSource::OnDestroy() {
    if (source_ && audio_ == &Audio::Current()) {
        audio_->DestroySource(source_);
    }
    // With the handle cleared, the queries answer false or 0 from here on.
    source_ = {};
}

void AudioSource::Play() {
    if (!Ready()) {
        return;
    }
    // Asked only after Ready, since a new clip name replaces the source and its state with it.
    if (audio_->State(source_) == SoundState::Paused) {
        audio_->Resume(source_);
    } else {
        audio_->Play(source_);
    }
}

void AudioSource::PlayFromStart() {
    if (Ready()) {
        audio_->Play(source_);
    }
}

void AudioSource::Pause() {
    if (Ready()) {
        audio_->Pause(source_);
    }
}

void AudioSource::UnPause() {
    if (Ready() && audio_->State(source_) == SoundState::Paused) {
        audio_->Resume(source_);
    }
}

void AudioSource::Stop() {
    if (Ready()) {
        audio_->Stop(source_);
    }
}

bool AudioSource::isPlaying() const {
    return source_ && audio_ == &Audio::Current() && audio_->IsPlaying(source_);
}

bool AudioSource::isPaused() const {
    return source_ && audio_ == &Audio::Current() && audio_->State(source_) == SoundState::Paused;
}

void AudioSource::SetVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    if (Ready()) {
        audio_->SetVolume(source_, EffectiveVolume());
    }
}

void AudioSource::SetLoop(bool on) {
    loop = on;
    if (Ready()) {
        audio_->SetLoop(source_, loop);
    }
}

double AudioSource::time() const {
    return source_ && audio_ == &Audio::Current() ? audio_->Position(source_) : 0.0;
}

void RegisterAudioTypes(TypeRegistry& registry) {
    // The numbers must match the values of SoundGroup, which also index gGroupVolumes.
    registry.Enum<SoundGroup>("SoundGroup", {{"SOUND", 0}, {"MUSIC", 1}});
    registry.Register<AudioSource>("AudioSource");
}

} // namespace platform
