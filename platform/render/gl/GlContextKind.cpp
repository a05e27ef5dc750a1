/*
 * Picks desktop OpenGL 3.3 core or OpenGL ES 3.0 from an environment variable, passes the choice
 * to SDL as context attributes, and words the resulting context for the log. SDL reads the
 * attributes when it makes the window and context, so they have to be set before that; the
 * description in turn needs a context that is already current.
 */
#include "platform/render/gl/GlContextKind.h"

#include <SDL.h>
#include "platform/render/gl/GlApi.h"

#include <cstdlib>
#include <cstring>

namespace platform::gl {

ContextKind ContextKindFromEnvironment() {
    const char* value = std::getenv("SKYREACH_GLES");
    const bool es = value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
    return es ? ContextKind::Es : ContextKind::Desktop;
}

void SetContextAttributes(ContextKind kind) {
    if (kind == ContextKind::Es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

std::string DescribeCurrentContext() {
    // glGetString returns null when it fails, for instance with no context current, and a
    // std::string must not be built from null.
    auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s != nullptr ? s : "?");
    };
    std::string version = text(GL_VERSION);
    // Desktop drivers give the bare version ("4.5 (Core Profile) Mesa ..."); ES ones already
    // start with "OpenGL ES".
    if (version.rfind("OpenGL", 0) != 0) {
        version = "OpenGL " + version;
    }
    return version + " (" + text(GL_RENDERER) + ")";
}

} // namespace platform::gl
