/*
 * Resolves the per-user folders, replaces files in one step, classifies network reachability and
 * hands web addresses to the system. State lives in namespace-level variables and function-local
 * statics with no locking, so calls must stay on one thread. An override set by a caller is looked
 * at first, and an empty value switches back to the system's answer. The folder lookups lean on
 * each other: pictures fall back to the data folder, and data falls back to the cache folder. File
 * writes run through a chain of small helpers that report failure through errno, which FailWrite
 * turns into one log line.
 */
#include "platform/device/Device.h"

#include "BuildConfig.h"
#include "platform/log/Log.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif
#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string gDataOverride;
std::string gCacheOverride;
std::string gPicturesOverride;
bool gPhone = false;
std::string gVersionOverride;
std::string gDataFolder; // resolved once; the system folder does not move during a run
std::string gCacheFolder;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// An empty path becomes "/", the root folder, so the setters test for empty before they call this.
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// Creates the folder if needed; logs and returns false when it cannot be made.
bool MakeFolder(const std::string& path) {
    std::error_code error;
    // The return value is false for a folder that already exists, so the error code is what tells
    // failure apart.
    fs::create_directories(path, error);
    if (error) {
        Log::Error("device: could not create the folder " + Quoted(path) + ": " + error.message());
        return false;
    }
    return true;
}

// Picks the first usable base and only builds the name; CacheFolder creates the folder. Relative
// values in the environment are ignored, since the result would then depend on the working
// directory. With HOME=/home/u and no XDG_CACHE_HOME the result is "/home/u/.cache/" followed by
// the organisation, the application and a slash.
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
    // The temp folder is shared between users, so the user id in the name keeps their caches
    // apart.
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
    // The text is copied before SDL_free releases SDL's buffer.
    std::string folder = WithSlash(pref);
    SDL_free(pref);
    return folder;
}

// write may take fewer bytes than offered, so the loop drops what was taken and offers the rest:
// of 10 bytes with 4 written, the next round sends 6. Empty input succeeds without a call. On
// failure errno holds the reason for FailWrite.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal interrupted the call before any byte was written, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                // A result of zero sets no errno, and without this the log would show a stale
                // reason.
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
        // For "a.txt" in process 812 the first name is "a.txt.tmp-812-1". Being in the target's
        // folder keeps it on the same file system, which rename needs.
        temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; a missing folder or a lack of permission
        // would fail the same way with the next name.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The rename is only durable once the folder's own entry list reaches the storage.
void SyncFolder(const std::string& path) {
    // A bare file name has no parent part, and its folder is then the working directory. Failures
    // here are not reported, because the new file is already in place.
    const std::string folder = fs::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Cleans up after a failed step and returns false, so callers can return its result directly. Pass
// -1 when no descriptor is open, and an empty temporary when no file was created.
bool FailWrite(const std::string& path, const char* step, int fd, const std::string& temporary) {
    // Saved first, because close and unlink can overwrite errno.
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

// The view points into gVersionOverride while an override is set, so the next SetAppVersion can
// invalidate it. Copy the text to keep it longer.
std::string_view Device::AppVersion() {
    return gVersionOverride.empty() ? std::string_view(build::kVersion) : gVersionOverride;
}

void Device::SetAppVersion(std::string_view version) {
    gVersionOverride = std::string(version);
}

std::string Device::DataFolder() {
    if (!gDataOverride.empty()) {
        return gDataOverride;
    }
    // The answer is kept after the first lookup, including the cache folder when that stood in for
    // a missing preference folder.
    if (gDataFolder.empty()) {
        gDataFolder = SystemDataFolder();
    }
    return gDataFolder;
}

namespace {

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a quoted path that starts with
// "$HOME/" or "/"; empty when the file does not set it so.
std::string PicturesFromUserDirs(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    std::string found;
    // The line limit bounds the work on an unexpectedly large file. Reading goes on after a match,
    // so the last valid setting wins, as it would if a shell read the file.
    for (int lines = 0; lines < 1000 && std::getline(in, line); ++lines) {
        static constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
        // The key ends with the opening quote, so the size test makes sure the closing quote is a
        // different character. Without it a line that is just the key would give a negative length
        // below.
        if (line.rfind(kKey, 0) != 0 || line.size() < kKey.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        if (value.rfind("$HOME/", 0) == 0) {
            // Dropping the 5 characters of "$HOME" keeps the slash: with home "/home/u",
            // "$HOME/Pictures" becomes "/home/u/Pictures".
            value = home + value.substr(5);
        } else if (value == "$HOME") {
            value = home;
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        found = value;
    }
    return found;
}

// Nothing is cached here, so a changed user-dirs.dirs or a folder removed during the run shows in
// the next call.
std::string SystemPicturesFolder() {
    const char* homeVar = std::getenv("HOME");
    // A relative HOME counts as unset, which also rules out the .config fallback below.
    const std::string home = homeVar != nullptr && homeVar[0] == '/' ? homeVar : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string configFolder =
        config != nullptr && config[0] == '/' ? config : (home.empty() ? "" : home + "/.config");
    std::string pictures;
    if (!configFolder.empty()) {
        pictures = PicturesFromUserDirs(configFolder + "/user-dirs.dirs", home);
    }
    std::error_code error;
    // A pictures folder set to the home folder itself means the user has none.
    if (pictures.empty() || !fs::is_directory(pictures, error) ||
        fs::equivalent(pictures, home.empty() ? "/" : home, error)) {
        return Device::DataFolder();
    }
    return WithSlash(pictures);
}

} // namespace

std::string Device::PicturesFolder() {
    return gPicturesOverride.empty() ? SystemPicturesFolder() : gPicturesOverride;
}

void Device::SetPicturesFolder(std::string_view path) {
    // The override stays in force even if MakeFolder cannot create the folder; the log line is
    // then the sign of it.
    gPicturesOverride = path.empty() ? std::string() : WithSlash(std::string(path));
    if (!gPicturesOverride.empty()) {
        MakeFolder(gPicturesOverride);
    }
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
        // Stored before the folder is made, so a failed creation is logged once and not tried
        // again on later calls.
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
    // The data must reach storage before the rename does; otherwise a power cut could leave the
    // new name on an empty or partial file.
    if (::fsync(fd) != 0) {
        return FailWrite(path, "sync", fd, temporary);
    }
    if (::close(fd) != 0) {
        // The descriptor is not passed on, since it must not be closed a second time after close
        // has reported an error.
        return FailWrite(path, "close", -1, temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return FailWrite(path, "rename", -1, temporary);
    }
    SyncFolder(path);
    return true;
}

} // namespace platform

namespace platform {
namespace {

// A function-local static is built on the first call, so it can be used whatever the
// initialisation order of other files.
std::optional<NetworkReachability>& ReachabilityOverride() {
    static std::optional<NetworkReachability> value;
    return value;
}

std::function<bool(const std::string&)>& UrlOpener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// Matches by prefix because the system appends a number or more: "wwan0" is a carrier, "wlan0" is
// not. substr clamps to the name's length, so short names just fail to match.
bool IsCarrierInterface(std::string_view name) {
    for (std::string_view prefix : {"wwan", "rmnet", "ppp", "wwp", "ccmni", "pdp"}) {
        if (name.substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c =
            text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// One usable interface of a kind is enough, and a local network wins over a carrier: "wwan0" and
// "eth0" both up with addresses give the local network. An empty list means not reachable.
NetworkReachability ClassifyReachability(const std::vector<NetInterface>& interfaces) {
    bool local = false;
    bool carrier = false;
    for (const NetInterface& i : interfaces) {
        if (!i.up || i.loopback || !i.hasAddress) {
            continue;
        }
        (IsCarrierInterface(i.name) ? carrier : local) = true;
    }
    if (local) {
        return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork
                   : NetworkReachability::NotReachable;
}

NetworkReachability Device::InternetReachability() {
    if (ReachabilityOverride()) {
        return *ReachabilityOverride();
    }
#if defined(__EMSCRIPTEN__)
    // A page sees no network interfaces; the browser says whether it is online.
    return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0
               ? NetworkReachability::ReachableViaLocalAreaNetwork
               : NetworkReachability::NotReachable;
#endif
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return NetworkReachability::NotReachable;
    }
    std::vector<NetInterface> interfaces;
    // The list has an entry per address, so one interface can appear several times; duplicates
    // don't change the classification.
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        NetInterface i;
        i.name = a->ifa_name != nullptr ? a->ifa_name : "";
        i.up = (a->ifa_flags & IFF_UP) != 0 && (a->ifa_flags & IFF_RUNNING) != 0;
        i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        // ifa_addr can be null for an interface without an address, so it is tested before the
        // family is read.
        i.hasAddress = a->ifa_addr != nullptr &&
                       (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
        interfaces.push_back(std::move(i));
    }
    // The names were copied into std::string above, so nothing points into the list any more.
    freeifaddrs(list);
    return ClassifyReachability(interfaces);
}

void Device::SetReachabilityOverride(std::optional<NetworkReachability> value) {
    ReachabilityOverride() = value;
}

namespace {

// Starts as the build's address and is returned by reference, so SetStorePages changes what
// earlier callers of StorePage see through theirs.
std::string& StorePageSetting() {
    static std::string page = build::kStorePageUrl;
    return page;
}

std::string& DeveloperPageSetting() {
    static std::string page = build::kDeveloperPageUrl;
    return page;
}

// The text after the scheme of an address the device opens, or nullopt for another scheme.
std::optional<std::string_view> AfterScheme(std::string_view url) {
    static constexpr std::string_view kWeb[] = {"https://", "http://"};
    static constexpr std::string_view kPhoneStores[] = {"market://", "itms-apps://"};
    for (const std::string_view scheme : kWeb) {
        if (StartsWithNoCase(url, scheme)) {
            return url.substr(scheme.size());
        }
    }
    for (const std::string_view scheme : kPhoneStores) {
        if (gPhone && StartsWithNoCase(url, scheme)) {
            return url.substr(scheme.size());
        }
    }
    return std::nullopt;
}

} // namespace

const std::string& Device::StorePage() {
    return StorePageSetting();
}

const std::string& Device::DeveloperPage() {
    return DeveloperPageSetting();
}

void Device::SetStorePages(std::string storePage, std::string developerPage) {
    StorePageSetting() = std::move(storePage);
    DeveloperPageSetting() = std::move(developerPage);
}

void Device::SetPhone(bool phone) {
    gPhone = phone;
}

bool Device::IsOpenableUrl(std::string_view url) {
    const std::optional<std::string_view> after = AfterScheme(url);
    if (!after) {
        return false;
    }
    const std::string_view rest = *after;
    if (rest.empty() || rest.front() == '/') {
        return false; // no host
    }
    for (char c : url) {
        // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and count
        // as a control character.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

bool Device::OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("device: refused to open \"" + std::string(url) + "\": only http and https" +
                     (gPhone ? ", market and itms-apps" : "") + " addresses are opened");
        return false;
    }
    // A string_view need not end in a zero byte, which SDL_OpenURL requires.
    const std::string address(url);
    if (UrlOpener()) {
        // A replaced opener decides the result itself, and SDL is not called.
        return UrlOpener()(address);
    }
    if (SDL_OpenURL(address.c_str()) != 0) {
        Log::Warning("device: could not open " + address + ": " + SDL_GetError());
        return false;
    }
    return true;
}

void Device::SetUrlOpener(std::function<bool(const std::string&)> opener) {
    UrlOpener() = std::move(opener);
}

bool Device::HasUrlOpener() {
    if (UrlOpener()) {
        return true;
    }
#if defined(__EMSCRIPTEN__)
    return true; // the browser opens it in a new tab (SDL_OpenURL)
#endif
    const char* path = std::getenv("PATH");
    // Walks PATH one entry at a time: "/usr/bin::/bin" gives "/usr/bin", an empty entry that is
    // skipped, then "/bin". An unset PATH ends the loop at once.
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // The last entry has no colon after it; clearing the view there ends the loop.
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty()) {
            continue;
        }
        const std::string candidate = std::string(folder) + "/xdg-open";
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace platform
