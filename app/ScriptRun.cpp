/*
 * Feeds a script to a new driver that prints to standard output, sends its own errors to standard
 * error, and folds the outcome into an exit status.
 */
#include "app/ScriptRun.h"

#include "app/InputCommands.h"
#include "app/ScriptDriver.h"

#include <fstream>
#include <iostream>

int RunScript(Runtime& runtime, const std::string& script) {
    ScriptDriver driver(runtime, std::cout);
    if (runtime.Scripted() != nullptr) {
        AddInputCommands(driver, *runtime.Scripted());
    }
    int failures = 0;
    if (script == "-") {
        failures = driver.Run(std::cin);
    } else {
        std::ifstream in(script);
        if (!in) {
            std::cerr << "skyreach: cannot read script \"" << script << "\"\n";
            return 2;
        }
        failures = driver.Run(in);
    }
    std::string error;
    // A failed runtime gives 1 even when no script line failed.
    if (runtime.Failed(error)) {
        std::cerr << "skyreach: " << error << "\n";
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
