#pragma once
// A small hidden window with an OpenGL 3.3 core context (OpenGL ES 3.0 when SKYREACH_GLES
// asks for it, see GlContextKind.h), made current on opening: for pixel
// tests and capture tools that draw with GlRenderer without the game's window. Under X
// (Xvfb too) it is a real window that is never shown; with no display at all SDL's
// offscreen driver may still provide one through EGL. The game's own window and context are
// made elsewhere.

#include <memory>
#include <string>

namespace platform {

class GlOffscreenContext {
public:
    // Null, with the reason in error, when no display or no context of the kind asked for can be had.
    static std::unique_ptr<GlOffscreenContext> Open(int width, int height, std::string& error);
    ~GlOffscreenContext();
    GlOffscreenContext(const GlOffscreenContext&) = delete;
    GlOffscreenContext& operator=(const GlOffscreenContext&) = delete;

    // Makes this context current again (after another one was).
    void MakeCurrent();

private:
    GlOffscreenContext() = default;
    void* window_ = nullptr;
    void* context_ = nullptr;
};

} // namespace platform
