#pragma once
// The headless run of the real Game scene the game benchmarks measure: in-memory settings,
// a fixed seed and a 1280 x 720 screen, so figures compare between runs.

#include "app/Options.h"

namespace bench {

inline RuntimeOptions HeadlessGameOptions() {
    RuntimeOptions options;
    options.headless = true;
    options.quiet = true;
    options.settings = ":memory:";
    options.scene = "Game";
    options.seedGiven = true;
    options.seed = 7;
    options.screenWidth = 1280;
    options.screenHeight = 720;
    return options;
}

} // namespace bench
