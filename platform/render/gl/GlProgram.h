#pragma once
// Shader programs for the GL drawers (the 3D renderer, the interface): the same GLSL ES 3.00
// source on desktop GL 3.3 and on GLES 3.0, with only the version line told apart. Include
// only from GL backends, with the context current.

#include <cstdint>

namespace platform::gl {

// True when the current context is OpenGL 3.3 or newer, or OpenGL ES 3.0 or newer; otherwise
// an error line naming `who` and the context's version is logged.
bool ContextIsRecentEnough(const char* who);
// A linked program from the two sources (without their version line), or 0 with the
// compiler's or linker's words in an error line naming `who`.
std::uint32_t BuildProgram(const char* vertexSource, const char* fragmentSource, const char* who);

} // namespace platform::gl
