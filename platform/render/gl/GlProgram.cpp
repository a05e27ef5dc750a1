#include "platform/render/gl/GlProgram.h"

#include "platform/log/Log.h"

#include "platform/render/gl/GlApi.h"

#include <string>

namespace platform::gl {
namespace {

const char* VersionLine() {
    return epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\n";
}

GLuint CompileShader(GLenum type, const char* source) {
    const std::string text = std::string(VersionLine()) + source;
    const char* ptr = text.c_str();
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &ptr, nullptr);
    glCompileShader(shader);
    return shader;
}

// True, with the compile log in the log, when the shader did not compile.
bool CompileFailed(GLuint shader, const char* who) {
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) {
        return false;
    }
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    Log::Error(std::string(who) + ": shader does not compile: " + log);
    return true;
}

// Only the link's status is asked for while all goes well: a shader that does not compile
// fails the link, and then the shaders are asked which one it was. Each status is a wait
// for the driver (in a browser, a call to the GPU process that compiles), and one wait for
// the three steps lets them run back to back.
GLuint LinkProgram(GLuint vertex, GLuint fragment, const char* who) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const bool vertexFailed = CompileFailed(vertex, who);
        const bool fragmentFailed = CompileFailed(fragment, who);
        if (!vertexFailed && !fragmentFailed) {
            char log[2048] = {};
            glGetProgramInfoLog(program, sizeof(log), nullptr, log);
            Log::Error(std::string(who) + ": shader program does not link: " + log);
        }
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

bool ContextIsRecentEnough(const char* who) {
    const int version = epoxy_gl_version();
    // epoxy gives ten times the major version plus the minor: 3.3 is 33.
    const bool ok = epoxy_is_desktop_gl() ? version >= 33 : version >= 30;
    if (!ok) {
        Log::Error(std::string(who) +
                   ": OpenGL 3.3 or OpenGL ES 3.0 is needed, the context offers " +
                   std::to_string(version));
    }
    return ok;
}

std::uint32_t BuildProgram(const char* vertexSource, const char* fragmentSource, const char* who) {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    const GLuint program = LinkProgram(vertex, fragment, who);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

} // namespace platform::gl
