/*
 * Loads the GL library, Mesa's GLX library and Mesa's software driver on a worker thread, and
 * later tells whether the window really uses that driver. Start asks GlLibrariesAhead what to load
 * and hands the list to the thread, which runs Load and stores the driver's path and the time
 * taken. Those two fields have no lock: Finish joins the thread, and only after that may they be
 * read. CheckDriverUsed then compares the stored path with the process's own memory map. Outside
 * Linux, Start does nothing and the path stays empty.
 */
#include "app/GlDriverAhead.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#if defined(__linux__)
#include <climits>
#include <dlfcn.h>
#include <sys/stat.h>
#define SKYREACH_GL_DRIVER_AHEAD 1
#else
#define SKYREACH_GL_DRIVER_AHEAD 0
#endif

namespace {

// The flags of the loaders that load each file for the window: SDL opens the GL library
// with RTLD_NOW | RTLD_LOCAL, libglvnd its vendor's library with RTLD_LAZY, Mesa its driver
// with RTLD_NOW | RTLD_GLOBAL. The same flags give the window's loads nothing left to do.
#if SKYREACH_GL_DRIVER_AHEAD
constexpr int kSdlFlags = RTLD_NOW | RTLD_LOCAL;
constexpr int kVendorFlags = RTLD_LAZY;
constexpr int kDriverFlags = RTLD_NOW | RTLD_GLOBAL;
#else
// Zero flags stand in where dlfcn.h is not included, so that GlLibrariesAhead still builds and
// names the same files on every platform.
constexpr int kSdlFlags = 0;
constexpr int kVendorFlags = 0;
constexpr int kDriverFlags = 0;
#endif

constexpr const char* kGlLibrary = "libGL.so.1";
// Load also compares names with this one to pick out the handle whose folder leads to the driver.
constexpr const char* kMesaGlx = "libGLX_mesa.so.0";
// Mesa's software driver: the one an X server without direct rendering (Xvfb, a remote
// display) gets, and, where Mesa builds its drivers as one file under many names, the very
// file of every other.
constexpr const char* kSoftwareDriver = "swrast_dri.so";

// A variable set to the empty string counts as not set.
bool IsSet(const EnvironmentLookup& environment, const char* name) {
    const char* value = environment(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace

std::vector<GlLibraryLoad> GlLibrariesAhead(std::string_view videoDriver,
                                            const EnvironmentLookup& environment,
                                            bool otherVendorDriver) {
    const char* forceEgl = environment("SDL_VIDEO_X11_FORCE_EGL");
    // "0" and the empty string leave EGL unforced; any other value, such as "1", forces it.
    const bool egl = forceEgl != nullptr && forceEgl[0] != '\0' && std::strcmp(forceEgl, "0") != 0;
    if (videoDriver != "x11" || egl || IsSet(environment, "SDL_VIDEO_GL_DRIVER")) {
        return {};
    }
    const char* vendor = environment("__GLX_VENDOR_LIBRARY_NAME");
    if (vendor != nullptr && vendor[0] != '\0' && std::strcmp(vendor, "mesa") != 0) {
        return {};
    }
    // The guess from the kernel driver counts only while the variable is absent: with "mesa" named
    // outright, the loads go ahead even beside another vendor's driver.
    if (otherVendorDriver && vendor == nullptr) {
        return {};
    }
    return {{kGlLibrary, kSdlFlags}, {kMesaGlx, kVendorFlags}};
}

std::vector<std::string> DriverFolders(const EnvironmentLookup& environment,
                                       std::string_view glxFolder) {
    std::vector<std::string> folders;
    if (const char* path = environment("LIBGL_DRIVERS_PATH"); path != nullptr && path[0] != 0) {
        std::stringstream entries(path);
        // Empty entries are dropped, so "/a::/b" gives /a and /b. Once the variable has any text
        // the folder beside the GLX library is not added, even if no entry is left.
        for (std::string entry; std::getline(entries, entry, ':');) {
            if (!entry.empty()) {
                folders.push_back(entry);
            }
        }
        return folders;
    }
    if (!glxFolder.empty()) {
        folders.push_back(std::string(glxFolder) + "/dri");
    }
    return folders;
}

std::vector<std::string> DriversOtherThan(std::string_view maps, const std::string& driver) {
    std::vector<std::string> others;
#if SKYREACH_GL_DRIVER_AHEAD
    struct stat ahead {};
    // If the driver itself cannot be examined, nothing can match it and every mapped DRI driver is
    // reported.
    const bool known = stat(driver.c_str(), &ahead) == 0;
    std::istringstream lines{std::string(maps)};
    for (std::string line; std::getline(lines, line);) {
        // address perms offset device inode path (a path may hold spaces)
        std::istringstream fields(line);
        std::string address, perms, offset, device, inode, path;
        // Anonymous mappings have no path after the inode, so reading one fails and the line is
        // passed over.
        if (!(fields >> address >> perms >> offset >> device >> inode >> std::ws) ||
            !std::getline(fields, path)) {
            continue;
        }
        constexpr std::string_view kSuffix = "_dri.so";
        // The length test comes first because the subtraction in the next condition would wrap
        // round on a shorter path. The search drops repeats: a library is mapped in several
        // segments, each with a line of its own.
        if (path.size() <= kSuffix.size() ||
            std::string_view(path).substr(path.size() - kSuffix.size()) != kSuffix ||
            std::find(others.begin(), others.end(), path) != others.end()) {
            continue;
        }
        struct stat info {};
        // Device and inode together identify a file, and stat follows links, so two names of one
        // driver file compare equal here.
        const bool same = known && stat(path.c_str(), &info) == 0 && info.st_dev == ahead.st_dev &&
                          info.st_ino == ahead.st_ino;
        if (!same) {
            others.push_back(path);
        }
    }
#else
    (void)maps;
    (void)driver;
#endif
    return others;
}

bool OtherGlVendorDriverLoaded() {
#if SKYREACH_GL_DRIVER_AHEAD
    struct stat info {};
    return stat("/proc/driver/nvidia/version", &info) == 0;
#else
    return false;
#endif
}

void GlDriverAhead::Start(std::string_view videoDriver) {
#if SKYREACH_GL_DRIVER_AHEAD
    std::vector<GlLibraryLoad> libraries = GlLibrariesAhead(
        videoDriver, [](const char* name) { return std::getenv(name); },
        OtherGlVendorDriverLoaded());
    // A joinable thread means a load was started and not yet finished; assigning over it would end
    // the program.
    if (libraries.empty() || thread_.joinable()) {
        return;
    }
    try {
        // The list moves into the thread because Start returns while it is still being read. The
        // thread also writes through this, which is why the destructor waits for it and the class
        // cannot be copied.
        thread_ = std::thread([this, l = std::move(libraries)] {
            const auto begin = std::chrono::steady_clock::now();
            driver_ = Load(l);
            ms_ =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
        });
    } catch (const std::system_error&) {
        // No thread: the window loads it all itself, as it always could.
    }
#else
    (void)videoDriver;
#endif
}

void GlDriverAhead::Finish() {
    // Joining a thread that never started or was already joined would throw, hence the test.
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string GlDriverAhead::Load(const std::vector<GlLibraryLoad>& libraries) {
#if SKYREACH_GL_DRIVER_AHEAD
    void* glx = nullptr;
    for (const GlLibraryLoad& library : libraries) {
        void* handle = dlopen(library.file.c_str(), library.flags);
        if (handle == nullptr) {
            return ""; // the window meets the same failure and says so
        }
        if (library.file == kMesaGlx) {
            glx = handle;
        }
    }
    // The loader reports the folder it really found the GLX library in, and DriverFolders looks
    // for dri/ beside it.
    char origin[PATH_MAX] = {};
    if (glx == nullptr || dlinfo(glx, RTLD_DI_ORIGIN, origin) != 0) {
        return "";
    }
    for (const std::string& folder :
         DriverFolders([](const char* name) { return std::getenv(name); }, origin)) {
        const std::string file = folder + "/" + kSoftwareDriver;
        // The first folder whose driver loads ends the search; a failure only moves on to the
        // next. The handle is dropped without dlclose, so the driver stays mapped for the window.
        if (dlopen(file.c_str(), kDriverFlags) != nullptr) {
            return file;
        }
    }
#else
    (void)libraries;
#endif
    return "";
}

std::string GlDriverAhead::CheckDriverUsed(std::string_view context) const {
    if (driver_.empty()) {
        return "";
    }
    const std::string ahead = "display: the GL driver loaded ahead of the window (" + driver_ + ")";
    if (context.find("Mesa") == std::string_view::npos) {
        return ahead + " went unused: the context is not Mesa's";
    }
    // The driver loaded ahead appears in this map whether or not it is used, so the sign of
    // trouble is a second DRI driver file beside it.
    std::ifstream file("/proc/self/maps");
    const std::string maps{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string others;
    for (const std::string& path : DriversOtherThan(maps, driver_)) {
        others += (others.empty() ? "" : ", ") + path;
    }
    return others.empty() ? "" : ahead + " is not the one it uses (" + others + ")";
}
