#pragma once
// The OpenGL functions the renderers call. The desktop loads them for the current context
// with libepoxy; the web build calls WebGL2 through emscripten's OpenGL ES 3.0 functions,
// linked in, where the context is always ES 3.0 (so the desktop-only paths never run).

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#ifndef GL_BACK_LEFT
#define GL_BACK_LEFT 0x0402
#endif
inline bool epoxy_is_desktop_gl() {
    return false;
}
inline int epoxy_gl_version() {
    return 30;
}
#else
#include <epoxy/gl.h>
#endif
