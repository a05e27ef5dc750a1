/*
 * Synthesises a recipe into floating-point samples. Render expands the recipe into notes, sizes a
 * zeroed mix with MixFrames, then has RenderNote produce each note as a mono buffer that AddNote
 * pans and adds in. RenderNote sums a fresh Voice per oscillator, passes the sum through one
 * NoteFilter and multiplies it by EnvelopeLevel, so notes share no state and overlap by plain
 * addition. A cut end is faded before Normalise, which needs the complete mix because its scale
 * depends on the loudest sample.
 */
#include "tools/synth/Render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Fixed-length effects whose notes run past the end get this fade, so the cut is not heard.
constexpr double kEndFadeSeconds = 0.005;
// How often a moving filter cutoff recomputes its coefficients, in samples.
constexpr int kFilterUpdateSamples = 16;

// Band-limiting correction for a waveform jump at phase 0 (polynomial BLEP): keeps saw and
// square edges from folding harmonics back down as audible aliasing.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

class NoiseSource {
public:
    // A state of 0 would stay 0 through every shift and xor, giving a constant instead of noise,
    // so seed 0 is replaced by 1.
    explicit NoiseSource(uint32_t seed) : state_(seed == 0 ? 1 : seed) {}

    // Uniform in [-1, 1).
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

// One oscillator's running phase; starts at phase 0 so that sine and triangle start at 0.
class Voice {
public:
    // 1200 cents make an octave: octave 1 with -1200 cents gives ratio 1, octave -1 alone gives
    // 0.5.
    Voice(const Oscillator& osc, uint32_t seed)
        : osc_(osc), noise_(seed), ratio_(std::pow(2.0, osc.octave + osc.detuneCents / 1200.0)) {}

    double Next(double freq) {
        // The step is capped at half a period per sample, the highest pitch the sample rate can
        // carry. The phase is read before it advances, so the first sample falls on phase 0.
        const double dt = std::min(freq * ratio_ / kSampleRate, 0.5);
        const double t = phase_;
        phase_ += dt;
        phase_ -= std::floor(phase_);
        return osc_.level * Wave(t, dt);
    }

private:
    double Wave(double t, double dt) {
        switch (osc_.wave) {
        case synth::Wave::Sine:
            return std::sin(kTwoPi * t);
        case synth::Wave::Triangle:
            // The 0.75 shift places the zero crossing at phase 0: the values at phases 0, 0.25,
            // 0.5 and 0.75 are 0, -1, 0 and 1.
            return 1.0 - 4.0 * std::abs(std::fmod(t + 0.75, 1.0) - 0.5);
        case synth::Wave::Saw:
            return 2.0 * t - 1.0 - PolyBlep(t, dt);
        case synth::Wave::Square: {
            const double pw = osc_.pulseWidth;
            double value = t < pw ? 1.0 : -1.0;
            value += PolyBlep(t, dt);
            // The falling edge sits at pw, so the phase is shifted to make t = pw read as 0, and
            // the correction is subtracted because this jump goes down.
            value -= PolyBlep(std::fmod(t + 1.0 - pw, 1.0), dt);
            return value;
        }
        case synth::Wave::Noise:
            return noise_.Next();
        }
        return 0.0;
    }

    Oscillator osc_;
    NoiseSource noise_;
    double ratio_;
    double phase_ = 0.0;
};

// Biquad low-, high- and band-pass (the usual cookbook forms) and a one-pole low-pass, in
// transposed direct form II so the cutoff can move while a note plays.
class NoteFilter {
public:
    explicit NoteFilter(const Filter& filter) : filter_(filter) {}

    // Recomputes the coefficients but leaves z1_ and z2_ alone, so the filter carries on from its
    // past input when the cutoff moves. The clamp, 10 to 19845 Hz, also catches sums that a
    // negative envAmount has pushed below zero. The resonance is a divisor and must not be 0.
    void SetCutoff(double cutoff) {
        cutoff = std::clamp(cutoff, 10.0, 0.45 * kSampleRate);
        const double w0 = kTwoPi * cutoff / kSampleRate;
        if (filter_.type == FilterType::OnePoleLowPass) {
            onePole_ = 1.0 - std::exp(-w0);
            return;
        }
        const double cosW = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * filter_.resonance);
        double b0 = 0.0;
        double b1 = 0.0;
        double b2 = 0.0;
        if (filter_.type == FilterType::LowPass) {
            b0 = (1.0 - cosW) / 2.0;
            b1 = 1.0 - cosW;
            b2 = b0;
        } else if (filter_.type == FilterType::HighPass) {
            b0 = (1.0 + cosW) / 2.0;
            b1 = -(1.0 + cosW);
            b2 = b0;
        } else {
            // Band-pass, with b1 left at 0. FilterType::None lands here too, but Process ignores
            // its coefficients.
            b0 = alpha;
            b2 = -alpha;
        }
        const double a0 = 1.0 + alpha;
        b0_ = b0 / a0;
        b1_ = b1 / a0;
        b2_ = b2 / a0;
        a1_ = -2.0 * cosW / a0;
        a2_ = (1.0 - alpha) / a0;
    }

    double Process(double x) {
        switch (filter_.type) {
        case FilterType::None:
            return x;
        case FilterType::OnePoleLowPass:
            z1_ += onePole_ * (x - z1_);
            return z1_;
        default: {
            // The order matters: y needs the old z1_, and the new z1_ needs the old z2_, so each
            // state is overwritten only after its last use.
            const double y = b0_ * x + z1_;
            z1_ = b1_ * x - a1_ * y + z2_;
            z2_ = b2_ * x - a2_ * y;
            return y;
        }
        }
    }

private:
    Filter filter_;
    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double z1_ = 0.0, z2_ = 0.0;
    double onePole_ = 1.0;
};

// The attack is a smoothstep, flat at both ends and 0.5 halfway. The decay then closes in on
// sustain exponentially: after one full decay time e^-5, about 0.7%, of the distance is left, so
// sustain 0.7 has reached about 0.702.
double AttackDecayLevel(const Envelope& envelope, double attack, double t) {
    if (t < attack) {
        const double s = t / attack;
        return s * s * (3.0 - 2.0 * s);
    }
    if (envelope.decay <= 0.0) {
        return envelope.sustain;
    }
    const double since = t - attack;
    return envelope.sustain + (1.0 - envelope.sustain) * std::exp(-5.0 * since / envelope.decay);
}

double Release(const Envelope& envelope) {
    return std::max(envelope.release, kMinEdgeSeconds);
}

// An exponential move from `from` to `to` as `fraction` goes from 0 to 1.
double ExpInterpolate(double from, double to, double fraction) {
    return from * std::pow(to / from, std::clamp(fraction, 0.0, 1.0));
}

double CutoffAt(const Filter& filter, double gate, double t, double level) {
    double cutoff = filter.cutoff;
    if (filter.cutoffEnd > 0.0 && gate > 0.0) {
        // During the release t / gate exceeds 1, so the cutoff rests at cutoffEnd while the
        // envelope part keeps falling.
        cutoff = ExpInterpolate(filter.cutoff, filter.cutoffEnd, t / gate);
    }
    return cutoff + filter.envAmount * level;
}

// A loop's bar length takes precedence over a fixed length, and that over the end of the last note
// to fade. Without notes the last case yields one frame, which Normalise then reports as silent.
size_t MixFrames(const Recipe& recipe, const std::vector<Note>& notes) {
    if (recipe.loop) {
        return static_cast<size_t>(std::llround(LoopSeconds(recipe) * kSampleRate));
    }
    if (recipe.length > 0.0) {
        return static_cast<size_t>(std::llround(recipe.length * kSampleRate));
    }
    double end = 0.0;
    for (const Note& note : notes) {
        const Instrument& instrument = recipe.instruments.at(static_cast<size_t>(note.instrument));
        end = std::max(end, note.start + NoteSeconds(instrument, note));
    }
    return static_cast<size_t>(std::ceil(end * kSampleRate)) + 1;
}

// Adds a note into the mix at its start; a loop wraps what runs past the end to the start.
// Returns false when part of the note fell beyond the end of a sound that does not loop.
bool AddNote(const std::vector<float>& mono, const Note& note, bool loop, Sound& mix) {
    const size_t frames = mix.Frames();
    const auto start = static_cast<size_t>(std::llround(note.start * kSampleRate));
    // Equal-power panning scaled by the square root of 2: pan 0 gives gain 1 on both sides, pan -1
    // gives 1.414 left and 0 right. The two gains cover mixes of one or two channels.
    const double angle = (note.pan + 1.0) * std::numbers::pi / 4.0;
    const double gains[2] = {std::cos(angle) * std::numbers::sqrt2,
                             std::sin(angle) * std::numbers::sqrt2};
    bool whole = true;
    for (size_t i = 0; i < mono.size(); ++i) {
        size_t frame = start + i;
        if (frame >= frames) {
            if (!loop) {
                // Zero samples past the end do not count as cut. Rounding the start can push a
                // note's silent last sample one frame beyond the mix, and that must not trigger a
                // fade.
                whole = whole && mono[i] == 0.0f;
                continue;
            }
            // The remainder, rather than one subtraction, lets a note longer than the loop wrap
            // several times.
            frame %= frames;
        }
        for (int c = 0; c < mix.channels; ++c) {
            const double gain = mix.channels == 1 ? 1.0 : gains[c];
            mix.samples[frame * mix.channels + c] += static_cast<float>(mono[i] * gain);
        }
    }
    return whole;
}

// Walks backwards from the last frame, which gets gain 0, rising linearly over 220 frames. A
// shorter sound is faded only as far as it reaches.
void FadeEnd(Sound& sound) {
    const size_t fade = static_cast<size_t>(kEndFadeSeconds * kSampleRate);
    const size_t frames = sound.Frames();
    for (size_t i = 0; i < std::min(fade, frames); ++i) {
        const double gain = static_cast<double>(i) / static_cast<double>(fade);
        for (int c = 0; c < sound.channels; ++c) {
            sound.samples[(frames - 1 - i) * sound.channels + c] *= static_cast<float>(gain);
        }
    }
}

float Peak(const Sound& sound) {
    float peak = 0.0f;
    for (float s : sound.samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

// A memoryless curve, so a loop stays seamless: each sample depends on itself alone.
void Saturate(Sound& sound, double drive, float peak) {
    const double norm = std::tanh(drive);
    for (float& s : sound.samples) {
        s = static_cast<float>(std::tanh(drive * s / peak) / norm);
    }
}

void Normalise(Sound& sound, const Recipe& recipe, Diagnostics& diagnostics) {
    float peak = Peak(sound);
    if (peak <= 0.0f) {
        diagnostics.errors.push_back(recipe.name + ": the mix is silent");
        return;
    }
    if (recipe.drive > 0.0) {
        Saturate(sound, recipe.drive, peak);
        // Saturation has changed the loudest sample, so it is measured again before the scale is
        // derived. A peakDb of -3 then puts it at about 0.708.
        peak = Peak(sound);
    }
    const auto scale = static_cast<float>(std::pow(10.0, recipe.peakDb / 20.0) / peak);
    for (float& s : sound.samples) {
        s *= scale;
    }
}

} // namespace

double EnvelopeLevel(const Envelope& envelope, double gate, double t) {
    const double attack = std::max(envelope.attack, kMinEdgeSeconds);
    if (t < 0.0) {
        return 0.0;
    }
    if (t < gate) {
        return AttackDecayLevel(envelope, attack, t);
    }
    const double release = Release(envelope);
    const double r = (t - gate) / release;
    if (r >= 1.0) {
        return 0.0;
    }
    // The release starts from the level reached at the gate, not from sustain, so a note let go
    // during its attack does not jump: attack 0.1 and gate 0.05 release from 0.5. The squared fall
    // is at a quarter of that level halfway through.
    const double held = AttackDecayLevel(envelope, attack, gate);
    return held * (1.0 - r) * (1.0 - r);
}

double NoteSeconds(const Instrument& instrument, const Note& note) {
    return note.gate + Release(instrument.envelope);
}

std::vector<float> RenderNote(const Instrument& instrument, const Note& note) {
    const double seconds = NoteSeconds(instrument, note);
    // Rounding up and adding one puts the last sample at or after the end of the release, where
    // the envelope is 0.
    const auto count = static_cast<size_t>(std::ceil(seconds * kSampleRate)) + 1;
    std::vector<float> out(count, 0.0f);
    std::vector<Voice> voices;
    for (size_t i = 0; i < instrument.oscillators.size(); ++i) {
        // Each oscillator gets its own seed, otherwise two noise oscillators would produce
        // identical samples and merely add up to a louder one.
        voices.emplace_back(instrument.oscillators[i], note.seed + static_cast<uint32_t>(i) * 977u);
    }
    const double freqEnd = note.freqEnd > 0.0 ? note.freqEnd : note.freq * instrument.sweepRatio;
    double sweepTime = note.sweepTime > 0.0 ? note.sweepTime : instrument.sweepTime;
    // Without a sweep time from the note or the instrument, the sweep fills the held part, or the
    // whole note when the gate is 0.
    if (sweepTime <= 0.0) {
        sweepTime = note.gate > 0.0 ? note.gate : seconds;
    }
    NoteFilter filter(instrument.filter);
    const double gain = instrument.gain * note.gain;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double level = EnvelopeLevel(instrument.envelope, note.gate, t);
        // True at sample 0 as well, so the coefficients are set before the first Process call.
        if (i % kFilterUpdateSamples == 0) {
            filter.SetCutoff(CutoffAt(instrument.filter, note.gate, t, level));
        }
        const double freq =
            freqEnd == note.freq ? note.freq : ExpInterpolate(note.freq, freqEnd, t / sweepTime);
        double sum = 0.0;
        for (Voice& voice : voices) {
            sum += voice.Next(freq);
        }
        // The envelope is applied after the filter, so a ringing filter is silenced with the note.
        out[i] = static_cast<float>(filter.Process(sum) * level * gain);
    }
    return out;
}

Sound Render(const Recipe& recipe, Diagnostics& diagnostics) {
    Sound mix;
    mix.channels = recipe.channels;
    const std::vector<Note> notes = ExpandNotes(recipe, diagnostics);
    if (!diagnostics.Ok()) {
        return mix;
    }
    mix.samples.assign(MixFrames(recipe, notes) * static_cast<size_t>(mix.channels), 0.0f);
    bool cut = false;
    for (const Note& note : notes) {
        const Instrument& instrument = recipe.instruments.at(static_cast<size_t>(note.instrument));
        // AddNote stands left of the ||, so it still runs for every note once one has been cut.
        cut = !AddNote(RenderNote(instrument, note), note, recipe.loop, mix) || cut;
    }
    if (cut) {
        diagnostics.warnings.push_back(recipe.name +
                                       ": notes run past \"length\" and are faded out at the end");
        FadeEnd(mix);
    }
    Normalise(mix, recipe, diagnostics);
    return mix;
}

// Silence and an empty sound both report -200 dB, which avoids the logarithm of 0 and a division
// by zero samples. The rms covers the samples of all channels together.
Levels Measure(const Sound& sound) {
    Levels levels;
    double peak = 0.0;
    double sum = 0.0;
    for (float s : sound.samples) {
        peak = std::max(peak, static_cast<double>(std::abs(s)));
        sum += static_cast<double>(s) * s;
    }
    if (sound.samples.empty()) {
        return levels;
    }
    const double rms = std::sqrt(sum / static_cast<double>(sound.samples.size()));
    levels.peakDb = peak > 0.0 ? 20.0 * std::log10(peak) : -200.0;
    levels.rmsDb = rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
    return levels;
}

} // namespace synth
