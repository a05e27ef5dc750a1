// The synthesised sounds as a player hears them: every recipe of the game renders to a WAV
// of the length the game relies on, nothing clips, effects sit above the music, the music
// loops without a seam and no note starts or stops with a click. The recipes are the real
// ones from the assets folder; the files are written and read back as the game reads them.
// Below those, the recipe reader and the renderer on small recipes written here.

#include "platform/audio/WavFile.h"
#include "tools/synth/Recipe.h"
#include "tools/synth/Render.h"
#include "tools/synth/Wav.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kRecipeFolder = std::string(SKYREACH_ASSETS_DIR) + "/sounds";
constexpr double kRate = 44100.0;

// The sounds the game plays. Music lengths are exact bars (16 bars of 4 beats); effect
// lengths are what the game's timing allows: the ship-start sound is over before the ready
// beeps begin, and the ready/go sound fits the countdown's 1.3 s to the go panel.
struct Expected {
    const char* name;
    bool music;
    double minSeconds;
    double maxSeconds;
};

const Expected kSounds[] = {
    {"menu_music", true, 38.4, 38.4}, // 100 beats per minute
    {"game_music", true, 30.0, 30.0}, // 128 beats per minute
    {"click", false, 0.02, 0.12},     {"crash", false, 0.8, 2.5},
    {"power_up", false, 0.3, 1.2},    {"ship_start", false, 0.6, 1.3},
    {"ready_go", false, 1.5, 2.2},    {"ready", false, 0.1, 0.5},
    {"go", false, 0.2, 0.8},          {"best_chime", false, 0.3, 1.2},
};

struct Rendered {
    synth::Recipe recipe;
    platform::WavInfo info;
    std::vector<std::int16_t> pcm; // as read back from the written file
};

double ToDb(double linear) {
    return 20.0 * std::log10(std::max(linear, 1e-12));
}

double PeakOf(const std::vector<float>& samples) {
    double peak = 0.0;
    for (float s : samples) {
        peak = std::max(peak, static_cast<double>(std::abs(s)));
    }
    return peak;
}

std::vector<float> ToFloat(const std::vector<std::int16_t>& pcm) {
    std::vector<float> out(pcm.size());
    std::transform(pcm.begin(), pcm.end(), out.begin(),
                   [](std::int16_t s) { return static_cast<float>(s) / 32768.0f; });
    return out;
}

// |x[n] - x[n-1]| along each channel, in full-scale units.
std::vector<double> Steps(const std::vector<float>& samples, int channels) {
    std::vector<double> steps;
    const auto c = static_cast<size_t>(channels);
    for (size_t i = c; i < samples.size(); ++i) {
        steps.push_back(std::abs(static_cast<double>(samples[i]) - samples[i - c]));
    }
    return steps;
}

double Largest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

double Percentile(std::vector<double> values, double fraction) {
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return values[index];
}

// RMS of consecutive 20 ms stretches, in dB of full scale.
std::vector<double> WindowLevelsDb(const std::vector<float>& samples, int channels) {
    const size_t window = static_cast<size_t>(0.02 * kRate) * static_cast<size_t>(channels);
    std::vector<double> levels;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i) {
            sum += static_cast<double>(samples[i]) * samples[i];
        }
        levels.push_back(ToDb(std::sqrt(sum / static_cast<double>(window))));
    }
    return levels;
}

// Peak of a mono stretch between two times in seconds.
double PeakBetween(const std::vector<float>& mono, double from, double to) {
    const auto begin = static_cast<size_t>(from * kRate);
    const auto end = std::min(mono.size(), static_cast<size_t>(to * kRate));
    double peak = 0.0;
    for (size_t i = begin; i < end; ++i) {
        peak = std::max(peak, static_cast<double>(std::abs(mono[i])));
    }
    return peak;
}

// Upward zero crossings per second between two times: the pitch of a plain beep.
double CrossingsPerSecond(const std::vector<float>& mono, double from, double to) {
    const auto begin = static_cast<size_t>(from * kRate);
    const auto end = std::min(mono.size(), static_cast<size_t>(to * kRate));
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        crossings += (mono[i - 1] < 0.0f && mono[i] >= 0.0f) ? 1 : 0;
    }
    return crossings / (to - from);
}

bool HasNoise(const synth::Recipe& recipe) {
    for (const synth::Instrument& instrument : recipe.instruments) {
        for (const synth::Oscillator& osc : instrument.oscillators) {
            if (osc.wave == synth::Wave::Noise) {
                return true;
            }
        }
    }
    return false;
}

// The recipe with every noise oscillator silenced: noise moves by large steps from one
// sample to the next by nature, so only the pitched parts can be judged for clicks.
synth::Recipe WithoutNoise(synth::Recipe recipe) {
    for (synth::Instrument& instrument : recipe.instruments) {
        for (synth::Oscillator& osc : instrument.oscillators) {
            if (osc.wave == synth::Wave::Noise) {
                osc.level = 0.0;
            }
        }
    }
    return recipe;
}

// A note fades in and out when the steps from silence into it and out of it are nil and its
// first and last millisecond move by no more than half its steepest part does, or by a
// twentieth of its peak for a low note whose fade is as steep as its waveform. A note cut on
// or off mid-cycle steps by up to its whole peak there.
void ExpectFadedEdges(const std::vector<float>& note) {
    const double peak = PeakOf(note);
    if (peak <= 0.0) {
        return; // an all-noise instrument with its noise silenced
    }
    ASSERT_GT(note.size(), 4u);
    EXPECT_LE(std::abs(note.front()), 1e-6 * peak);
    EXPECT_LE(std::abs(note.back()), 1e-6 * peak);
    const std::vector<double> steps = Steps(note, 1);
    const auto edge = std::min(steps.size() / 2, static_cast<size_t>(0.001 * kRate));
    const std::vector<double> head(steps.begin(), steps.begin() + static_cast<long>(edge));
    const std::vector<double> tail(steps.end() - static_cast<long>(edge), steps.end());
    const double allowed = std::max(0.5 * Largest(steps), 0.05 * peak);
    EXPECT_LE(Largest(head), allowed);
    EXPECT_LE(Largest(tail), allowed);
}

// Renders every recipe once for the whole suite: the musics take a moment.
class SynthSounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One folder per process: ctest runs each test of this suite as its own process, and
        // a shared folder would be emptied by one while another writes into it.
        const fs::path out =
            fs::temp_directory_path() / ("skyreach_synth_test-" + std::to_string(::getpid()));
        fs::create_directories(out);
        for (const Expected& sound : kSounds) {
            synth::Diagnostics diagnostics;
            Rendered entry;
            entry.recipe =
                synth::LoadRecipeFile(kRecipeFolder + "/" + sound.name + ".json", diagnostics);
            const synth::Sound mix = synth::Render(entry.recipe, diagnostics);
            for (const std::string& line : diagnostics.errors) {
                ADD_FAILURE() << line;
            }
            for (const std::string& line : diagnostics.warnings) {
                ADD_FAILURE() << "warning: " << line;
            }
            const std::string path = (out / (std::string(sound.name) + ".wav")).string();
            std::string error;
            EXPECT_TRUE(synth::WriteWav(path, mix, error)) << error;
            EXPECT_TRUE(platform::ReadWav16(path, entry.info, entry.pcm, error)) << error;
            rendered_[sound.name] = std::move(entry);
        }
        fs::remove_all(out);
    }

    static void TearDownTestSuite() { rendered_.clear(); }

    static const Rendered& Get(const char* name) { return rendered_.at(name); }

    static std::map<std::string, Rendered> rendered_;
};

std::map<std::string, Rendered> SynthSounds::rendered_;

TEST_F(SynthSounds, EveryRecipeIsCheckedHere) {
    std::set<std::string> listed;
    for (const Expected& sound : kSounds) {
        listed.insert(sound.name);
    }
    for (const auto& entry : fs::directory_iterator(kRecipeFolder)) {
        if (entry.path().extension() == ".json") {
            EXPECT_TRUE(listed.count(entry.path().stem().string()))
                << entry.path().filename() << " has no expectations in this test";
        }
    }
}

TEST_F(SynthSounds, WavFilesHaveTheExpectedFormatAndLength) {
    for (const Expected& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const Rendered& r = Get(sound.name);
        EXPECT_EQ(r.info.sampleRate, 44100);
        EXPECT_EQ(r.info.bitsPerSample, 16);
        EXPECT_EQ(r.info.channels, r.recipe.channels);
        if (sound.music) {
            EXPECT_EQ(r.info.channels, 2);
            EXPECT_EQ(r.info.frames,
                      static_cast<std::uint64_t>(std::llround(sound.minSeconds * kRate)));
        } else {
            EXPECT_GE(r.info.Seconds(), sound.minSeconds);
            EXPECT_LE(r.info.Seconds(), sound.maxSeconds);
        }
    }
}

// Music peaks near -10 dBFS and effects near -3 dBFS; an effect at its loudest also stands
// clearly above the music as the music usually plays (its 95th percentile over 20 ms).
TEST_F(SynthSounds, NothingClipsAndEffectsSitAboveTheMusic) {
    double musicPeakDb = -200.0;
    double musicLoudDb = -200.0;
    for (const Expected& sound : kSounds) {
        if (sound.music) {
            const Rendered& r = Get(sound.name);
            const std::vector<float> samples = ToFloat(r.pcm);
            musicPeakDb = std::max(musicPeakDb, ToDb(PeakOf(samples)));
            musicLoudDb =
                std::max(musicLoudDb, Percentile(WindowLevelsDb(samples, r.info.channels), 0.95));
        }
    }
    for (const Expected& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const Rendered& r = Get(sound.name);
        const std::vector<float> samples = ToFloat(r.pcm);
        const double peakDb = ToDb(PeakOf(samples));
        EXPECT_LT(peakDb, -0.5) << "too close to clipping";
        if (sound.music) {
            EXPECT_NEAR(peakDb, -10.0, 1.0);
            continue;
        }
        EXPECT_NEAR(peakDb, -3.5, 1.5);
        EXPECT_GE(peakDb, musicPeakDb + 5.0);
        EXPECT_GE(Largest(WindowLevelsDb(samples, r.info.channels)), musicLoudDb + 3.0);
    }
}

TEST_F(SynthSounds, MusicLoopsHaveNoSeam) {
    for (const Expected& sound : kSounds) {
        if (!sound.music) {
            continue;
        }
        SCOPED_TRACE(sound.name);
        const Rendered& r = Get(sound.name);
        const std::vector<float> samples = ToFloat(r.pcm);
        const double typical = Percentile(Steps(samples, r.info.channels), 0.99);
        const auto channels = static_cast<size_t>(r.info.channels);
        for (size_t c = 0; c < channels; ++c) {
            const double seam =
                std::abs(static_cast<double>(samples[c]) - samples[samples.size() - channels + c]);
            EXPECT_LE(seam, typical) << "channel " << c;
        }
    }
}

// A note switched on or off at full level jumps by up to the whole peak; the steepest
// pitched content here (a 1.76 kHz beep, filtered saw edges) moves by about a third of it.
TEST_F(SynthSounds, NoClicksInTheMix) {
    for (const Expected& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const synth::Recipe& recipe = Get(sound.name).recipe;
        synth::Sound pitched;
        if (HasNoise(recipe)) {
            synth::Diagnostics diagnostics;
            pitched = synth::Render(WithoutNoise(recipe), diagnostics);
        } else {
            pitched.channels = Get(sound.name).info.channels;
            pitched.samples = ToFloat(Get(sound.name).pcm);
        }
        EXPECT_LE(Largest(Steps(pitched.samples, pitched.channels)), 0.4 * PeakOf(pitched.samples));
        if (!sound.music) {
            const std::vector<float> samples = ToFloat(Get(sound.name).pcm);
            EXPECT_LE(std::abs(samples.front()), 1e-3f) << "starts with a jump";
            EXPECT_LE(std::abs(samples.back()), 1e-3f) << "ends with a jump";
        }
    }
}

TEST_F(SynthSounds, EveryNoteFadesInAndOut) {
    for (const Expected& sound : kSounds) {
        SCOPED_TRACE(sound.name);
        const synth::Recipe recipe = WithoutNoise(Get(sound.name).recipe);
        synth::Diagnostics diagnostics;
        std::set<std::tuple<int, double, double>> seen;
        for (const synth::Note& note : synth::ExpandNotes(recipe, diagnostics)) {
            if (!seen.insert({note.instrument, note.freq, note.gate}).second) {
                continue;
            }
            SCOPED_TRACE(recipe.instruments[static_cast<size_t>(note.instrument)].name);
            ExpectFadedEdges(
                synth::RenderNote(recipe.instruments[static_cast<size_t>(note.instrument)], note));
        }
    }
}

TEST_F(SynthSounds, MusicStaysInAMinorKey) {
    for (const Expected& sound : kSounds) {
        if (!sound.music) {
            continue;
        }
        SCOPED_TRACE(sound.name);
        const synth::Recipe& recipe = Get(sound.name).recipe;
        EXPECT_TRUE(recipe.key.ends_with(" minor")) << recipe.key;
        synth::Diagnostics diagnostics;
        EXPECT_FALSE(synth::ExpandNotes(recipe, diagnostics).empty());
        EXPECT_TRUE(diagnostics.warnings.empty()) << diagnostics.warnings.front();
    }
}

// The countdown starts the ready/go sound once, with the ready panel; the go panel shows
// 1.3 s later. So the clip opens with a short silence, beeps twice, then once higher at 1.3 s.
TEST_F(SynthSounds, ReadyGoBeepsTwiceThenHigherOnTheGoPanel) {
    const Rendered& r = Get("ready_go");
    ASSERT_EQ(r.info.channels, 1);
    const std::vector<float> mono = ToFloat(r.pcm);
    const double peak = PeakOf(mono);
    EXPECT_LT(PeakBetween(mono, 0.0, 0.05), 1e-4);
    EXPECT_GT(PeakBetween(mono, 0.1, 0.24), 0.5 * peak);
    EXPECT_LT(PeakBetween(mono, 0.35, 0.65), 0.05 * peak);
    EXPECT_GT(PeakBetween(mono, 0.7, 0.84), 0.5 * peak);
    EXPECT_LT(PeakBetween(mono, 0.95, 1.25), 0.05 * peak);
    EXPECT_GT(PeakBetween(mono, 1.3, 1.45), 0.5 * peak);
    const double ready = CrossingsPerSecond(mono, 0.12, 0.22);
    const double go = CrossingsPerSecond(mono, 1.32, 1.6);
    EXPECT_NEAR(ready, 880.0, 60.0);
    EXPECT_NEAR(go, 1760.0, 120.0);
}

// --- The recipe reader and the renderer on small recipes ---

synth::Recipe Parse(const std::string& json, synth::Diagnostics& diagnostics) {
    return synth::ParseRecipe(json, "test", diagnostics);
}

const char* const kSineInstrument =
    R"("instruments": {"tone": {"oscillators": [{"wave": "sine"}]}})";

TEST(SynthRecipe, NoteNamesGiveEqualTemperedPitches) {
    const struct {
        const char* name;
        double hz;
    } cases[] = {{"A4", 440.0},    {"A3", 220.0},    {"C4", 261.626}, {"C#4", 277.183},
                 {"Db4", 277.183}, {"Eb5", 622.254}, {"B1", 61.735},  {"G#3", 207.652},
                 {"Cb4", 246.942}, {"E2", 82.407}};
    for (const auto& c : cases) {
        EXPECT_NEAR(synth::NoteFrequency(c.name), c.hz, 0.01) << c.name;
    }
    for (const char* bad : {"", "H4", "A", "A#", "a4", "A44", "A4x", "Bbb3"}) {
        EXPECT_EQ(synth::NoteFrequency(bad), 0.0) << bad;
        EXPECT_EQ(synth::PitchClass(bad), -1) << bad;
    }
}

// Each mistake is reported with the recipe's name and where it is, so a failed build says
// what to fix. Mistakes that leave a usable recipe are warnings.
TEST(SynthRecipe, MistakesAreReportedWithTheirPlace) {
    const std::string tone = kSineInstrument;
    const struct {
        std::string json;
        const char* message;
        bool error;
    } cases[] = {
        {"{", "test: not valid JSON", true},
        {"{\"kind\": \"song\", " + tone + ", \"notes\": [{\"instrument\": \"tone\"}]}",
         "\"kind\" must be", true},
        {"{" + tone + "}", "plays nothing", true},
        {"{" + tone + ", \"notes\": [{\"instrument\": \"drum\", \"freq\": 100}]}",
         "test.notes[0]: \"instrument\" = \"drum\" is not defined", true},
        {"{" + tone + ", \"notes\": [{\"instrument\": \"tone\"}]}", "needs a pitch", true},
        {"{" + tone + ", \"notes\": [{\"instrument\": \"tone\", \"note\": \"Q4\"}]}",
         "\"note\" = \"Q4\" is not a note name", true},
        {"{\"instruments\": {\"tone\": {\"oscillators\": [{\"wave\": \"sin\"}]}}, "
         "\"notes\": [{\"instrument\": \"tone\", \"freq\": 100}]}",
         "test.instruments.tone.oscillators[0]: unknown wave \"sin\"", true},
        {"{" + tone + ", \"tracks\": [{\"instrument\": \"tone\", \"bars\": [\"A4 . .\"]}]}",
         "test.tracks[0]: bar 0 has 3 steps, expected 16", true},
        {"{" + tone +
             ", \"beatsPerBar\": 1, \"tracks\": [{\"instrument\": \"tone\", "
             "\"bars\": [\"A4 . ? .\"]}]}",
         "bar 0: bad step \"?\"", true},
        {"{" + tone +
             ", \"beatsPerBar\": 1, \"tracks\": [{\"instrument\": \"tone\", "
             "\"bars\": [\"A4 . . .\"], \"order\": [0, 1]}]}",
         "\"order\" names bar 1", true},
        {"{\"kind\": \"music\", " + tone +
             ", \"notes\": [{\"instrument\": \"tone\", "
             "\"freq\": 100}]}",
         "a loop needs \"bars\"", true},
        {"{" + tone + ", \"peakDb\": 3, \"notes\": [{\"instrument\": \"tone\", \"freq\": 1}]}",
         "\"peakDb\" = 3 is outside", true},
        {"{" + tone + ", \"notes\": [{\"instrument\": \"tone\", \"freq\": 100, \"lenght\": 1}]}",
         "test.notes[0]: unknown key \"lenght\"", false},
        {"{" + tone +
             ", \"key\": \"A minor\", \"beatsPerBar\": 1, \"tracks\": [{\"instrument\": "
             "\"tone\", \"bars\": [\"A4 C4 D#4 .\"]}]}",
         "note D#4 is outside A minor", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        synth::Diagnostics diagnostics;
        const synth::Recipe recipe = Parse(c.json, diagnostics);
        if (diagnostics.Ok()) {
            synth::Render(recipe, diagnostics);
        }
        const std::vector<std::string>& lines = c.error ? diagnostics.errors : diagnostics.warnings;
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.message) != std::string::npos;
        });
        EXPECT_TRUE(found) << "missing: " << c.message;
        EXPECT_EQ(diagnostics.Ok(), !c.error);
    }
}

// Holds ("-") lengthen the note before them, also across a bar line; chords sound together;
// "x" hits use the instrument's pitch; "order" picks the bars; velocities scale the level.
TEST(SynthRecipe, StepsExpandIntoNotes) {
    synth::Diagnostics diagnostics;
    const synth::Recipe recipe = Parse(R"({
        "bpm": 60, "beatsPerBar": 4, "bars": 3,
        "instruments": {"tone": {"oscillators": [{"wave": "sine"}], "note": "A2"}},
        "tracks": [{"instrument": "tone", "stepsPerBeat": 1, "gate": 0.5, "levelDb": -6,
                    "bars": ["A4 - . C5+E5:0.5", "- x . .", ". . . ."], "order": [0, 1, 2]}]
    })",
                                       diagnostics);
    ASSERT_TRUE(diagnostics.Ok()) << diagnostics.errors.front();
    const std::vector<synth::Note> notes = synth::ExpandNotes(recipe, diagnostics);
    ASSERT_EQ(notes.size(), 4u);
    const double level = std::pow(10.0, -6.0 / 20.0);
    const struct {
        double start, gate, freq, gain;
    } expected[] = {{0.0, 1.0, 440.0, level},
                    {3.0, 1.0, 523.251, 0.5 * level},
                    {3.0, 1.0, 659.255, 0.5 * level},
                    {5.0, 0.5, 110.0, 0.7 * level}};
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(notes[i].start, expected[i].start);
        EXPECT_DOUBLE_EQ(notes[i].gate, expected[i].gate);
        EXPECT_NEAR(notes[i].freq, expected[i].freq, 0.01);
        EXPECT_NEAR(notes[i].gain, expected[i].gain, 1e-9);
    }
}

// A loop is exactly its bars long, and a note ringing past the end is heard at the start.
TEST(SynthRecipe, LoopTailsWrapToTheStart) {
    const std::string body = R"("bpm": 120, "beatsPerBar": 4, "bars": 1, "channels": 1,
        "instruments": {"tone": {"oscillators": [{"wave": "sine"}],
                                 "envelope": {"attack": 0.01, "release": 0.3}}},
        "tracks": [{"instrument": "tone", "stepsPerBeat": 1, "gate": 1.0,
                    "bars": [". . . A4"]}])";
    synth::Diagnostics diagnostics;
    const synth::Sound loop =
        synth::Render(Parse("{\"kind\": \"music\", " + body + "}", diagnostics), diagnostics);
    const synth::Sound once = synth::Render(
        Parse("{\"kind\": \"effect\", \"loop\": false, " + body + "}", diagnostics), diagnostics);
    ASSERT_TRUE(diagnostics.Ok()) << diagnostics.errors.front();
    EXPECT_EQ(loop.Frames(), static_cast<size_t>(2.0 * kRate));
    EXPECT_GT(once.Frames(), static_cast<size_t>(2.25 * kRate));
    EXPECT_GT(PeakBetween(loop.samples, 0.0, 0.2), 0.1 * PeakOf(loop.samples));
    EXPECT_LT(PeakBetween(once.samples, 0.0, 1.4), 1e-6);
    const double seam = std::abs(loop.samples.front() - loop.samples.back());
    EXPECT_LE(seam, Percentile(Steps(loop.samples, 1), 0.99));
}

// Whatever a recipe asks for, every waveform fades in and out: asking for no attack and no
// release still gives the renderer's minimum fade at both edges.
TEST(SynthRecipe, EveryWaveFadesEvenWithoutAnEnvelope) {
    for (synth::Wave wave :
         {synth::Wave::Sine, synth::Wave::Triangle, synth::Wave::Saw, synth::Wave::Square}) {
        SCOPED_TRACE(static_cast<int>(wave));
        synth::Instrument instrument;
        instrument.oscillators.push_back(synth::Oscillator{wave, 1.0, 0.0, 0, 0.5});
        instrument.envelope = synth::Envelope{0.0, 0.0, 1.0, 0.0};
        synth::Note note;
        note.freq = 997.0; // no whole number of periods, so the note ends mid-cycle
        note.gate = 0.05;
        const std::vector<float> out = synth::RenderNote(instrument, note);
        ExpectFadedEdges(out);
        EXPECT_NEAR(synth::EnvelopeLevel(instrument.envelope, note.gate, synth::kMinEdgeSeconds),
                    1.0, 1e-9);
    }
}

// The level carries on without a jump where the held part ends and the release begins, also
// when a short note is let go before its attack is over.
TEST(SynthRecipe, EnvelopeIsContinuousAtTheGate) {
    const synth::Envelope envelope{0.05, 0.1, 0.4, 0.2};
    for (double gate : {0.02, 0.05, 0.12, 0.5}) {
        SCOPED_TRACE(gate);
        const double before = synth::EnvelopeLevel(envelope, gate, gate - 1e-7);
        const double after = synth::EnvelopeLevel(envelope, gate, gate + 1e-7);
        EXPECT_NEAR(before, after, 1e-4);
        EXPECT_EQ(synth::EnvelopeLevel(envelope, gate, gate + 0.21), 0.0);
    }
}

} // namespace
