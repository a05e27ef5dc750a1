/*
 * Starts SDL's video subsystem, then makes a hidden window and a GL context, and takes them down
 * in reverse order. The object exists as soon as the subsystem has started, so a later failure
 * just drops it and the destructor undoes the steps that were reached.
 */
#include "platform/render/gl/GlOffscreenContext.h"

#include "platform/render/gl/GlContextKind.h"

#include <SDL.h>

namespace platform {

std::unique_ptr<GlOffscreenContext> GlOffscreenContext::Open(int width, int height,
                                                             std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<GlOffscreenContext> result(new GlOffscreenContext());
    const gl::ContextKind kind = gl::ContextKindFromEnvironment();
    gl::SetContextAttributes(kind);
    SDL_Window* window =
        SDL_CreateWindow("offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    result->window_ = window;
    if (window == nullptr) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    // SDL also makes the new context current, so no separate call is needed here.
    result->context_ = SDL_GL_CreateContext(window);
    if (result->context_ == nullptr) {
        error = std::string(kind == gl::ContextKind::Es ? "no OpenGL ES 3.0 context: "
                                                        : "no OpenGL 3.3 core context: ") +
                SDL_GetError();
        return nullptr;
    }
    return result;
}

GlOffscreenContext::~GlOffscreenContext() {
    if (context_ != nullptr) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    }
    // Pairs with the start in Open(). SDL counts these, so video stays up while another user still
    // holds it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlOffscreenContext::MakeCurrent() {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

} // namespace platform
