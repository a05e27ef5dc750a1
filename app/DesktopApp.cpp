#include "app/DesktopApp.h"

#include "app/Runtime.h"
#include "app/ScriptRun.h"
#include "platform/audio/mixer/MixerAudio.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/log/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/screen/Screen.h"
#include "platform/ui/gl/GlUiBackend.h"

#include <SDL.h>

#include <algorithm>
#include <iostream>
#include <string>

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

void SetContextAttributes(bool multisample) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

// Multisampled first, for smooth edges on the tunnel's long lines; plain if the driver
// refuses it.
bool OpenWindow(const RuntimeOptions& o, Window& w, std::string& error) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    for (bool multisample : {true, false}) {
        SetContextAttributes(multisample);
        w.window = SDL_CreateWindow("Skyreach", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    o.windowWidth, o.windowHeight, flags);
        if (w.window == nullptr) {
            continue;
        }
        w.context = SDL_GL_CreateContext(w.window);
        if (w.context != nullptr) {
            return true;
        }
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
    }
    error = std::string("cannot open an OpenGL 3.3 window: ") + SDL_GetError();
    return false;
}

void EnableVsync() {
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
        : frequency_(static_cast<double>(SDL_GetPerformanceFrequency())), minFrame_(1.0 / maxFps),
          last_(SDL_GetPerformanceCounter()) {}

    // Waits out the rest of the frame cap, then returns the real time since the last frame.
    float Next() {
        double elapsed = Seconds(SDL_GetPerformanceCounter() - last_);
        if (elapsed < minFrame_) {
            const auto ms = static_cast<Uint32>((minFrame_ - elapsed) * 1000.0);
            if (ms > 1) {
                SDL_Delay(ms - 1);
            }
            // The last millisecond is spun away: SDL_Delay is too coarse for an even pace.
            while ((elapsed = Seconds(SDL_GetPerformanceCounter() - last_)) < minFrame_) {
            }
        }
        last_ = SDL_GetPerformanceCounter();
        return static_cast<float>(elapsed);
    }

private:
    double Seconds(Uint64 ticks) const { return static_cast<double>(ticks) / frequency_; }
    double frequency_;
    double minFrame_;
    Uint64 last_;
};

// Hands every event to the input layer and handles the window's own; false once the game
// should close.
bool PumpEvents(Runtime& runtime, SDL_Window* window, platform::SdlInput* input) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (input != nullptr) {
            input->HandleEvent(e);
        }
        switch (e.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                runtime.ApplicationFocus(false);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                runtime.ApplicationFocus(true);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            runtime.ApplicationFocus(false);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            runtime.ApplicationFocus(true);
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 && e.key.repeat == 0) {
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

// The real-time loop of the desktop game, until the window closes (or --frames runs out).
int RunLoop(Runtime& runtime, SDL_Window* window, platform::SdlInput* input,
            const RuntimeOptions& options) {
    FrameClock clock(options.maxFps);
    int frames = 0;
    while (PumpEvents(runtime, window, input)) {
        UpdateScreenFacts(window, options);
        runtime.Frame(clock.Next());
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
        SDL_GL_SwapWindow(window);
    }
    runtime.Quit();
    return 0;
}

} // namespace

int RunDesktop(const RuntimeOptions& options) {
    platform::Log::SetEchoToStderr(!options.quiet);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        std::cerr << "skyreach: cannot start SDL: " << SDL_GetError() << "\n";
        return 1;
    }
    int status = 1;
    {
        Window window;
        std::string error;
        if (!OpenWindow(options, window, error)) {
            std::cerr << "skyreach: " << error << "\n";
            SDL_Quit();
            return 1;
        }
        EnableVsync();
        UpdateScreenFacts(window.window, options);
        Runtime runtime(options);
        auto renderer = platform::GlRenderer::Create();
        if (renderer == nullptr) {
            std::cerr << "skyreach: the OpenGL renderer could not start\n";
            SDL_Quit();
            return 1;
        }
        const platform::GlRenderer& gl = *renderer;
        runtime.UseRenderer(std::move(renderer));
        auto ui = platform::GlUiBackend::Create();
        if (ui == nullptr) {
            std::cerr << "skyreach: the interface renderer could not start\n";
            SDL_Quit();
            return 1;
        }
        ui->SetTextureLookup([&gl](platform::TextureHandle t) { return gl.GlTextureName(t); });
        runtime.UseUiBackend(std::move(ui));
        // A scripted run plays its touches and keys through the scripted input; the window
        // still shows every frame.
        const bool scripted = !options.script.empty();
        platform::SdlInput* sdlInput = nullptr;
        if (!scripted) {
            auto input = std::make_unique<platform::SdlInput>();
            sdlInput = input.get();
            int pointsW = 0;
            int pointsH = 0;
            SDL_GetWindowSize(window.window, &pointsW, &pointsH);
            sdlInput->SetWindowSize(pointsW, pointsH);
            runtime.UseInput(std::move(input));
        }
        runtime.SetDraws(true);
        runtime.UseAudio(std::make_unique<platform::MixerAudio>(DefaultSoundsFolder()));
        if (!runtime.Start(error)) {
            std::cerr << "skyreach: " << error << "\n";
            SDL_Quit();
            return 1;
        }
        if (scripted) {
            runtime.SetAfterFrame([&] {
                SDL_GL_SwapWindow(window.window);
                PumpEvents(runtime, window.window, nullptr);
                UpdateScreenFacts(window.window, options);
            });
            status = RunScript(runtime, options.script);
            runtime.Quit();
            runtime.SetAfterFrame({});
        } else {
            status = RunLoop(runtime, window.window, sdlInput, options);
        }
    }
    SDL_Quit();
    return status;
}
