#pragma once
// Runs a driver script (a file, or "-" for standard input) against a started runtime, with the
// input commands when the runtime uses the scripted input. Returns the exit status: 0 when
// every line succeeded, 1 when some failed, 2 when the script cannot be read.

#include "app/Runtime.h"

#include <string>

int RunScript(Runtime& runtime, const std::string& script);
