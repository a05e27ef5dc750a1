#include "app/DesktopApp.h"
#include "app/GlDriverAhead.h"
#include "platform/settings/SettingsLock.h"

#include "app/Runtime.h"
#include "app/ScriptRun.h"
#include "platform/audio/mixer/MixerAudio.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/log/Log.h"
#include "platform/net/curl/CurlHttp.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/gl/GlContextKind.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/screen/Screen.h"
#include "platform/ui/gl/GlUiBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <locale.h>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~Window() {
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }
};

// No multisampled window: smooth edges, where the device wants them, come from a
// multisampled framebuffer the renderer makes after the first frame, so opening the window
// never waits for one.
void SetWindowAttributes(platform::gl::ContextKind kind) {
    platform::gl::SetContextAttributes(kind);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

// The phone's context with --gles (or SKYREACH_GLES in the environment), else desktop GL.
platform::gl::ContextKind ContextKindFor(const RuntimeOptions& o) {
    return o.gles ? platform::gl::ContextKind::Es : platform::gl::ContextKindFromEnvironment();
}

bool OpenWindow(const RuntimeOptions& o, Window& w, std::string& error) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    const platform::gl::ContextKind kind = ContextKindFor(o);
    SetWindowAttributes(kind);
    w.window = SDL_CreateWindow("Skyreach", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                o.windowWidth, o.windowHeight, flags);
    if (w.window != nullptr) {
        w.context = SDL_GL_CreateContext(w.window);
        if (w.context != nullptr) {
            return true;
        }
    }
    error =
        std::string(kind == platform::gl::ContextKind::Es ? "cannot open an OpenGL ES 3.0 window: "
                                                          : "cannot open an OpenGL 3.3 window: ") +
        SDL_GetError();
    return false;
}

void EnableVsync(bool on) {
    if (!on) {
        SDL_GL_SetSwapInterval(0);
        platform::Log::Info("display: vsync off; the frame cap alone paces the game");
        return;
    }
    // Adaptive vsync tears a late frame instead of halving the rate; plain vsync otherwise.
    if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) {
        platform::Log::Info("display: no vsync; the frame cap alone paces the game");
    }
}

void UpdateScreenFacts(SDL_Window* window, const RuntimeOptions& o) {
    int w = 0;
    int h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    platform::Screen::SetSize(std::max(w, 1), std::max(h, 1));
    if (!o.dpiGiven) {
        float vdpi = 0.0f;
        const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
        if (SDL_GetDisplayDPI(display, nullptr, nullptr, &vdpi) == 0) {
            platform::Screen::SetDpi(vdpi);
        }
    }
}

void ToggleFullscreen(SDL_Window* window) {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

class FrameClock {
public:
    explicit FrameClock(int maxFps)
        : frequency_(static_cast<double>(SDL_GetPerformanceFrequency())),
          capTicks_(static_cast<int64_t>(frequency_ / std::max(maxFps, 1))), last_(Now()),
          due_(last_) {}

    // Waits until the next frame is due, then returns the real time since the last frame.
    // Frames are due one cap apart on a fixed schedule, not one cap after the previous wait
    // ended, so the little each wait overshoots never adds up and the pace holds at the cap;
    // a frame late by more than a whole cap (a slow frame, vsync holding the swap) starts
    // the schedule afresh from now. The first call waits for nothing and gives one frame of
    // the cap: the clock starts with the first frame, not when it was made.
    float Next() {
        if (first_) {
            first_ = false;
            last_ = Now();
            due_ = last_ + capTicks_;
            return static_cast<float>(Seconds(capTicks_));
        }
        int64_t now = Now();
        // One sleep to the due time, to the microsecond: the system wakes the game a few
        // tens of microseconds late at most, and the fixed schedule keeps that from adding
        // up, so there is no need to spin the last of the wait away on a core (SDL_Delay
        // counts whole milliseconds, which is why this clock once spun its last one).
        while (now < due_) {
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::max<int64_t>(1, static_cast<int64_t>(Seconds(due_ - now) * 1e6))));
            now = Now();
        }
        due_ = now - due_ > capTicks_ ? now + capTicks_ : due_ + capTicks_;
        const double elapsed = Seconds(now - last_);
        last_ = now;
        return static_cast<float>(elapsed);
    }

    // The real time since the last frame, without waiting.
    float NextAtOnce() {
        const int64_t now = Now();
        const double elapsed = Seconds(now - last_);
        last_ = now;
        due_ = now + capTicks_;
        first_ = false;
        return static_cast<float>(elapsed);
    }

private:
    static int64_t Now() { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }
    double Seconds(int64_t ticks) const { return static_cast<double>(ticks) / frequency_; }
    double frequency_;
    int64_t capTicks_;
    int64_t last_;
    int64_t due_;
    bool first_ = true;
};

// When each step of start-up ended, for the log line at the first presented frame. The time
// on the steady clock goes in the line too, so a tool that started the game can tell how
// long it took from its own launch.
class StartupTimes {
public:
    void Mark(const char* step) {
        const auto now = std::chrono::steady_clock::now();
        char part[64];
        std::snprintf(part, sizeof(part), "%s%s %.1f ms", text_.empty() ? "" : ", ", step,
                      std::chrono::duration<double, std::milli>(now - last_).count());
        text_ += part;
        last_ = now;
    }
    // A step that ran beside the others, on a thread of its own: it follows the steps
    // above, after a semicolon, and is not part of their sum.
    void Note(const char* step, double ms) {
        char part[96];
        std::snprintf(part, sizeof(part), "%s%s %.1f ms", beside_.empty() ? "; " : ", ", step, ms);
        beside_ += part;
    }
    std::string Line() const {
        char head[128];
        std::snprintf(head, sizeof(head),
                      "start-up: first frame presented at %.3f ms of the steady clock (",
                      std::chrono::duration<double, std::milli>(last_.time_since_epoch()).count());
        return head + text_ + beside_ + ")";
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::string text_;
    std::string beside_;
};

// The game's start-up work that needs no window (Runtime::Prepare: the log file, the store,
// the types, the templates, the first scenes' files) runs on a second thread while SDL opens
// the window and its GL context, which is most of start-up and leaves the main thread
// waiting on the X server and the driver. Only the worker touches the runtime until Finish
// has joined it; the window's side touches nothing the work does (the screen's size is first
// set from the window before the first frame, after the work). SDL's X11 code switches the
// process's locale for a moment (for its input method) and the work parses and prints
// numbers, so the worker runs in a "C" locale of its own, the one the whole game runs in.
// The worker's log lines are held and written when Finish joins it, so the log reads as if
// the steps ran one after the other; if the window cannot open, the work is dropped with its
// lines and the window's error is the one reported, as before.
class StartupWork {
public:
    // A process that cannot start a thread (a limit on threads or memory) does the work here,
    // before the window opens, as the game did before it had a second thread.
    explicit StartupWork(Runtime& runtime) {
        try {
            thread_ = std::thread([this, &runtime] { Work(runtime); });
        } catch (const std::system_error& e) {
            noThread_ = e.what();
            Work(runtime);
        }
    }
    ~StartupWork() { Drop(); }
    StartupWork(const StartupWork&) = delete;
    StartupWork& operator=(const StartupWork&) = delete;

    // Waits for the work and writes its log lines. False, with the reason, when it failed.
    bool Finish(std::string& error) {
        Drop();
        hold_.Release();
        if (!ok_) {
            error = error_;
        }
        return ok_;
    }
    // Waits for the work and forgets its log lines (the game does not start).
    void Drop() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // How long the work took on its thread.
    double Milliseconds() const { return ms_; }
    // True when it ran before SDL started, having no thread of its own.
    bool RanFirst() const { return !noThread_.empty(); }

private:
    void Work(Runtime& runtime) {
        hold_.Start();
        const locale_t plain = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (plain != static_cast<locale_t>(0)) {
            uselocale(plain);
        }
        const auto begin = std::chrono::steady_clock::now();
        ok_ = runtime.Prepare(error_);
        if (!noThread_.empty()) { // said once the log file is open
            platform::Log::Warning("start-up: no second thread (" + noThread_ +
                                   "); the preparation ran before the window opened");
        }
        if (plain != static_cast<locale_t>(0)) {
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(plain);
        }
        ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                  .count();
        hold_.Stop();
    }

    platform::LogHold hold_;
    bool ok_ = false;
    std::string error_;
    std::string noThread_;
    double ms_ = 0.0;
    std::thread thread_;
};

// Starts SDL's video and events without Xlib's compose table. SDL's X11 start opens an input
// method, and Xlib's own reads and parses the locale's whole compose table (about 5 ms of the
// 10 ms SDL takes to start; 1280 x 720 under Xvfb), which only composes typed text: the game
// reads keys, never text. A compose table the player chose (XCOMPOSEFILE set) is kept, and
// the variable is put back as it was before anything else runs, so the programs the game
// starts (the browser) see the player's environment. Call it before any thread exists:
// changing the environment is safe only then.
bool StartSdlWithoutComposeTable() {
    const bool playerChose = std::getenv("XCOMPOSEFILE") != nullptr;
    if (!playerChose) {
        setenv("XCOMPOSEFILE", "/dev/null", 0);
    }
    const bool started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!playerChose) {
        unsetenv("XCOMPOSEFILE");
    }
    return started;
}

// The desktop game's threads share one malloc arena. By default glibc gives every thread
// that allocates an arena of its own, and the preparation's and the driver threads' arenas
// held about 1.2 MiB more at the first menu frame than the one shared arena does. Start-up
// and the first frames allocate; the frames of a run do not, so the one arena's lock costs
// nothing while a run flies (start-up and CPU per frame measured the same). It is set
// before the preparation's thread starts: a thread takes its arena at its first allocation.
void ShareOneMallocArena() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

// Shows finished frames in the window. A frame at whose end the scene was replaced (the
// start scene handing over to the game) is not shown: its picture is of a scene that is
// gone, so the first picture on screen is the game's own. Once the first frame is on screen
// the start-up line goes to the log, then the sound device and the gamepads are opened
// (each can take a good part of a tenth of a second to start, and nothing needs them before:
// a sound asked for earlier starts when the device opens).
class Presenter {
public:
    Presenter(SDL_Window* window, Runtime& runtime, StartupTimes& times,
              platform::MixerAudio& audio, bool openPads, const std::string& frameLog)
        : window_(window), runtime_(runtime), times_(times), audio_(audio), openPads_(openPads) {
        if (!frameLog.empty()) {
            frameLog_.open(frameLog, std::ios::out | std::ios::trunc);
            if (!frameLog_) {
                platform::Log::Warning("display: cannot write the frame log " + frameLog);
            }
        }
    }

    // True when the frame was shown.
    bool Present() {
        if (runtime_.World().SceneReplacedAtFrameEnd()) {
            return false;
        }
        SDL_GL_SwapWindow(window_);
        if (frameLog_.is_open()) {
            LogFrame();
        }
        if (!shownOnce_) {
            shownOnce_ = true;
            times_.Mark("first frame");
            platform::Log::Info(times_.Line());
            audio_.OpenDevice();
            platform::CurlHttp::HoldOpening(false); // downloads asked for so far start now
            if (openPads_ && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
                platform::Log::Warning(std::string("input: no gamepads (") + SDL_GetError() + ")");
            }
            if (afterFirstFrame_) {
                afterFirstFrame_();
            }
        }
        return true;
    }

    // Work that can wait until the first frame is on screen, done once it is.
    void AfterFirstFrame(std::function<void()> work) { afterFirstFrame_ = std::move(work); }

private:
    // The time since the previous presented frame and where the ship was drawn in this one.
    void LogFrame() {
        const auto now = std::chrono::steady_clock::now();
        const double ms =
            lastPresent_ ? std::chrono::duration<double, std::milli>(now - *lastPresent_).count()
                         : 0.0;
        lastPresent_ = now;
        const platform::GameObject* ship = runtime_.World().Find("Player");
        frameLog_ << ms << ' ' << (ship != nullptr ? ship->transform().Position().z : 0.0f) << '\n';
    }

    SDL_Window* window_;
    Runtime& runtime_;
    StartupTimes& times_;
    platform::MixerAudio& audio_;
    bool openPads_;
    bool shownOnce_ = false;
    std::ofstream frameLog_;
    std::optional<std::chrono::steady_clock::time_point> lastPresent_;
    std::function<void()> afterFirstFrame_;
};

// Hands every event to the input layer and handles the window's own; false once the game
// should close. A scripted run (no input layer) follows its script alone: the window's focus
// coming and going on the display does not pause it (the script's "focus" command does).
bool PumpEvents(Runtime& runtime, SDL_Window* window, platform::SdlInput* input) {
    // A phone app has no window to switch to full screen.
    const bool phone = runtime.Options().phone;
    const bool followFocus = input != nullptr;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (input != nullptr) {
            input->HandleEvent(e);
        }
        switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (followFocus && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                runtime.ApplicationFocus(false);
            } else if (followFocus && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                runtime.ApplicationFocus(true);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            runtime.ApplicationBackground(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            runtime.ApplicationBackground(false);
            break;
        case SDL_APP_LOWMEMORY:
            runtime.ApplicationLowMemory();
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0 && !phone) {
                ToggleFullscreen(window);
            }
            break;
        default:
            break;
        }
    }
    return true;
}

void SaveScreenshot(Runtime& runtime, const std::string& path) {
    platform::Image image;
    if (runtime.GetRenderer().ReadPixels(image) && platform::SavePng(image, path)) {
        platform::Log::Info("screenshot written to " + path);
    }
}

bool Stopped(Runtime& runtime) {
    std::string error;
    if (!runtime.Failed(error)) {
        return false;
    }
    std::cerr << "skyreach: " << error << "\n";
    return true;
}

// The real-time loop of the desktop game, until the window closes (or --frames runs out).
int RunLoop(Runtime& runtime, SDL_Window* window, platform::SdlInput* input,
            const RuntimeOptions& options, Presenter& presenter) {
    FrameClock clock(options.maxFps);
    int frames = 0;
    bool shown = true;
    while (PumpEvents(runtime, window, input)) {
        UpdateScreenFacts(window, options);
        // A frame that was not shown is followed at once: nothing was on screen to pace.
        runtime.Frame(shown ? clock.Next() : clock.NextAtOnce());
        if (Stopped(runtime)) {
            return 1;
        }
        ++frames;
        if (runtime.World().QuitRequested()) {
            break;
        }
        if (options.quitAfterFrames > 0 && frames >= options.quitAfterFrames) {
            if (!options.screenshot.empty()) {
                SaveScreenshot(runtime, options.screenshot);
            }
            break;
        }
        shown = presenter.Present();
    }
    runtime.Quit();
    return 0;
}

} // namespace

// A second game on the same settings file ends at once, with success: the one line, and for
// a player who launched it from the desktop a dialog saying why nothing came up (a scripted
// run has nobody to answer one). It is asked before the window opens, so none comes up; the
// runtime asks again when it takes the file, for a game started in between.
static bool AlreadyRunning(const RuntimeOptions& options) {
    const std::string path = Runtime::SettingsPathFor(options);
    if (platform::SettingsLock(path).state() != platform::SettingsLock::State::HeldByOther) {
        return false;
    }
    std::cerr << "skyreach: Skyreach is already running with the settings file \"" << path
              << "\"\n";
    if (!options.script.empty()) {
        return true;
    }
    // With the video started, SDL draws the dialog itself instead of asking a helper
    // program that may not be installed.
    const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Skyreach",
                                 "Skyreach is already running.", nullptr) != 0) {
        std::cerr << "skyreach: the dialog could not be shown: " << SDL_GetError() << "\n";
    }
    if (video) {
        SDL_Quit();
    }
    return true;
}

int RunDesktop(const RuntimeOptions& options) {
    if (AlreadyRunning(options)) {
        return 0;
    }
    StartupTimes times;
    ShareOneMallocArena();
    // libcurl is opened once the first frame is on screen (Presenter), not for the documents
    // the game asks for in its first frames.
    platform::CurlHttp::HoldOpening(true);
    platform::Log::SetEchoToStderr(!options.quiet);
    int status = 1;
    {
        // SDL goes after everything of this block, however the block is left: a start-up
        // that fails once the renderers exist returns from here, and their GL objects must
        // still find their context when they go.
        struct QuitSdlLast {
            ~QuitSdlLast() { SDL_Quit(); }
        } quitSdlLast;
        Window window; // made first, so it goes last: the runtime's renderers need its context
        Runtime runtime(options);
        // SDL starts while the game still has one thread. Its X11 start reads files a
        // character at a time through stdio, which locks the file for every character once a
        // process has had a second thread: with the preparation already beside it SDL took
        // about 18 ms instead of 10 (4 ms of that for a thread that had ended), more than the
        // 7 ms the preparation takes; the preparation still hides beside the window.
        if (!StartSdlWithoutComposeTable()) {
            std::cerr << "skyreach: cannot start SDL: " << SDL_GetError() << "\n";
            return 1;
        }
        times.Mark("SDL");
        StartupWork work(runtime);
        // After the preparation's thread, so that a process allowed a single thread more
        // gives it to the preparation, which would otherwise run before the window.
        GlDriverAhead driverAhead;
        const char* videoDriver = SDL_GetCurrentVideoDriver();
        driverAhead.Start(videoDriver != nullptr ? videoDriver : "");
        // The work is waited for before SDL goes: nothing it does needs SDL, but nothing
        // of it outlives the call either.
        auto fail = [&](const std::string& message) {
            work.Drop();
            std::cerr << "skyreach: " << message << "\n";
            return 1;
        };
        const bool scripted = !options.script.empty();
        std::string error;
        if (!OpenWindow(options, window, error)) {
            return fail(error);
        }
        EnableVsync(options.vsync);
        driverAhead.Finish();
        times.Mark("window and context");
        auto renderer = platform::GlRenderer::Create();
        if (renderer == nullptr) {
            return fail("the OpenGL renderer could not start");
        }
        const platform::GlRenderer& gl = *renderer;
        auto ui = platform::GlUiBackend::Create();
        if (ui == nullptr) {
            return fail("the interface renderer could not start");
        }
        ui->SetTextureLookup([&gl](platform::TextureHandle t) { return gl.GlTextureName(t); });
        times.Mark("renderers");
        if (!work.Finish(error)) {
            const int failed = fail(error);
            // Another game took the file in the moment since the first look: the line only.
            return runtime.AlreadyRunning() ? 0 : failed;
        }
        times.Mark("waiting for the preparation");
        runtime.UseRenderer(std::move(renderer));
        runtime.UseUiBackend(std::move(ui));
        // A scripted run plays its touches and keys through the scripted input; the window
        // still shows every frame.
        platform::SdlInput* sdlInput = nullptr;
        if (!scripted) {
            auto input = std::make_unique<platform::SdlInput>();
            sdlInput = input.get();
            int pointsW = 0;
            int pointsH = 0;
            SDL_GetWindowSize(window.window, &pointsW, &pointsH);
            sdlInput->SetWindowSize(pointsW, pointsH);
            sdlInput->SetTouchOnly(options.phone);
            runtime.UseInput(std::move(input));
        }
        runtime.SetDraws(true);
        auto audio = std::make_unique<platform::MixerAudio>(DefaultSoundsFolder(), false);
        platform::MixerAudio& mixer = *audio;
        runtime.UseAudio(std::move(audio));
        if (!runtime.Start(error)) {
            return fail(error);
        }
        // Named once the log file is open, so a run's log says what it drew on.
        const std::string context = platform::gl::DescribeCurrentContext();
        platform::Log::Info("display: context " + context);
        times.Mark("game");
        // Without a thread of its own it ran before the window opened, and its time is part of
        // that step's.
        times.Note(work.RanFirst() ? "preparation before the window, within window and context"
                                   : "preparation beside the window",
                   work.Milliseconds());
        if (driverAhead.Milliseconds() > 0.0) {
            times.Note("GL driver loaded ahead", driverAhead.Milliseconds());
        }
        Presenter presenter(window.window, runtime, times, mixer, !scripted && !options.phone,
                            options.frameLog);
        presenter.AfterFirstFrame([&driverAhead, context] {
            const std::string unused = driverAhead.CheckDriverUsed(context);
            if (!unused.empty()) {
                platform::Log::Warning(unused);
            }
        });
        if (scripted) {
            // --realtime keeps the frame cap between the script's frames, as the game does.
            FrameClock clock(options.maxFps);
            runtime.SetAfterFrame([&] {
                if (presenter.Present() && options.realtime) {
                    clock.Next();
                }
                // A closed window, SIGTERM or SIGINT (SDL reports them all as a quit) ends
                // the script as it ends the free game.
                if (!PumpEvents(runtime, window.window, nullptr)) {
                    runtime.World().RequestQuit();
                }
                UpdateScreenFacts(window.window, options);
            });
            status = RunScript(runtime, options.script);
            runtime.Quit();
            runtime.SetAfterFrame({});
        } else {
            status = RunLoop(runtime, window.window, sdlInput, options, presenter);
        }
    }
    return status;
}
