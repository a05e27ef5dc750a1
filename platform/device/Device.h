#pragma once
// Device and application services: the application version, the folders the game keeps files
// in, and whole-file writes that a crash cannot leave half done. All calls come from the main
// thread. Folder paths always end with '/', so a file name can simply be appended.

#include <string>
#include <string_view>

namespace platform {

class Device {
public:
    // The version of this build, e.g. "0.1.0".
    static std::string_view AppVersion();

    // The per-user folder whose files survive between launches (settings, logs, pictures).
    // Created on first use. Without an override it is the system's preference folder for
    // this game; if that cannot be had, the cache folder is used and an error is logged.
    static std::string DataFolder();
    // Replaces the data folder for the rest of the run (tests, portable setups); the folder
    // is created if missing. An empty path goes back to the system's folder.
    static void SetDataFolder(std::string_view path);

    // A per-user folder for files the game can lose at any time (downloads, captures).
    // Created on first use: $XDG_CACHE_HOME, else ~/.cache, else the system's temp folder.
    static std::string CacheFolder();
    // Replaces the cache folder as SetDataFolder does for the data folder.
    static void SetCacheFolder(std::string_view path);

    // Replaces the file at path with bytes as one step: readers and a later launch see the
    // old content or the new, never a mix or a cut-off file, even if the process dies midway.
    // The folder must exist. On failure the old file is untouched, no temporary file is left
    // and an error line is logged.
    static bool WriteWholeFile(const std::string& path, std::string_view bytes);
};

} // namespace platform
