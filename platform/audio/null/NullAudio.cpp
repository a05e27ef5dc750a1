/*
 * Simulates sound playback as plain bookkeeping: clips are reduced to a name and a length, and
 * sources to a state, a level and a position that moves with the time passed to Update. A clip
 * handle is its index plus one, while source handles go through SlotOf, which turns a stale one
 * into -1 so that the call changes nothing. Play, Resume, Pause and Stop set a source's state at
 * once; time passes in Update, which hands playing sources to Advance to loop or stop them. Clips
 * are never removed, so a source's clip index stays valid for the backend's lifetime.
 */
#include "platform/audio/null/NullAudio.h"

#include "platform/audio/OggFile.h"
#include "platform/audio/WavFile.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace platform {
namespace {

// A handle holds the slot (plus one, so that zero names nothing) in its low bits and the
// slot's generation above them: a freed slot is reused with the next generation, so an old
// handle to it is recognised as stale.
constexpr std::uint32_t kSlotBits = 16;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1u;
// Slots run from 0 to 65533, so slot plus one always fits in the low 16 bits and cannot spill into
// the generation.
constexpr std::uint32_t kMaxSlots = kSlotMask - 1u;

// Slot 2 in generation 3 gives (3 << 16) | 3 = 196611. The generation must fit in the bits left
// above the slot, which DestroySource ensures by masking it.
std::uint32_t MakeId(int slot, std::uint32_t generation) {
    return (generation << kSlotBits) | (static_cast<std::uint32_t>(slot) + 1u);
}

// Drops a trailing ".wav", so "click" and "click.wav" share one clip. The match is case-sensitive,
// and a name that is just ".wav" is kept whole.
std::string ClipName(std::string_view name) {
    std::string clean(name);
    if (clean.size() > 4 && clean.compare(clean.size() - 4, 4, ".wav") == 0) {
        clean.resize(clean.size() - 4);
    }
    return clean;
}

// Names are plain file stems: a path in a scene file must not reach outside the folder.
bool SafeName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

// Infinities are refused as well as NaN. The check has to come before std::clamp, which would let
// a NaN through.
bool ValidLevel(float volume) {
    return std::isfinite(volume);
}

} // namespace

NullAudio::NullAudio(std::string soundFolder) : folder_(std::move(soundFolder)) {}

SoundClip NullAudio::LoadClip(std::string_view name) {
    const std::string clean = ClipName(name);
    // A name already seen returns its first handle, even if its file could not be read, so the
    // file is not tried again and the warning is not repeated.
    for (size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].name == clean) {
            return SoundClip{static_cast<std::uint32_t>(i + 1)};
        }
    }
    Clip clip;
    clip.name = clean;
    std::string error;
    WavInfo info;
    if (!SafeName(clean)) {
        error = "not a plain sound name";
    } else if (folder_.empty()) {
        error = "no sound folder";
    } else {
        // A sound ships as WAV, or as Ogg Vorbis (the web build's music) when no WAV is there.
        clip.path = folder_ + "/" + clean + ".wav";
        clip.readable = ReadWavInfo(clip.path, info, error);
        if (const std::string ogg = folder_ + "/" + clean + ".ogg";
            !clip.readable && std::filesystem::exists(ogg)) {
            clip.path = ogg;
            clip.readable = ReadOggInfo(ogg, info, error);
        }
        clip.seconds = clip.readable ? info.Seconds() : 0.0;
    }
    if (!clip.readable) {
        Log::Warning("audio: sound \"" + clean + "\" cannot be loaded (" + error +
                     "); it plays as silence");
    }
    // An unreadable clip is stored too, with a length of 0, so the caller still gets a usable
    // handle.
    clips_.push_back(clip);
    return SoundClip{static_cast<std::uint32_t>(clips_.size())};
}

// Undoes the plus one of LoadClip's handles; an empty handle or one past the end gives -1.
int NullAudio::ClipIndex(SoundClip clip) const {
    if (!clip || clip.id > clips_.size()) {
        return -1;
    }
    return static_cast<int>(clip.id) - 1;
}

double NullAudio::ClipSeconds(SoundClip clip) const {
    const int index = ClipIndex(clip);
    return index < 0 ? 0.0 : clips_[static_cast<size_t>(index)].seconds;
}

SoundSource NullAudio::CreateSource(SoundClip clip) {
    // An empty clip handle is accepted silently; an unknown one is reported. Either way the source
    // is made, with clip index -1.
    if (clip && ClipIndex(clip) < 0) {
        Log::Warning("audio: CreateSource with an unknown clip; the source has no clip");
    }
    int slot = -1;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else if (sources_.size() < kMaxSlots) {
        slot = static_cast<int>(sources_.size());
        sources_.emplace_back();
    } else {
        Log::Error("audio: too many sound sources; this one names nothing");
        return SoundSource{};
    }
    // Taken only after the vector may have grown, since emplace_back can move the elements and
    // invalidate earlier references.
    Source& source = sources_[static_cast<size_t>(slot)];
    // The generation must survive the reset below: going back to the default of 1 could make old
    // handles to this slot match again.
    const std::uint32_t generation = source.generation;
    source = Source{};
    source.generation = generation;
    source.alive = true;
    source.clip = ClipIndex(clip);
    return SoundSource{MakeId(slot, generation)};
}

void NullAudio::DestroySource(SoundSource source) {
    const int slot = SlotOf(source, "DestroySource");
    if (slot < 0) {
        return;
    }
    Source& entry = sources_[static_cast<size_t>(slot)];
    entry.alive = false;
    entry.state = SoundState::Stopped;
    // Changing the generation makes existing handles to this slot fail FindSlot's comparison. It
    // stays within 16 bits: 65535 + 1 masks to 0, which is then replaced by 1, the value a new
    // slot starts with.
    entry.generation = (entry.generation + 1u) & (0xFFFFFFFFu >> kSlotBits);
    if (entry.generation == 0) {
        entry.generation = 1;
    }
    freeSlots_.push_back(slot);
}

int NullAudio::FindSlot(SoundSource source) const {
    if (!source) {
        return -1;
    }
    // Low bits of zero wrap around on the subtraction and become -1 as an int, which the range
    // check below rejects.
    const auto slot = static_cast<int>((source.id & kSlotMask) - 1u);
    if (slot < 0 || slot >= static_cast<int>(sources_.size())) {
        return -1;
    }
    const Source& entry = sources_[static_cast<size_t>(slot)];
    // Rebuilding the whole id compares slot and generation together.
    if (!entry.alive || MakeId(slot, entry.generation) != source.id) {
        return -1;
    }
    return slot;
}

int NullAudio::SlotOf(SoundSource source, const char* call) const {
    const int slot = FindSlot(source);
    // An empty handle is no mistake and gives -1 without a warning.
    if (slot < 0 && source) {
        Log::Warning(std::string("audio: ") + call + " with a source that was destroyed or " +
                     "never made");
    }
    return slot;
}

// Starts over from 0 even when the source is already playing or paused.
void NullAudio::Play(SoundSource source) {
    const int slot = SlotOf(source, "Play");
    if (slot < 0) {
        return;
    }
    Source& entry = sources_[static_cast<size_t>(slot)];
    Record("play", entry);
    entry.state = SoundState::Playing;
    entry.position = 0.0;
    // Latched here, so a later SetLoop takes effect at the next start and not in the middle of
    // this one.
    entry.loopNow = entry.loop;
}

// A paused source keeps its position and latched loop switch; a stopped one starts from the
// beginning, as with Play.
void NullAudio::Resume(SoundSource source) {
    const int slot = SlotOf(source, "Resume");
    if (slot < 0) {
        return;
    }
    Source& entry = sources_[static_cast<size_t>(slot)];
    Record("resume", entry);
    if (entry.state == SoundState::Stopped) {
        entry.position = 0.0;
        entry.loopNow = entry.loop;
    }
    entry.state = SoundState::Playing;
}

void NullAudio::Pause(SoundSource source) {
    const int slot = SlotOf(source, "Pause");
    if (slot < 0) {
        return;
    }
    Source& entry = sources_[static_cast<size_t>(slot)];
    Record("pause", entry);
    // Only a playing source can become paused. A stopped one stays stopped, though the request has
    // already been recorded.
    if (entry.state == SoundState::Playing) {
        entry.state = SoundState::Paused;
    }
}

void NullAudio::Stop(SoundSource source) {
    const int slot = SlotOf(source, "Stop");
    if (slot < 0) {
        return;
    }
    Source& entry = sources_[static_cast<size_t>(slot)];
    Record("stop", entry);
    entry.state = SoundState::Stopped;
    entry.position = 0.0;
}

void NullAudio::SetRecording(bool on) {
    recording_ = on;
}

void NullAudio::Record(const char* action, const Source& source) {
    // A long headless run must not grow without end: past this many the record stops.
    constexpr size_t kMaxRecorded = 100000;
    // Once full, new entries are dropped and the earliest ones kept, until ClearRecorded makes
    // room.
    if (!recording_ || recorded_.size() >= kMaxRecorded) {
        return;
    }
    const std::string clip =
        source.clip >= 0 ? clips_[static_cast<size_t>(source.clip)].name : "(none)";
    recorded_.push_back(std::string(action) + " " + clip);
}

void NullAudio::SetVolume(SoundSource source, float volume) {
    const int slot = SlotOf(source, "SetVolume");
    if (slot < 0) {
        return;
    }
    if (!ValidLevel(volume)) {
        Log::Warning("audio: SetVolume with a value that is not a number; volume kept");
        return;
    }
    sources_[static_cast<size_t>(slot)].volume = std::clamp(volume, 0.0f, 1.0f);
}

void NullAudio::SetLoop(SoundSource source, bool loop) {
    const int slot = SlotOf(source, "SetLoop");
    if (slot >= 0) {
        sources_[static_cast<size_t>(slot)].loop = loop;
    }
}

SoundState NullAudio::State(SoundSource source) const {
    const int slot = SlotOf(source, "State");
    return slot < 0 ? SoundState::Stopped : sources_[static_cast<size_t>(slot)].state;
}

float NullAudio::Volume(SoundSource source) const {
    const int slot = SlotOf(source, "Volume");
    return slot < 0 ? 0.0f : sources_[static_cast<size_t>(slot)].volume;
}

bool NullAudio::Loop(SoundSource source) const {
    const int slot = SlotOf(source, "Loop");
    return slot >= 0 && sources_[static_cast<size_t>(slot)].loop;
}

double NullAudio::Position(SoundSource source) const {
    const int slot = SlotOf(source, "Position");
    return slot < 0 ? 0.0 : sources_[static_cast<size_t>(slot)].position;
}

// Only the flag changes: sources keep their own state, so one that was playing still reports
// Playing while Update holds its position.
void NullAudio::SetGlobalPause(bool paused) {
    globalPause_ = paused;
}

void NullAudio::SetFocusPause(bool paused) {
    focusPause_ = paused;
}

void NullAudio::SetMasterVolume(float volume) {
    if (!ValidLevel(volume)) {
        Log::Warning("audio: SetMasterVolume with a value that is not a number; volume kept");
        return;
    }
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

// The slot is not checked here; the caller must pass one within range.
double NullAudio::SourceClipSeconds(int slot) const {
    const int clip = sources_[static_cast<size_t>(slot)].clip;
    return clip < 0 ? 0.0 : clips_[static_cast<size_t>(clip)].seconds;
}

void NullAudio::Advance(Source& source, double seconds) const {
    const double length = source.clip < 0 ? 0.0 : clips_[static_cast<size_t>(source.clip)].seconds;
    source.position += seconds;
    if (source.position < length) {
        return;
    }
    // A one-shot ends as soon as its position reaches the length, so one without a clip, or with
    // an unreadable one, stops at the first update that moves it.
    if (!source.loopNow) {
        source.state = SoundState::Stopped;
        source.position = 0.0;
    } else {
        // The overshoot is carried into the next round, even across several: a 2 s loop at 1.5 s
        // moved on by 5 s reaches 6.5 and lands on 0.5. With length 0, fmod would give NaN, so the
        // position stays at 0 and the source goes on playing.
        source.position = length > 0.0 ? std::fmod(source.position, length) : 0.0;
    }
}

void NullAudio::Update(double realSeconds) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative steps. An infinite
    // step would turn a looping position into NaN.
    if (globalPause_ || focusPause_ || !(realSeconds > 0.0) || !std::isfinite(realSeconds)) {
        return;
    }
    for (Source& source : sources_) {
        if (source.alive && source.state == SoundState::Playing) {
            Advance(source, realSeconds);
        }
    }
}

// Freed slots stay in the vector for reuse, so its size is not the answer; paused and stopped
// sources count as live.
int NullAudio::LiveSources() const {
    int live = 0;
    for (const Source& source : sources_) {
        live += source.alive ? 1 : 0;
    }
    return live;
}

} // namespace platform
