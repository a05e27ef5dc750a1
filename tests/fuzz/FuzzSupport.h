#pragma once
// What the fuzz programs share: a silent debug log (a fuzzer runs millions of inputs, most of
// them refused with a log line), a private scratch folder, and a way to stop when the set-up
// itself is broken.

#include <string>

namespace fuzz_support {

// Keeps the debug log off standard error and out of any file.
void QuietLog();
// A folder of this process's own (ending in "/"), made on first use in /dev/shm when there
// is one, else under $TMPDIR or /tmp, and removed with everything in it when the process exits.
const std::string& ScratchFolder();
// The set-up failed (not the input): says why and aborts, which the fuzzer reports.
[[noreturn]] void Abort(const std::string& why);

} // namespace fuzz_support
