// The game's entry point: the command line picks the headless runtime (with or without a
// script) or the desktop game.

#include "BuildConfig.h"
#include "app/DesktopApp.h"
#include "app/Options.h"
#include "app/Runtime.h"
#include "app/ScriptDriver.h"
#include "app/ScriptRun.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

std::atomic<bool> gStop{false};

void OnSignal(int) {
    gStop = true;
}

// Without a script the headless game runs in real time until it is told to stop.
int RunFree(Runtime& runtime) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(Runtime::kHeadlessFrame));
    std::string error;
    while (!gStop && !runtime.World().QuitRequested()) {
        runtime.Frame(Runtime::kHeadlessFrame);
        if (runtime.Failed(error)) {
            std::cerr << "skyreach: " << error << "\n";
            return 1;
        }
        next += frame;
        std::this_thread::sleep_until(next);
    }
    runtime.Quit();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    RuntimeOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::cerr << "skyreach: " << error << "\nTry 'skyreach --help' for more information.\n";
        return 2;
    }
    if (options.help) {
        std::cout << UsageText();
        return 0;
    }
    if (options.version) {
        std::cout << "skyreach " << platform::build::kVersion << "\n";
        return 0;
    }
    if (!options.headless) {
        return RunDesktop(options);
    }
    Runtime runtime(options);
    if (!runtime.Start(error)) {
        std::cerr << "skyreach: " << error << "\n";
        return runtime.AlreadyRunning() ? 0 : 1;
    }
    return options.script.empty() ? RunFree(runtime) : RunScript(runtime, options.script);
}
