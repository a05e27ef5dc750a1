#pragma once
// The desktop window's OpenGL libraries, loaded on a thread of their own while the main
// thread opens the window. Opening an X11 window with a GL context loads the GL library SDL
// opens, the GLX library of the vendor (Mesa's) and Mesa's DRI driver with the compiler it
// links: the driver alone is about a third of the window's opening, nearly all of it the
// dynamic loader binding its symbols, which needs neither the window nor the X server. The
// loader does one load at a time, so this only pays while the main thread is doing something
// else: it starts once SDL has loaded its own libraries, and the main thread's X requests
// and the preparation run beside it. When the window's context then loads the same files the
// loader finds them loaded.
//
// It loads the same files by the same names and with the same flags as the loaders that load
// them for the window, and only where those are the loaders the window uses (an X11 window,
// the GL library and GLX vendor of the defaults). A library that is missing or fails to load
// changes nothing: the window's own load then fails or succeeds as before. Nothing is ever
// unloaded: the window keeps using what was loaded.

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct GlLibraryLoad {
    std::string file; // a name for the loader's search, or a path
    int flags = 0;    // dlopen's
    bool operator==(const GlLibraryLoad&) const = default;
};

// Looks up a variable of the environment: nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The GL library and the GLX vendor library an X11 window's context loads, in the order it
// loads them; empty when the window loads another way: a video driver other than "x11"
// (Wayland and KMS go through EGL), an X11 window made to go through EGL
// (SDL_VIDEO_X11_FORCE_EGL), a GL library the player named (SDL_VIDEO_GL_DRIVER), or a GLX
// vendor other than Mesa chosen (__GLX_VENDOR_LIBRARY_NAME) or likely (`otherVendorDriver`:
// a kernel driver whose X server hands GLX to its own vendor library is loaded).
std::vector<GlLibraryLoad> GlLibrariesAhead(std::string_view videoDriver,
                                            const EnvironmentLookup& environment,
                                            bool otherVendorDriver = false);

// Whether a kernel driver is loaded whose GL does not go through Mesa (NVIDIA's own).
bool OtherGlVendorDriverLoaded();

// The folders Mesa's loader looks in for its DRI driver, in order: LIBGL_DRIVERS_PATH's
// entries when it is set, else dri/ beside Mesa's GLX library (`glxFolder`).
std::vector<std::string> DriverFolders(const EnvironmentLookup& environment,
                                       std::string_view glxFolder);

// The DRI drivers mapped in a process (the text of its /proc/self/maps) that are another file
// than `driver`, each named once. A file is told by what it is, not by its name: Mesa often
// gives one driver file many names.
std::vector<std::string> DriversOtherThan(std::string_view maps, const std::string& driver);

class GlDriverAhead {
public:
    GlDriverAhead() = default;
    ~GlDriverAhead() { Finish(); }
    GlDriverAhead(const GlDriverAhead&) = delete;
    GlDriverAhead& operator=(const GlDriverAhead&) = delete;

    // Starts loading what GlLibrariesAhead names, then the software driver of the first of
    // DriverFolders that holds it. Call it after SDL's video has started (the video driver
    // is known and SDL's own libraries are loaded), and only once the environment is no
    // longer changed: the libraries read it as they load. Does nothing where no thread can
    // be started.
    void Start(std::string_view videoDriver);
    // Waits for the loading to end. Safe to call more than once.
    void Finish();
    // Once Finish has returned: how long the loading took (0 when it did not run), and the
    // driver file it loaded ("" when none).
    double Milliseconds() const { return ms_; }
    const std::string& DriverFile() const { return driver_; }
    // Once the window's context is current (`context` as gl::DescribeCurrentContext names
    // it): a line for the log when the window does not use the driver loaded ahead (another
    // driver file, or a context that is not Mesa's), else "".
    std::string CheckDriverUsed(std::string_view context) const;

private:
    // The driver loaded, or "".
    static std::string Load(const std::vector<GlLibraryLoad>& libraries);

    std::thread thread_;
    double ms_ = 0.0;
    std::string driver_;
};
