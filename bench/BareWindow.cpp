// The yardstick for the game's start-up and frame cost: a bare SDL2 window with an OpenGL
// 3.3 core context that only clears and swaps, paced by the same 60 fps cap as the game.
// bench/startup_compare.py starts it alternately with the game under one virtual display.
//
//   bare_window [--frames N] [--shaded]
//     --frames N   quit after N frames (default 600)
//     --shaded     also build one small shader program and cover the window with it each
//                  frame: what any 3D picture costs a driver before the game's own work (a
//                  software rasteriser starts its shader compiler and makes the program's code
//                  at its first draw, then shades every pixel)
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
constexpr unsigned int kVertexShader = 0x8B31;
constexpr unsigned int kFragmentShader = 0x8B30;
constexpr unsigned int kTriangles = 0x0004;

// A triangle past the corners of the screen, made from the vertex number alone.
constexpr const char* kVertexSource = R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
    gl_Position = vec4(p, 0.5, 1.0);
}
)";
constexpr const char* kFragmentSource = R"(#version 330 core
out vec4 oColor;
void main() {
    oColor = vec4(0.04, 0.05, 0.09, 1.0);
}
)";

// One program drawing a triangle over the whole window, through entry points asked of SDL.
class Shaded {
public:
    bool Build() {
        if (!Load()) {
            return false;
        }
        const unsigned int vertex = Compile(kVertexShader, kVertexSource);
        const unsigned int fragment = Compile(kFragmentShader, kFragmentSource);
        program_ = createProgram_();
        attachShader_(program_, vertex);
        attachShader_(program_, fragment);
        linkProgram_(program_);
        genVertexArrays_(1, &vao_);
        return program_ != 0 && vao_ != 0;
    }
    void Draw() const {
        useProgram_(program_);
        bindVertexArray_(vao_);
        drawArrays_(kTriangles, 0, 3);
    }

private:
    template <typename Fn>
    static bool Get(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(SDL_GL_GetProcAddress(name));
        return fn != nullptr;
    }
    bool Load() {
        return Get(createShader_, "glCreateShader") && Get(shaderSource_, "glShaderSource") &&
               Get(compileShader_, "glCompileShader") && Get(createProgram_, "glCreateProgram") &&
               Get(attachShader_, "glAttachShader") && Get(linkProgram_, "glLinkProgram") &&
               Get(useProgram_, "glUseProgram") && Get(genVertexArrays_, "glGenVertexArrays") &&
               Get(bindVertexArray_, "glBindVertexArray") && Get(drawArrays_, "glDrawArrays");
    }
    unsigned int Compile(unsigned int kind, const char* source) const {
        const unsigned int shader = createShader_(kind);
        shaderSource_(shader, 1, &source, nullptr);
        compileShader_(shader);
        return shader;
    }

    unsigned int (*createShader_)(unsigned int) = nullptr;
    void (*shaderSource_)(unsigned int, int, const char* const*, const int*) = nullptr;
    void (*compileShader_)(unsigned int) = nullptr;
    unsigned int (*createProgram_)() = nullptr;
    void (*attachShader_)(unsigned int, unsigned int) = nullptr;
    void (*linkProgram_)(unsigned int) = nullptr;
    void (*useProgram_)(unsigned int) = nullptr;
    void (*genVertexArrays_)(int, unsigned int*) = nullptr;
    void (*bindVertexArray_)(unsigned int) = nullptr;
    void (*drawArrays_)(unsigned int, int, int) = nullptr;
    unsigned int program_ = 0;
    unsigned int vao_ = 0;
};

double SteadyMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv) {
    const double began = SteadyMs();
    int frames = 600;
    bool shaded = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[i + 1]);
        }
        shaded = shaded || std::strcmp(argv[i], "--shaded") == 0;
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
    Shaded program;
    if (shaded && !program.Build()) {
        std::fprintf(stderr, "bare_window: no shader program\n");
        return 1;
    }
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
        if (shaded) {
            program.Draw();
        }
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
