#pragma once
// A sound recipe: instruments, and the notes they play, either as step-sequencer tracks
// (music, tempo in beats per minute) or as notes at given times (effects). Recipes are JSON
// files; ParseRecipe turns one into this plain model and reports every problem it finds with
// the file's name, so a typo in a recipe fails the build with a line that says where.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace synth {

inline constexpr int kSampleRate = 44100;

enum class Wave { Sine, Triangle, Saw, Square, Noise };

enum class FilterType { None, LowPass, HighPass, BandPass, OnePoleLowPass };

struct Oscillator {
    Wave wave = Wave::Sine;
    double level = 1.0; // linear gain
    double detuneCents = 0.0;
    int octave = 0;
    double pulseWidth = 0.5; // square only: fraction of the period spent high
};

// Times in seconds. The renderer lengthens attack and release to a few milliseconds when a
// recipe asks for less, so no note ever starts or ends with a jump.
struct Envelope {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.7; // 0..1
    double release = 0.05;
};

// The cutoff moves from `cutoff` to `cutoffEnd` over the held part of a note (exponentially;
// cutoffEnd 0 keeps it fixed), and `envAmount` Hz are added in proportion to the envelope.
struct Filter {
    FilterType type = FilterType::None;
    double cutoff = 20000.0;
    double cutoffEnd = 0.0;
    double envAmount = 0.0;
    double resonance = 0.707; // biquad Q
};

struct Instrument {
    std::string name;
    std::vector<Oscillator> oscillators;
    Envelope envelope;
    Filter filter;
    double gain = 1.0;       // linear
    double baseFreq = 0.0;   // pitch of drum hits ("x" steps) and of notes without a pitch
    double sweepRatio = 1.0; // each note's pitch ends at this multiple of its start
    double sweepTime = 0.0;  // seconds the sweep takes; 0 = the whole held part
};

// Repeats of each note of a track, `delay` seconds apart, each `feedback` times quieter;
// with pingPong they alternate between the left and right side.
struct Echo {
    double delay = 0.0;
    double feedback = 0.0;
    int repeats = 0;
    bool pingPong = false;
};

// One sounding note: its instrument's index in Recipe::instruments.
struct Note {
    int instrument = 0;
    double start = 0.0; // seconds
    double gate = 0.1;  // seconds held before the release starts
    double freq = 440.0;
    double freqEnd = 0.0;   // 0 = the instrument's sweep
    double sweepTime = 0.0; // 0 = the instrument's sweep time
    double gain = 1.0;      // linear: velocity times track level
    double pan = 0.0;       // -1 left .. 1 right
    uint32_t seed = 1;      // noise of this note
};

struct Track {
    int instrument = 0;
    double level = 1.0; // linear
    double pan = 0.0;
    int stepsPerBeat = 4;
    double gate = 0.9; // fraction of a note's steps that it is held
    Echo echo;
    std::vector<std::string> bars; // one string of step tokens per bar
    std::vector<int> order;        // which of `bars` plays in each bar; empty = cycle through
};

enum class Kind { Music, Effect };

struct Recipe {
    std::string name; // output file name without ".wav"
    Kind kind = Kind::Effect;
    int channels = 1;
    double peakDb = -3.0; // the mix is scaled so that its loudest sample sits here
    // Soft saturation of the mix before that scaling (0 = none): rounds off the few peaks
    // where drums and bass coincide, so a busy loop is not quieter than a calm one.
    double drive = 0.0;
    bool loop = false; // music loops: length is exact bars, tails wrap to the start
    double bpm = 120.0;
    int beatsPerBar = 4;
    int bars = 0;
    double length = 0.0; // effects: seconds; 0 = until the last note has faded
    std::string key;     // e.g. "A minor"; notes outside it draw a warning
    uint32_t seed = 1;
    std::vector<Instrument> instruments;
    std::vector<Track> tracks;
    std::vector<Note> notes; // notes at fixed times (effects), added to the tracks' notes
};

// Problems found while reading a recipe. Errors make it unusable; warnings (unknown keys,
// notes outside the key) leave a usable recipe.
struct Diagnostics {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    bool Ok() const { return errors.empty(); }
};

// Parses recipe JSON text; `name` names the output and prefixes every message.
Recipe ParseRecipe(std::string_view json, const std::string& name, Diagnostics& diagnostics);

// Reads and parses a recipe file; the output name is the file's stem.
Recipe LoadRecipeFile(const std::string& path, Diagnostics& diagnostics);

// The frequency of a note name such as "A4" (440 Hz), "C#3" or "Eb5"; 0 when not a note.
double NoteFrequency(std::string_view name);

// The pitch class (0 = C .. 11 = B) of a note name, -1 when not a note.
int PitchClass(std::string_view name);

// Seconds of one step of a track.
double StepSeconds(const Recipe& recipe, const Track& track);

// Length of a music loop in seconds: an exact number of bars.
double LoopSeconds(const Recipe& recipe);

// Every note of the recipe: the tracks' steps expanded, echoes added, and the fixed notes.
// Notes whose pitch falls outside the recipe's key add a warning.
std::vector<Note> ExpandNotes(const Recipe& recipe, Diagnostics& diagnostics);

} // namespace synth
