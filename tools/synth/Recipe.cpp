/*
 * Turns the JSON text of a recipe into a Recipe, and a Recipe into a flat list of notes with
 * start, length, pitch, gain and seed. Reading does not stop at the first bad field: it records an
 * error, puts a fallback in its place and goes on, so one run can report many mistakes. The order
 * matters: the header gives the tempo that step lengths need, and instruments must exist before
 * tracks and notes can look them up by name. ExpandNotes relies on the checks made while reading,
 * so give it a recipe that was read without errors.
 */
#include "tools/synth/Recipe.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>

namespace synth {
namespace {

using Json = nlohmann::json;

// Reads the fields of one JSON object, recording type errors, and warns about keys it was
// never asked for: a misspelt key would otherwise be silently ignored.
class ObjectReader {
public:
    // Keeps references to the object and the diagnostics, so both must outlive the reader. A value
    // that is not an object gives one error here; after that Find returns null and the getters
    // hand out their fallbacks.
    ObjectReader(const Json& object, std::string where, Diagnostics& diagnostics)
        : object_(object), where_(std::move(where)), diagnostics_(diagnostics) {
        if (!object_.is_object()) {
            Error("is not an object");
        }
    }

    // The check for unknown keys waits for the destructor because only then has the caller asked
    // for its fields. A new field therefore has to be read through this reader, or its key is
    // warned about.
    ~ObjectReader() {
        if (!object_.is_object()) {
            return;
        }
        for (const auto& item : object_.items()) {
            if (std::find(known_.begin(), known_.end(), item.key()) == known_.end()) {
                diagnostics_.warnings.push_back(where_ + ": unknown key \"" + item.key() + "\"");
            }
        }
    }

    // A copy would run the destructor's check a second time and repeat its warnings.
    ObjectReader(const ObjectReader&) = delete;
    ObjectReader& operator=(const ObjectReader&) = delete;

    // The field when present (and an object), else null; marks the key as known.
    const Json* Find(const std::string& key) {
        known_.push_back(key);
        if (!object_.is_object()) {
            return nullptr;
        }
        auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }

    // A missing key quietly gives the fallback, while a value of the wrong type gives the fallback
    // and an error.
    double Number(const std::string& key, double fallback) {
        const Json* value = Find(key);
        if (value == nullptr) {
            return fallback;
        }
        if (!value->is_number()) {
            Error("\"" + key + "\" must be a number");
            return fallback;
        }
        return value->get<double>();
    }

    // A number that must lie in [low, high]; outside it is an error and the fallback is used.
    double Ranged(const std::string& key, double fallback, double low, double high) {
        const double value = Number(key, fallback);
        // The fallback goes through this test too, so it must itself lie in the range, or leaving
        // the key out would be an error.
        if (value < low || value > high) {
            std::ostringstream text;
            text << "\"" << key << "\" = " << value << " is outside " << low << ".." << high;
            Error(text.str());
            return fallback;
        }
        return value;
    }

    // Reads through a double, so 4.0 is accepted as 4 and 4.5 is an error. The range test comes
    // before the cast, which keeps the cast within what an int can hold.
    int Integer(const std::string& key, int fallback, int low, int high) {
        const double value = Ranged(key, fallback, low, high);
        if (value != std::floor(value)) {
            Error("\"" + key + "\" must be a whole number");
            return fallback;
        }
        return static_cast<int>(value);
    }

    bool Bool(const std::string& key, bool fallback) {
        const Json* value = Find(key);
        if (value == nullptr) {
            return fallback;
        }
        if (!value->is_boolean()) {
            Error("\"" + key + "\" must be true or false");
            return fallback;
        }
        return value->get<bool>();
    }

    std::string String(const std::string& key, const std::string& fallback) {
        const Json* value = Find(key);
        if (value == nullptr) {
            return fallback;
        }
        if (!value->is_string()) {
            Error("\"" + key + "\" must be a string");
            return fallback;
        }
        return value->get<std::string>();
    }

    void Error(const std::string& text) { diagnostics_.errors.push_back(where_ + ": " + text); }
    const std::string& Where() const { return where_; }
    Diagnostics& Report() { return diagnostics_; }

private:
    const Json& object_;
    std::string where_;
    Diagnostics& diagnostics_;
    std::vector<std::string> known_;
};

// Decibels to an amplitude factor: 0 dB gives 1, 20 dB gives 10 and -6 dB gives about 0.5.
double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

// "A4" is MIDI note 69; a letter, an optional '#' or 'b', and an octave from 0 to 9.
bool ParseNoteName(std::string_view name, int& midi) {
    // Semitones above C, indexed by the letter's distance from 'A', because octaves are numbered
    // from C and not from A.
    static constexpr int kNatural[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
        return false;
    }
    int semitone = kNatural[name[0] - 'A'];
    size_t pos = 1;
    if (name[1] == '#' || name[1] == 'b') {
        semitone += name[1] == '#' ? 1 : -1;
        pos = 2;
    }
    // Exactly one digit must remain after the letter and accidental, so "C#" and "C10" are both
    // refused. midi is written only on success.
    if (name.size() != pos + 1 || name[pos] < '0' || name[pos] > '9') {
        return false;
    }
    // A4 gives 12 * (4 + 1) + 9 = 69. Accidentals may cross the octave: Cb4 gives 60 - 1 = 59, the
    // same as B3. The lowest result is Cb0 = 11, so it is not negative.
    midi = 12 * (name[pos] - '0' + 1) + semitone;
    return true;
}

std::vector<std::string> SplitTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream stream(text);
    std::string token;
    // Splits at whitespace of any length, so a bar may be spaced out for reading; an empty text
    // gives no tokens.
    while (stream >> token) {
        tokens.push_back(token);
    }
    return tokens;
}

// A step token: "." rest, "-" hold, "x"/"X" drum hit, or notes joined by "+" with an
// optional ":velocity" suffix.
struct Step {
    // Starts as Bad, so ParseStep can return early at any fault and the step is already marked.
    enum class Type { Rest, Hold, Hit, Notes, Bad } type = Type::Bad;
    std::vector<std::string> notes;
    double velocity = 1.0;
};

Step ParseStep(const std::string& token) {
    Step step;
    if (token == ".") {
        step.type = Step::Type::Rest;
        return step;
    }
    if (token == "-") {
        step.type = Step::Type::Hold;
        return step;
    }
    if (token == "x" || token == "X") {
        step.type = Step::Type::Hit;
        // The capital letter is the accented hit, at full velocity against 0.7.
        step.velocity = token == "X" ? 1.0 : 0.7;
        return step;
    }
    std::string body = token;
    const size_t colon = token.find(':');
    if (colon != std::string::npos) {
        body = token.substr(0, colon);
        char* end = nullptr;
        const std::string number = token.substr(colon + 1);
        step.velocity = std::strtod(number.c_str(), &end);
        // The whole text after the colon must be a number above 0 and at most 1: "A4:0.5" passes,
        // while "A4:", "A4:0", "A4:1.5" and "A4:0.5x" leave the step Bad.
        if (number.empty() || *end != '\0' || step.velocity <= 0.0 || step.velocity > 1.0) {
            return step;
        }
    }
    size_t begin = 0;
    // The <= gives a trailing '+' one more pass: in "C4+" begin reaches 3, the size, and the empty
    // name found there makes the step Bad. In "C4+E4" begin ends at 6, past the size of 5.
    while (begin <= body.size()) {
        const size_t plus = std::min(body.find('+', begin), body.size());
        const std::string name = body.substr(begin, plus - begin);
        // One bad name rejects the whole chord, and the names collected so far are dropped.
        if (NoteFrequency(name) <= 0.0) {
            step.notes.clear();
            return step;
        }
        step.notes.push_back(name);
        begin = plus + 1;
    }
    step.type = Step::Type::Notes;
    return step;
}

Wave ParseWave(const std::string& text, ObjectReader& reader) {
    static const std::pair<const char*, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                          {"triangle", Wave::Triangle},
                                                          {"saw", Wave::Saw},
                                                          {"square", Wave::Square},
                                                          {"noise", Wave::Noise}};
    for (const auto& [name, wave] : kWaves) {
        if (text == name) {
            return wave;
        }
    }
    reader.Error("unknown wave \"" + text + "\" (sine, triangle, saw, square, noise)");
    // The error is already recorded; a valid wave is still returned so that the other fields can
    // be read and checked.
    return Wave::Sine;
}

FilterType ParseFilterType(const std::string& text, ObjectReader& reader) {
    static const std::pair<const char*, FilterType> kTypes[] = {
        {"none", FilterType::None},
        {"lowpass", FilterType::LowPass},
        {"highpass", FilterType::HighPass},
        {"bandpass", FilterType::BandPass},
        {"onepole", FilterType::OnePoleLowPass}};
    for (const auto& [name, type] : kTypes) {
        if (text == name) {
            return type;
        }
    }
    reader.Error("unknown filter \"" + text + "\" (none, lowpass, highpass, bandpass, onepole)");
    return FilterType::None;
}

// A pitch given either as "note" (a name) or "freq" (Hz); 0 when neither is present.
double ReadPitch(ObjectReader& reader, const std::string& noteKey, const std::string& freqKey) {
    const std::string note = reader.String(noteKey, "");
    // Both keys are read even when the name is going to win, so the frequency is range-checked and
    // its key is not reported as unknown. A given name takes precedence, and a bad one gives an
    // error and 0, without falling back to the frequency.
    const double freq = reader.Ranged(freqKey, 0.0, 0.0, 20000.0);
    if (!note.empty()) {
        const double fromNote = NoteFrequency(note);
        if (fromNote <= 0.0) {
            reader.Error("\"" + noteKey + "\" = \"" + note + "\" is not a note name");
        }
        return fromNote;
    }
    return freq;
}

Oscillator ReadOscillator(const Json& json, const std::string& where, Diagnostics& diagnostics) {
    ObjectReader reader(json, where, diagnostics);
    Oscillator osc;
    osc.wave = ParseWave(reader.String("wave", "sine"), reader);
    osc.level = reader.Ranged("mix", 1.0, 0.0, 4.0);
    // In cents, so the limits are one octave down and one octave up.
    osc.detuneCents = reader.Ranged("detune", 0.0, -1200.0, 1200.0);
    osc.octave = reader.Integer("octave", 0, -4, 4);
    osc.pulseWidth = reader.Ranged("pulseWidth", 0.5, 0.05, 0.95);
    return osc;
}

Envelope ReadEnvelope(const Json* json, const std::string& where, Diagnostics& diagnostics) {
    Envelope envelope;
    // Without an "envelope" object the defaults of Envelope stand; with one, a key left out keeps
    // its default in the same way.
    if (json == nullptr) {
        return envelope;
    }
    ObjectReader reader(*json, where, diagnostics);
    envelope.attack = reader.Ranged("attack", envelope.attack, 0.0, 30.0);
    envelope.decay = reader.Ranged("decay", envelope.decay, 0.0, 30.0);
    envelope.sustain = reader.Ranged("sustain", envelope.sustain, 0.0, 1.0);
    envelope.release = reader.Ranged("release", envelope.release, 0.0, 30.0);
    return envelope;
}

Filter ReadFilter(const Json* json, const std::string& where, Diagnostics& diagnostics) {
    Filter filter;
    if (json == nullptr) {
        return filter;
    }
    ObjectReader reader(*json, where, diagnostics);
    // A "filter" object without a "type" is a low-pass. This default applies only when the object
    // is there; without it the function has already returned a plain Filter.
    filter.type = ParseFilterType(reader.String("type", "lowpass"), reader);
    filter.cutoff = reader.Ranged("cutoff", filter.cutoff, 10.0, 22000.0);
    filter.cutoffEnd = reader.Ranged("cutoffEnd", 0.0, 0.0, 22000.0);
    filter.envAmount = reader.Ranged("envAmount", 0.0, -20000.0, 20000.0);
    filter.resonance = reader.Ranged("resonance", filter.resonance, 0.1, 20.0);
    return filter;
}

Instrument ReadInstrument(const std::string& name, const Json& json, const std::string& where,
                          Diagnostics& diagnostics) {
    ObjectReader reader(json, where, diagnostics);
    Instrument instrument;
    instrument.name = name;
    // A value that is not a list is passed over here and ends in the same error as an empty list.
    // A faulty entry is still added, so the entries keep their positions in the messages.
    if (const Json* list = reader.Find("oscillators"); list != nullptr && list->is_array()) {
        for (size_t i = 0; i < list->size(); ++i) {
            instrument.oscillators.push_back(ReadOscillator(
                (*list)[i], where + ".oscillators[" + std::to_string(i) + "]", diagnostics));
        }
    }
    if (instrument.oscillators.empty()) {
        reader.Error("needs a non-empty \"oscillators\" list");
    }
    instrument.envelope = ReadEnvelope(reader.Find("envelope"), where + ".envelope", diagnostics);
    instrument.filter = ReadFilter(reader.Find("filter"), where + ".filter", diagnostics);
    instrument.gain = DbToGain(reader.Ranged("gainDb", 0.0, -96.0, 24.0));
    // Stays 0 when the instrument has no pitch of its own. ReadNote uses this value for a note
    // without a pitch, and ExpandTrack uses it for drum hits.
    instrument.baseFreq = ReadPitch(reader, "note", "freq");
    instrument.sweepRatio = reader.Ranged("sweepTo", 1.0, 0.01, 100.0);
    instrument.sweepTime = reader.Ranged("sweepTime", 0.0, 0.0, 30.0);
    return instrument;
}

int FindInstrument(const Recipe& recipe, const std::string& name) {
    for (size_t i = 0; i < recipe.instruments.size(); ++i) {
        if (recipe.instruments[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ReadInstrumentRef(const Recipe& recipe, ObjectReader& reader) {
    const std::string name = reader.String("instrument", "");
    const int index = FindInstrument(recipe, name);
    if (index < 0) {
        reader.Error("\"instrument\" = \"" + name + "\" is not defined in \"instruments\"");
        return 0;
    }
    return index;
}

void CheckBars(const Recipe& recipe, const Track& track, ObjectReader& reader) {
    // With 4 beats per bar and 4 steps per beat, a bar must have 16 tokens. Holds and rests count
    // as steps too.
    const size_t stepsPerBar = static_cast<size_t>(recipe.beatsPerBar * track.stepsPerBeat);
    for (size_t b = 0; b < track.bars.size(); ++b) {
        const std::vector<std::string> tokens = SplitTokens(track.bars[b]);
        if (tokens.size() != stepsPerBar) {
            reader.Error("bar " + std::to_string(b) + " has " + std::to_string(tokens.size()) +
                         " steps, expected " + std::to_string(stepsPerBar));
        }
        for (const std::string& token : tokens) {
            // The parsed step is thrown away; this pass only finds mistakes, and TrackSteps parses
            // the same text again when the track is expanded.
            if (ParseStep(token).type == Step::Type::Bad) {
                reader.Error("bar " + std::to_string(b) + ": bad step \"" + token + "\"");
            }
        }
    }
    for (int index : track.order) {
        // The negative case also catches entries that were not whole numbers, which ReadTrack
        // stores as -1.
        if (index < 0 || static_cast<size_t>(index) >= track.bars.size()) {
            reader.Error("\"order\" names bar " + std::to_string(index) + ", which does not exist");
        }
    }
}

Echo ReadEcho(const Json* json, double stepSeconds, const std::string& where,
              Diagnostics& diagnostics) {
    Echo echo;
    if (json == nullptr) {
        return echo;
    }
    ObjectReader reader(*json, where, diagnostics);
    const double steps = reader.Ranged("delaySteps", 0.0, 0.0, 64.0);
    // A delay in seconds overrides the one in steps. Three steps of 0.125 s give a default of
    // 0.375 s. The product is held to the 10 s limit as well, so a large "delaySteps" at a slow
    // tempo is reported under "delay".
    echo.delay = reader.Ranged("delay", steps * stepSeconds, 0.0, 10.0);
    // Kept below 1 so that repeats fade and do not build up.
    echo.feedback = reader.Ranged("feedback", 0.0, 0.0, 0.95);
    echo.repeats = reader.Integer("repeats", 0, 0, 16);
    echo.pingPong = reader.Bool("pingPong", false);
    return echo;
}

Track ReadTrack(const Recipe& recipe, const Json& json, const std::string& where,
                Diagnostics& diagnostics) {
    ObjectReader reader(json, where, diagnostics);
    Track track;
    track.instrument = ReadInstrumentRef(recipe, reader);
    track.level = DbToGain(reader.Ranged("levelDb", 0.0, -96.0, 24.0));
    track.pan = reader.Ranged("pan", 0.0, -1.0, 1.0);
    track.stepsPerBeat = reader.Integer("stepsPerBeat", 4, 1, 16);
    track.gate = reader.Ranged("gate", 0.9, 0.05, 1.0);
    // Must come after stepsPerBeat has been set, because StepSeconds divides by it to turn the
    // echo's steps into seconds.
    track.echo =
        ReadEcho(reader.Find("echo"), StepSeconds(recipe, track), where + ".echo", diagnostics);
    if (const Json* bars = reader.Find("bars"); bars != nullptr && bars->is_array()) {
        for (const Json& bar : *bars) {
            // A bar that is not a string becomes "?", which ParseStep refuses. CheckBars then
            // reports it, and the bars after it keep their numbers.
            track.bars.push_back(bar.is_string() ? bar.get<std::string>() : std::string("?"));
        }
    }
    if (track.bars.empty()) {
        reader.Error("needs a non-empty \"bars\" list of step strings");
    }
    if (const Json* order = reader.Find("order"); order != nullptr && order->is_array()) {
        for (const Json& index : *order) {
            track.order.push_back(index.is_number_integer() ? index.get<int>() : -1);
        }
    }
    // Comes last because it compares "order" with the list of bars, and both must have been read.
    CheckBars(recipe, track, reader);
    return track;
}

Note ReadNote(const Recipe& recipe, const Json& json, const std::string& where,
              Diagnostics& diagnostics) {
    ObjectReader reader(json, where, diagnostics);
    Note note;
    note.instrument = ReadInstrumentRef(recipe, reader);
    note.start = reader.Ranged("at", 0.0, 0.0, 600.0);
    note.gate = reader.Ranged("length", 0.1, 0.0, 600.0);
    note.freq = ReadPitch(reader, "note", "freq");
    note.freqEnd = ReadPitch(reader, "noteEnd", "freqEnd");
    note.sweepTime = reader.Ranged("sweepTime", 0.0, 0.0, 600.0);
    note.gain = DbToGain(reader.Ranged("levelDb", 0.0, -96.0, 24.0));
    note.pan = reader.Ranged("pan", 0.0, -1.0, 1.0);
    // The note's own pitch comes first, then that of its instrument. Only when both are missing is
    // the note an error.
    if (note.freq <= 0.0 && static_cast<size_t>(note.instrument) < recipe.instruments.size()) {
        note.freq = recipe.instruments[note.instrument].baseFreq;
    }
    if (note.freq <= 0.0) {
        reader.Error("needs a pitch: \"note\", \"freq\" or the instrument's own");
    }
    return note;
}

void ReadHeader(ObjectReader& reader, Recipe& recipe) {
    const std::string kind = reader.String("kind", "effect");
    if (kind != "music" && kind != "effect") {
        reader.Error("\"kind\" must be \"music\" or \"effect\"");
    }
    // Settled before the rest because it picks the defaults below: music gets two channels, a -10
    // dB peak and looping, an effect one channel, -3 dB and no loop. An unknown kind is read on as
    // an effect after its error.
    recipe.kind = kind == "music" ? Kind::Music : Kind::Effect;
    recipe.channels = reader.Integer("channels", recipe.kind == Kind::Music ? 2 : 1, 1, 2);
    recipe.peakDb = reader.Ranged("peakDb", recipe.kind == Kind::Music ? -10.0 : -3.0, -60.0, -0.1);
    recipe.drive = reader.Ranged("drive", 0.0, 0.0, 10.0);
    recipe.loop = reader.Bool("loop", recipe.kind == Kind::Music);
    recipe.bpm = reader.Ranged("bpm", 120.0, 20.0, 400.0);
    recipe.beatsPerBar = reader.Integer("beatsPerBar", 4, 1, 16);
    recipe.bars = reader.Integer("bars", 0, 0, 512);
    recipe.length = reader.Ranged("length", 0.0, 0.0, 600.0);
    recipe.key = reader.String("key", "");
    recipe.seed = static_cast<uint32_t>(reader.Integer("seed", 1, 0, 1 << 30));
    // 0 means that no bar count was given. Since music loops by default, a music recipe must
    // either give "bars" or set "loop" to false.
    if (recipe.loop && recipe.bars == 0) {
        reader.Error("a loop needs \"bars\": its length is a whole number of bars");
    }
}

void ReadInstruments(ObjectReader& reader, Recipe& recipe) {
    const Json* instruments = reader.Find("instruments");
    if (instruments == nullptr || !instruments->is_object() || instruments->empty()) {
        reader.Error("needs an \"instruments\" object");
        return;
    }
    // The JSON library keeps object keys sorted, so instrument indexes follow the names in
    // alphabetical order and not their order in the text. Tracks and notes refer to instruments by
    // name for lookup and store the index.
    for (const auto& item : instruments->items()) {
        recipe.instruments.push_back(ReadInstrument(item.key(), item.value(),
                                                    reader.Where() + ".instruments." + item.key(),
                                                    reader.Report()));
    }
}

void ReadSequences(ObjectReader& reader, Recipe& recipe) {
    if (const Json* tracks = reader.Find("tracks"); tracks != nullptr && tracks->is_array()) {
        for (size_t i = 0; i < tracks->size(); ++i) {
            recipe.tracks.push_back(ReadTrack(recipe, (*tracks)[i],
                                              reader.Where() + ".tracks[" + std::to_string(i) + "]",
                                              reader.Report()));
        }
    }
    if (const Json* notes = reader.Find("notes"); notes != nullptr && notes->is_array()) {
        for (size_t i = 0; i < notes->size(); ++i) {
            recipe.notes.push_back(ReadNote(recipe, (*notes)[i],
                                            reader.Where() + ".notes[" + std::to_string(i) + "]",
                                            reader.Report()));
        }
    }
    // Faulty entries were added too, so this error appears only when both lists are missing, empty
    // or not lists.
    if (recipe.tracks.empty() && recipe.notes.empty()) {
        reader.Error("plays nothing: give \"tracks\" or \"notes\"");
    }
}

// Pitch classes a key allows, relative to its tonic: the natural scale, and for minor keys
// the raised sixth and seventh of the melodic and harmonic forms too.
bool InKey(int pitchClass, int tonic, bool minor) {
    static constexpr int kMinor[] = {0, 2, 3, 5, 7, 8, 9, 10, 11};
    static constexpr int kMajor[] = {0, 2, 4, 5, 7, 9, 11};
    // The remainder of a negative number is negative in C++, hence the added 12. For C against a
    // tonic of A, 0 - 9 = -9 becomes 3, the minor third, which is allowed in minor but not in
    // major.
    const int degree = ((pitchClass - tonic) % 12 + 12) % 12;
    if (minor) {
        return std::find(std::begin(kMinor), std::end(kMinor), degree) != std::end(kMinor);
    }
    return std::find(std::begin(kMajor), std::end(kMajor), degree) != std::end(kMajor);
}

// Warns about track notes that lie outside the recipe's key. With an empty or malformed key the
// tonic stays -1 and Check lets every note pass, so a bad key gives one error and no flood of
// warnings. It holds references to the recipe and the diagnostics, which must outlive it.
class KeyCheck {
public:
    KeyCheck(const Recipe& recipe, Diagnostics& diagnostics)
        : recipe_(recipe), diagnostics_(diagnostics) {
        if (recipe.key.empty()) {
            return;
        }
        const size_t space = recipe.key.find(' ');
        const std::string mode = space == std::string::npos ? "" : recipe.key.substr(space + 1);
        // The tonic has no octave, so a "4" is added to make it a note name PitchClass can read:
        // "A minor" gives "A4" and then 9. The octave chosen has no effect on the result.
        tonic_ = PitchClass(recipe.key.substr(0, space) + "4");
        minor_ = mode == "minor";
        if (tonic_ < 0 || (mode != "minor" && mode != "major")) {
            diagnostics.errors.push_back(recipe.name + ": \"key\" = \"" + recipe.key +
                                         "\" is not like \"A minor\"");
            tonic_ = -1;
        }
    }

    void Check(const std::string& note) {
        if (tonic_ < 0 || InKey(PitchClass(note), tonic_, minor_)) {
            return;
        }
        diagnostics_.warnings.push_back(recipe_.name + ": note " + note + " is outside " +
                                        recipe_.key);
    }

private:
    const Recipe& recipe_;
    Diagnostics& diagnostics_;
    int tonic_ = -1;
    bool minor_ = false;
};

// Gives a note its own seed from the recipe's seed and the note's running number; the same pair
// gives the same result on each run. The arithmetic is unsigned, so it wraps by definition, and a
// result of 0 is replaced by 1.
uint32_t MixSeed(uint32_t seed, uint32_t index) {
    uint32_t h = seed * 2654435761u ^ (index + 0x9e3779b9u + (seed << 6) + (seed >> 2));
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    return h == 0 ? 1 : h;
}

// Adds the note and then its repeats, each starting one delay later and scaled once more by the
// feedback: gain 0.8 with feedback 0.5 gives 0.4, 0.2, 0.1. The copies keep the note's pitch,
// length and seed.
void AddWithEchoes(const Note& note, const Echo& echo, std::vector<Note>& out) {
    out.push_back(note);
    double gain = note.gain;
    for (int i = 1; i <= echo.repeats; ++i) {
        Note copy = note;
        gain *= echo.feedback;
        copy.gain = gain;
        copy.start = note.start + echo.delay * i;
        if (echo.pingPong) {
            const double side = (i % 2 == 1) ? -1.0 : 1.0;
            // Odd repeats go to the negative side and even ones to the positive, at least 0.6 out,
            // so the bouncing is heard even for a centred note: pan 0 gives -0.6, 0.6, -0.6.
            copy.pan = std::clamp(side * std::max(0.6, std::abs(note.pan)), -1.0, 1.0);
        }
        out.push_back(copy);
    }
}

// The recipe's bar count wins over the track's own length. With 8 bars, a track of 2 is played
// four times, and an "order" of 12 is cut after its eighth entry.
int BarCount(const Recipe& recipe, const Track& track) {
    if (recipe.bars > 0) {
        return recipe.bars;
    }
    return static_cast<int>(track.order.empty() ? track.bars.size() : track.order.size());
}

std::vector<Step> TrackSteps(const Recipe& recipe, const Track& track) {
    std::vector<Step> steps;
    const int bars = BarCount(recipe, track);
    for (int b = 0; b < bars; ++b) {
        // Wraps round to repeat a short track. The remainder needs a non-empty list of bars, which
        // ReadTrack demands.
        size_t index = static_cast<size_t>(b) % track.bars.size();
        if (!track.order.empty()) {
            index = static_cast<size_t>(track.order[static_cast<size_t>(b) % track.order.size()]);
        }
        for (const std::string& token : SplitTokens(track.bars.at(index))) {
            steps.push_back(ParseStep(token));
        }
    }
    return steps;
}

// Turns the steps of one track into notes with times in seconds. The counter is shared by the
// whole recipe and moves on with each note, so adding or removing a note changes the seeds of
// those that follow.
void ExpandTrack(const Recipe& recipe, const Track& track, KeyCheck& key, uint32_t& counter,
                 std::vector<Note>& out) {
    const std::vector<Step> steps = TrackSteps(recipe, track);
    const double stepSeconds = StepSeconds(recipe, track);
    const Instrument& instrument = recipe.instruments.at(static_cast<size_t>(track.instrument));
    for (size_t s = 0; s < steps.size(); ++s) {
        const Step& step = steps[s];
        // A hold starts nothing by itself; it only counts in the look-ahead below. A hold after a
        // rest is therefore silent.
        if (step.type != Step::Type::Notes && step.type != Step::Type::Hit) {
            continue;
        }
        size_t span = 1;
        // The steps of the track are one flat list, so a note can be held across a bar line, but
        // not from the end of the track round to its start.
        while (s + span < steps.size() && steps[s + span].type == Step::Type::Hold) {
            ++span;
        }
        Note note;
        note.instrument = track.instrument;
        note.start = static_cast<double>(s) * stepSeconds;
        // The gate shortens the whole held length and not just the last step: "A4 - -" at 0.125 s
        // per step with gate 0.9 lasts 3 * 0.125 * 0.9 = 0.3375 s.
        note.gate = static_cast<double>(span) * stepSeconds * track.gate;
        note.gain = track.level * step.velocity;
        note.pan = track.pan;
        if (step.type == Step::Type::Hit) {
            // A hit names no pitch, so it takes the instrument's, or 440 Hz when that has none.
            note.freq = instrument.baseFreq > 0.0 ? instrument.baseFreq : 440.0;
            note.seed = MixSeed(recipe.seed, counter++);
            AddWithEchoes(note, track.echo, out);
            continue;
        }
        // The notes of a chord share start, length, gain and pan; only pitch and seed are set anew
        // for each.
        for (const std::string& name : step.notes) {
            key.Check(name);
            note.freq = NoteFrequency(name);
            note.seed = MixSeed(recipe.seed, counter++);
            AddWithEchoes(note, track.echo, out);
        }
    }
}

} // namespace

// Equal temperament from A4 = 440 Hz: A5 is MIDI 81 and gives 440 * 2^(12 / 12) = 880. A name that
// cannot be read gives 0, which callers use as the test for a valid name.
double NoteFrequency(std::string_view name) {
    int midi = 0;
    if (!ParseNoteName(name, midi)) {
        return 0.0;
    }
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// From 0 for C to 11 for B, or -1 for a name that cannot be read. Spellings of the same key agree:
// C#4 and Db4 both give 1.
int PitchClass(std::string_view name) {
    int midi = 0;
    if (!ParseNoteName(name, midi)) {
        return -1;
    }
    return midi % 12;
}

// At 120 beats per minute and 4 steps per beat, 60 / 120 / 4 = 0.125 s.
double StepSeconds(const Recipe& recipe, const Track& track) {
    return 60.0 / recipe.bpm / static_cast<double>(track.stepsPerBeat);
}

// 8 bars of 4 beats at 120 beats per minute last 32 * 60 / 120 = 16 s. Without a bar count the
// result is 0.
double LoopSeconds(const Recipe& recipe) {
    return static_cast<double>(recipe.bars * recipe.beatsPerBar) * 60.0 / recipe.bpm;
}

Recipe ParseRecipe(std::string_view json, const std::string& name, Diagnostics& diagnostics) {
    Recipe recipe;
    recipe.name = name;
    // The last two arguments switch off exceptions, so bad text comes back as a discarded value,
    // and allow comments in the recipe.
    const Json root = Json::parse(json, nullptr, false, true);
    if (root.is_discarded()) {
        diagnostics.errors.push_back(name + ": not valid JSON");
        return recipe;
    }
    ObjectReader reader(root, name, diagnostics);
    ReadHeader(reader, recipe);
    ReadInstruments(reader, recipe);
    // Stops before the sequences, since missing instruments or a bad tempo would only cause
    // further errors there. Diagnostics passed in with errors from an earlier recipe count here as
    // well.
    if (!diagnostics.Ok()) {
        return recipe;
    }
    ReadSequences(reader, recipe);
    return recipe;
}

Recipe LoadRecipeFile(const std::string& path, Diagnostics& diagnostics) {
    // The file name without folder and extension names the recipe in messages: "sounds/laser.json"
    // becomes "laser". If the file cannot be opened, the full path is reported instead.
    const std::string name = std::filesystem::path(path).stem().string();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        diagnostics.errors.push_back(path + ": cannot be read");
        Recipe recipe;
        recipe.name = name;
        return recipe;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseRecipe(text.str(), name, diagnostics);
}

// Returns the notes track by track, followed by the recipe's single notes, so the list is not
// sorted by start time. A malformed key is reported here and not by ParseRecipe, so check the
// diagnostics again after this call.
std::vector<Note> ExpandNotes(const Recipe& recipe, Diagnostics& diagnostics) {
    std::vector<Note> notes;
    KeyCheck key(recipe, diagnostics);
    uint32_t counter = 0;
    for (const Track& track : recipe.tracks) {
        ExpandTrack(recipe, track, key, counter, notes);
    }
    // Taken by value because the seed is filled in on the copy. Single notes get neither echoes
    // nor a key check.
    for (Note note : recipe.notes) {
        note.seed = MixSeed(recipe.seed, counter++);
        notes.push_back(note);
    }
    return notes;
}

} // namespace synth
