#pragma once
// Turns a recipe into samples: each note is rendered on its own (oscillators, pitch sweep,
// filter, envelope) and added into the mix at its place, panned; the mix is then scaled so its
// loudest sample sits at the recipe's peak level. A loop's mix is exactly its bars long and
// every note that rings past the end continues from the start, so the loop has no seam.

#include "tools/synth/Recipe.h"

#include <cstddef>
#include <vector>

namespace synth {

// Every note fades in and out over at least this long, whatever its recipe says: a note that
// starts or stops at full level is heard as a click.
inline constexpr double kMinEdgeSeconds = 0.003;

struct Sound {
    int channels = 1;
    int sampleRate = kSampleRate;
    std::vector<float> samples; // interleaved, full scale is 1.0

    size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
    double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }
};

struct Levels {
    double peakDb = -200.0; // loudest sample, dB relative to full scale
    double rmsDb = -200.0;  // over the whole sound
};

// The envelope's level (0..1) at `t` seconds after the note starts, held for `gate` seconds,
// with attack and release lengthened to kMinEdgeSeconds when shorter.
double EnvelopeLevel(const Envelope& envelope, double gate, double t);

// Seconds from a note's start until its release has ended.
double NoteSeconds(const Instrument& instrument, const Note& note);

// One note alone, mono, from its first sample to the end of its release; the first and last
// samples are silent. Noise is drawn from the note's seed, so a render is repeatable.
std::vector<float> RenderNote(const Instrument& instrument, const Note& note);

// The whole recipe, mixed and scaled to its peak level. Problems (a note cut off by a fixed
// length, a silent mix) go to the diagnostics; a silent mix is an error.
Sound Render(const Recipe& recipe, Diagnostics& diagnostics);

Levels Measure(const Sound& sound);

} // namespace synth
