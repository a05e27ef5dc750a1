// skyreach_synth: renders sound recipes (JSON) into 16-bit WAV files at build time.
//   skyreach_synth --out DIR RECIPE.json...
// Each recipe NAME.json becomes DIR/NAME.wav. Any error in any recipe makes the exit status
// non-zero, so the build stops with the recipe's name and the problem.

#include "tools/synth/Recipe.h"
#include "tools/synth/Render.h"
#include "tools/synth/Wav.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Everything here goes to stderr, which leaves stdout to the one-line summaries of finished
// sounds.
void PrintDiagnostics(const synth::Diagnostics& diagnostics) {
    for (const std::string& line : diagnostics.warnings) {
        std::fprintf(stderr, "skyreach_synth: warning: %s\n", line.c_str());
    }
    for (const std::string& line : diagnostics.errors) {
        std::fprintf(stderr, "skyreach_synth: error: %s\n", line.c_str());
    }
}

// Loading and rendering add to the same diagnostics, which are printed once, before the result is
// judged, so warnings appear for failed recipes too. Nothing is written unless both stages end
// without errors.
bool Build(const std::string& recipePath, const std::filesystem::path& outDir) {
    synth::Diagnostics diagnostics;
    const synth::Recipe recipe = synth::LoadRecipeFile(recipePath, diagnostics);
    synth::Sound sound;
    if (diagnostics.Ok()) {
        sound = synth::Render(recipe, diagnostics);
    }
    PrintDiagnostics(diagnostics);
    if (!diagnostics.Ok()) {
        return false;
    }
    const std::string outPath = (outDir / (recipe.name + ".wav")).string();
    std::string error;
    if (!synth::WriteWav(outPath, sound, error)) {
        std::fprintf(stderr, "skyreach_synth: error: %s\n", error.c_str());
        return false;
    }
    // Measured on the floating-point samples, before their rounding to 16 bits.
    const synth::Levels levels = synth::Measure(sound);
    std::printf("%s.wav: %.3f s, %d ch, peak %.1f dBFS, rms %.1f dBFS\n", recipe.name.c_str(),
                sound.Seconds(), sound.channels, levels.peakDb, levels.rmsDb);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> recipes;
    std::filesystem::path outDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The option consumes the next argument, and a repeated one replaces the earlier
        // directory. As the last argument it has no value and is taken for a recipe path.
        if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else {
            recipes.push_back(arg);
        }
    }
    if (outDir.empty() || recipes.empty()) {
        std::fprintf(stderr, "usage: skyreach_synth --out DIR RECIPE.json...\n");
        return 2;
    }
    std::error_code code;
    // A directory that already exists is not an error, so repeated builds pass.
    std::filesystem::create_directories(outDir, code);
    if (code) {
        std::fprintf(stderr, "skyreach_synth: error: cannot create %s: %s\n",
                     outDir.string().c_str(), code.message().c_str());
        return 1;
    }
    bool ok = true;
    for (const std::string& recipe : recipes) {
        // Build stands left of the &&, so the remaining recipes are still built after a failure
        // and one run reports the problems of all.
        ok = Build(recipe, outDir) && ok;
    }
    // Status 1 means a recipe or the output directory failed; 2 is kept for wrong usage.
    return ok ? 0 : 1;
}
