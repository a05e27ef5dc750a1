/*
 * Gives a fuzz process one temporary folder, made on first request and deleted by an exit handler,
 * besides silencing the log and aborting on a failed set-up.
 */
#include "FuzzSupport.h"

#include "platform/log/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fuzz_support {

void QuietLog() {
    platform::Log::SetEchoToStderr(false);
    platform::Log::CloseFile();
}

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        // Memory-backed when the system has it: the store syncs every write to its disk.
        std::error_code ec;
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        if (std::filesystem::is_directory("/dev/shm", ec)) {
            base = "/dev/shm";
        }
        std::string pattern = base + "/skyreach-fuzz-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so it needs a writable copy that
        // ends in a null.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr) {
            Abort("cannot make a scratch folder from " + pattern);
        }
        std::string made = std::string(buffer.data()) + "/";
        // An exit handler is a plain function pointer and can capture nothing, so the path lives
        // in a static. It is constructed before the handler is registered, and therefore destroyed
        // only after the handler has run.
        static std::string toRemove;
        toRemove = made;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(toRemove, ec);
        });
        return made;
    }();
    return folder;
}

void Abort(const std::string& why) {
    std::fprintf(stderr, "fuzz set-up failed: %s\n", why.c_str());
    std::abort();
}

} // namespace fuzz_support
