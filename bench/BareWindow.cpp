// The yardstick for the game's start-up and frame cost: a bare SDL2 window with an OpenGL
// 3.3 core context that only clears and swaps, paced by the same 60 fps cap as the game.
// bench/startup_compare.py starts it alternately with the game under one virtual display.
//
//   bare_window [--frames N]   quit after N frames (default 600)
//
// On its first presented frame it prints the same start-up line as the game, with the time
// on the steady clock, so both are measured from the same launch, and the same names for the
// steps they share (SDL, window and context, first frame).

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned int);
constexpr unsigned int kColorBufferBit = 0x00004000;
constexpr unsigned int kDepthBufferBit = 0x00000100;

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    const double began = SteadyMs();
    int frames = 600;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::atoi(argv[i + 1]);
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    const double sdl = SteadyMs();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    if (SDL_GL_SetSwapInterval(-1) != 0) {
        SDL_GL_SetSwapInterval(1);
    }
    const double windowed = SteadyMs();
    auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    const double frameMs = 1000.0 / 60.0;
    double last = SteadyMs();
    bool running = true;
    for (int frame = 0; running && frame < frames; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            running = running && e.type != SDL_QUIT;
        }
        clearColor(0.04f, 0.05f, 0.09f, 1.0f);
        clear(kColorBufferBit | kDepthBufferBit);
        SDL_GL_SwapWindow(window);
        if (frame == 0) {
            const double now = SteadyMs();
            std::fprintf(stderr,
                         "start-up: first frame presented at %.3f ms of the steady clock (SDL "
                         "%.1f ms, window and context %.1f ms, first frame %.1f ms)\n",
                         now, sdl - began, windowed - sdl, now - windowed);
        }
        const double wait = frameMs - (SteadyMs() - last);
        if (wait > 1.0) {
            SDL_Delay(static_cast<Uint32>(wait));
        }
        last = SteadyMs();
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
