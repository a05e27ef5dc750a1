// The web game's entry point: the runtime on a WebGL2 canvas, one frame per call of the
// browser's main loop. The desktop loop and this one drive the same per-frame step
// (Runtime::Frame); nothing here blocks, and the page (web/index.html) does what only the
// page can: the persistent folder, the canvas's size, full screen, the back button, and
// telling the game when it is hidden.
//
// The page calls into the game through the exported functions below (see web/skyreach.js).

#include "BuildConfig.h"
#include "app/Options.h"
#include "app/Runtime.h"
#include "app/ScriptDriver.h"
#include "platform/audio/mixer/MixerAudio.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/log/Log.h"
#include "platform/render/gl/GlContextKind.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/screen/Screen.h"
#include "platform/ui/gl/GlUiBackend.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The data folder: IndexedDB behind it, mounted and read by the page before main runs.
constexpr const char* kPersistFolder = "/persist/";
constexpr const char* kAssetsFolder = "/assets";
constexpr const char* kSoundsFolder = "/assets/sounds";

// When each step of start-up ended, on the page's clock (performance.now(), whose zero is
// the navigation's start), for the line the game logs once its first frame is drawn: the
// benchmark beside a bare WebGL2 page (bench/web_startup_compare.js) reads it.
class StartupSteps {
public:
    StartupSteps() : began_(emscripten_get_now()), last_(began_) {}
    void Mark(const char* step) {
        const double now = emscripten_get_now();
        char part[64];
        std::snprintf(part, sizeof(part), ", %s %.1f ms", step, now - last_);
        text_ += part;
        last_ = now;
    }
    std::string Line() const {
        char head[128];
        std::snprintf(head, sizeof(head),
                      "start-up: first frame drawn at %.1f ms of the page's clock (main at %.1f ms",
                      last_, began_);
        return head + text_ + ")";
    }

private:
    double began_;
    double last_;
    std::string text_;
};

struct WebGame {
    RuntimeOptions options;
    std::unique_ptr<Runtime> runtime;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    platform::SdlInput* input = nullptr;
    platform::MixerAudio* audio = nullptr;
    double lastMs = 0.0;
    bool shownOnce = false;
    bool stopped = false;
    int width = 0;
    int height = 0;
    std::unique_ptr<ScriptDriver> driver;
    std::ostringstream driverOut;
    StartupSteps startup;
};

WebGame* gGame = nullptr;

// The canvas's backing size is chosen by the page (CSS size times the capped pixel ratio);
// the window, the screen facts and the input follow it.
void FollowCanvasSize(WebGame& g) {
    int w = 0;
    int h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w == g.width && h == g.height) {
        return;
    }
    g.width = w;
    g.height = h;
    SDL_SetWindowSize(g.window, w, h);
    platform::Screen::SetSize(w, h);
    if (g.input != nullptr) {
        g.input->SetWindowSize(w, h);
    }
}

void PumpEvents(WebGame& g) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (g.input != nullptr) {
            g.input->HandleEvent(e);
        }
    }
}

void OpenSound(void* game) {
    WebGame& g = *static_cast<WebGame*>(game);
    if (!g.stopped) {
        g.audio->OpenDevice();
    }
}

void Frame() {
    WebGame& g = *gGame;
    if (g.stopped) {
        return;
    }
    PumpEvents(g);
    FollowCanvasSize(g);
    const double now = emscripten_get_now();
    const float seconds = static_cast<float>((now - g.lastMs) / 1000.0);
    g.lastMs = now;
    g.runtime->Frame(seconds);
    std::string error;
    if (g.runtime->Failed(error)) {
        platform::Log::Error("skyreach: " + error);
        g.stopped = true;
        emscripten_cancel_main_loop();
        EM_ASM(
            {
                if (Module.onGameStopped)
                    Module.onGameStopped(UTF8ToString($0));
            },
            error.c_str());
        return;
    }
    if (!g.shownOnce && !g.runtime->World().SceneReplacedAtFrameEnd()) {
        g.shownOnce = true;
        g.startup.Mark("first frames");
        platform::Log::Info(g.startup.Line());
        // The sound device opens (and decodes the clips loaded so far) in a task after this
        // one, once the browser has put the frame on screen; the page resumes the browser's
        // audio on the first touch or key.
        emscripten_async_call(OpenSound, &g, 0);
        EM_ASM({
            if (Module.onFirstFrame)
                Module.onFirstFrame();
        });
    }
    // Whatever the frame wrote to the persistent folder goes to IndexedDB now, once for the
    // whole frame.
    EM_ASM({
        if (Module.persistFrameEnd)
            Module.persistFrameEnd();
    });
}

bool Open(WebGame& g, std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL: ") + SDL_GetError();
        return false;
    }
    platform::gl::SetContextAttributes(platform::gl::ContextKind::Es);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    int w = 0;
    int h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    g.window =
        SDL_CreateWindow("Skyreach", 0, 0, std::max(w, 1), std::max(h, 1), SDL_WINDOW_OPENGL);
    if (g.window == nullptr || (g.context = SDL_GL_CreateContext(g.window)) == nullptr) {
        error = std::string("cannot open a WebGL2 context: ") + SDL_GetError();
        return false;
    }
    g.startup.Mark("SDL and context");
    auto renderer = platform::GlRenderer::Create();
    if (renderer == nullptr) {
        error = "the WebGL2 renderer could not start";
        return false;
    }
    const platform::GlRenderer& gl = *renderer;
    auto ui = platform::GlUiBackend::Create();
    if (ui == nullptr) {
        error = "the interface renderer could not start";
        return false;
    }
    ui->SetTextureLookup([&gl](platform::TextureHandle t) { return gl.GlTextureName(t); });
    g.startup.Mark("renderers");
    Runtime& runtime = *g.runtime;
    if (!runtime.Prepare(error)) {
        return false;
    }
    g.startup.Mark("preparation");
    runtime.UseRenderer(std::move(renderer));
    runtime.UseUiBackend(std::move(ui));
    auto input = std::make_unique<platform::SdlInput>();
    g.input = input.get();
    g.input->SetTouchOnly(g.options.phone);
    runtime.UseInput(std::move(input));
    runtime.SetDraws(true);
    auto audio = std::make_unique<platform::MixerAudio>(kSoundsFolder, false);
    g.audio = audio.get();
    runtime.UseAudio(std::move(audio));
    FollowCanvasSize(g);
    if (!runtime.Start(error)) {
        return false;
    }
    g.startup.Mark("game");
    platform::Log::Info("display: context " + platform::gl::DescribeCurrentContext());
    return true;
}

} // namespace

extern "C" {

// The page is hidden (0) or shown again (1): the game pauses as a phone app going to the
// background does. The browser stops calling the main loop while the page is hidden.
EMSCRIPTEN_KEEPALIVE void skyreach_visible(int visible) {
    if (gGame != nullptr && gGame->runtime != nullptr && !gGame->stopped) {
        gGame->runtime->ApplicationBackground(visible == 0);
    }
}

// The safe area's insets in canvas pixels (CSS env(safe-area-inset-*) times the pixel ratio
// the page draws at).
EMSCRIPTEN_KEEPALIVE void skyreach_safe_area(int left, int top, int right, int bottom) {
    platform::Screen::SetSafeArea(platform::SafeInsets{std::max(left, 0), std::max(top, 0),
                                                       std::max(right, 0), std::max(bottom, 0)});
}

// The browser's back: the phone's back button.
EMSCRIPTEN_KEEPALIVE void skyreach_back() {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
        e.key.keysym.sym = SDLK_AC_BACK;
        SDL_PushEvent(&e);
    }
}

// One line of the script driver (get, set, call, pref, static, pos, count, log ...) against
// the running game, for tests in the browser; returns what it printed. "frames N" runs N
// frames at once, between two of the browser's.
EMSCRIPTEN_KEEPALIVE const char* skyreach_command(const char* line) {
    static std::string result;
    if (gGame == nullptr || gGame->runtime == nullptr || gGame->stopped) {
        result = "error: the game is not running";
        return result.c_str();
    }
    WebGame& g = *gGame;
    if (g.driver == nullptr) {
        g.driver = std::make_unique<ScriptDriver>(*g.runtime, g.driverOut);
    }
    g.driverOut.str(std::string());
    g.driver->RunLine(line != nullptr ? line : "");
    result = g.driverOut.str();
    return result.c_str();
}

} // extern "C"

int main(int argc, char** argv) {
    static WebGame game;
    gGame = &game;
    std::string error;
    if (!ParseOptions(argc, argv, game.options, error)) {
        std::fprintf(stderr, "skyreach: %s\n", error.c_str());
        return 2;
    }
    if (game.options.dataFolder.empty()) {
        game.options.dataFolder = kPersistFolder;
    }
    if (game.options.assets.empty()) {
        game.options.assets = kAssetsFolder;
    }
    platform::Log::SetEchoToStderr(!game.options.quiet);
    game.runtime = std::make_unique<Runtime>(game.options);
    game.startup.Mark("options");
    if (!Open(game, error)) {
        std::fprintf(stderr, "skyreach: %s\n", error.c_str());
        EM_ASM(
            {
                if (Module.onGameStopped)
                    Module.onGameStopped(UTF8ToString($0));
            },
            error.c_str());
        return 1;
    }
    game.lastMs = emscripten_get_now();
    // The browser calls Frame once per display refresh (requestAnimationFrame); main returns
    // at once and the runtime lives on.
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
