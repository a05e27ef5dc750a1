#pragma once
// Which OpenGL context the game's window and the off-screen capture ask SDL for: desktop
// OpenGL 3.3 core, or OpenGL ES 3.0 as on a phone. The renderers run on either (their shaders
// are GLSL ES 3.00 with only the version line told apart), so the ES context on the desktop
// runs the phone's drawing path. Call before the window is made.

#include <string>

namespace platform::gl {

enum class ContextKind { Desktop, Es };

// Es when the environment variable SKYREACH_GLES is set to anything but "" or "0": the pixel
// tests and the capture tools then draw on the ES context without a new command line.
ContextKind ContextKindFromEnvironment();
// Sets SDL's context attributes (profile, version, depth, double buffering) for `kind`.
void SetContextAttributes(ContextKind kind);
// The current context as a log line names it, e.g. "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe)".
std::string DescribeCurrentContext();

} // namespace platform::gl
