#pragma once
// The command line of the game.

#include "BuildConfig.h"
#include "platform/screen/Screen.h"

#include <cstdint>
#include <string>

struct RuntimeOptions {
    bool headless = false;
    bool help = false;
    bool version = false;
    std::string script; // with --headless: FILE, or "-" for standard input
    bool seedGiven = false;
    uint64_t seed = 0;
    std::string settings;   // empty: the data folder's store; ":memory:" keeps nothing
    std::string dataFolder; // empty: the system's folder for this game
    std::string assets;     // empty: the build's assets folder
    int screenWidth = 1024;
    int screenHeight = 768;
    float dpi = 96.0f;
    std::string deviceModel;
    bool quiet = false;       // no debug log on standard error
    bool noAnalytics = false; // the analytics service's dependency check fails: nothing is sent
    bool offline = false;    // game-services sign-in fails
    bool noShareApp = false; // the share sheet's target app is absent
    bool autoplay = false;    // the ship's autopilot flies it round the obstacles
    // The desktop window.
    bool fullscreen = false;
    int windowWidth = 1280;
    int windowHeight = 720;
    int maxFps = 60;         // the frame cap, also when the display ignores vsync
    bool showFps = false;    // the frame-rate label in a corner
    int quitAfterFrames = 0; // 0: run until closed
    std::string screenshot;  // a PNG of the last frame, written when quitting
    // Smooth edges: samples per pixel, 0, 2, 4 or 8; -1 leaves it to the stored setting,
    // else to the device (none on a software rasteriser, 4 on hardware).
    int msaa = -1;
    bool realtime = false; // a scripted windowed run keeps the frame cap
    bool vsync = true;     // wait for the display's refresh when presenting
    platform::SafeInsets safeArea; // --safe-area: insets controls keep clear of, in pixels
    // As the phone build: ES context, touch only, no Quit, Escape is back. Always so in it.
    bool phone = platform::build::kPhone;
    bool gles = platform::build::kPhone;    // an OpenGL ES 3.0 context, as on a phone, instead of GL 3.3 core
    std::string frameLog;  // per presented frame: ms since the one before, the ship's z
    bool dpiGiven = false;
    std::string scene; // the first scene; empty: the start scene
    // The remote documents' addresses for this run; unset: the build's.
    bool promoUrlGiven = false;
    std::string promoUrl;
    bool versionUrlGiven = false;
    std::string versionUrl;
    // The store pages for this run in place of the build's (--store-url, --developer-url).
    bool storePagesGiven = false;
    std::string storePage;
    std::string developerPage;
};

// The headless run of the real Game scene that tests and benchmarks drive: quiet, in-memory
// settings, a 1280 x 720 screen and a fixed seed, so runs and figures compare.
RuntimeOptions HeadlessGameOptions(uint64_t seed = 7);

// Fills `options`; on a bad command line returns false with a message.
bool ParseOptions(int argc, const char* const* argv, RuntimeOptions& options, std::string& error);
std::string UsageText();
