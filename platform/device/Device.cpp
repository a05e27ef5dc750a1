#include "platform/device/Device.h"

#include "BuildConfig.h"
#include "platform/log/Log.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string gDataOverride;
std::string gCacheOverride;
std::string gDataFolder; // resolved once; the system folder does not move during a run
std::string gCacheFolder;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// Creates the folder if needed; logs and returns false when it cannot be made.
bool MakeFolder(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        Log::Error("device: could not create the folder " + Quoted(path) + ": " + error.message());
        return false;
    }
    return true;
}

std::string SystemCacheFolder() {
    const std::string tail = std::string(build::kDataOrg) + "/" + build::kDataApp;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return WithSlash(std::string(xdg) + "/" + tail);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return WithSlash(std::string(home) + "/.cache/" + tail);
    }
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    const std::string base = error ? std::string("/tmp") : temp.string();
    return WithSlash(base + "/" + build::kDataApp + "-cache-" + std::to_string(getuid()));
}

// SDL's preference folder (it creates it); may be called before SDL_Init.
std::string SystemDataFolder() {
    char* pref = SDL_GetPrefPath(build::kDataOrg, build::kDataApp);
    if (pref == nullptr) {
        Log::Error(std::string("device: no user data folder (") + SDL_GetError() +
                   "); keeping data in the cache folder");
        return Device::CacheFolder();
    }
    std::string folder = WithSlash(pref);
    SDL_free(pref);
    return folder;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A temporary name beside the target, unique within this process and created exclusively,
// so two writers never share one. Returns the descriptor, or -1.
int CreateTemporary(const std::string& path, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The rename is only durable once the folder's own entry list reaches the storage.
void SyncFolder(const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool FailWrite(const std::string& path, const char* step, int fd, const std::string& temporary) {
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
    }
    Log::Error("device: could not write " + Quoted(path) + " (" + step + ": " +
               std::strerror(error) + ")");
    return false;
}

} // namespace

std::string_view Device::AppVersion() {
    return build::kVersion;
}

std::string Device::DataFolder() {
    if (!gDataOverride.empty()) {
        return gDataOverride;
    }
    if (gDataFolder.empty()) {
        gDataFolder = SystemDataFolder();
    }
    return gDataFolder;
}

void Device::SetDataFolder(std::string_view path) {
    gDataOverride = path.empty() ? std::string() : WithSlash(std::string(path));
    if (!gDataOverride.empty()) {
        MakeFolder(gDataOverride);
    }
}

std::string Device::CacheFolder() {
    if (!gCacheOverride.empty()) {
        return gCacheOverride;
    }
    if (gCacheFolder.empty()) {
        gCacheFolder = SystemCacheFolder();
        MakeFolder(gCacheFolder);
    }
    return gCacheFolder;
}

void Device::SetCacheFolder(std::string_view path) {
    gCacheOverride = path.empty() ? std::string() : WithSlash(std::string(path));
    if (!gCacheOverride.empty()) {
        MakeFolder(gCacheOverride);
    }
}

// Write a sibling temporary file, flush it to storage, then rename it over the target: a
// rename within one folder is atomic, so the target is always one whole version.
bool Device::WriteWholeFile(const std::string& path, std::string_view bytes) {
    std::string temporary;
    const int fd = CreateTemporary(path, temporary);
    if (fd < 0) {
        return FailWrite(path, "create", -1, "");
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        ::fchmod(fd, existing.st_mode & 07777); // keep the permissions the file had
    }
    if (!WriteAll(fd, bytes)) {
        return FailWrite(path, "write", fd, temporary);
    }
    if (::fsync(fd) != 0) {
        return FailWrite(path, "sync", fd, temporary);
    }
    if (::close(fd) != 0) {
        return FailWrite(path, "close", -1, temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return FailWrite(path, "rename", -1, temporary);
    }
    SyncFolder(path);
    return true;
}

} // namespace platform
