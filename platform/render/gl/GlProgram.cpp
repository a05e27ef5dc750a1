#include "platform/render/gl/GlProgram.h"

#include "platform/log/Log.h"

#include "platform/render/gl/GlApi.h"

#include <string>

namespace platform::gl {
namespace {

const char* VersionLine() {
    return epoxy_is_desktop_gl() ? "#version 330 core\n" : "#version 300 es\n";
}

GLuint CompileShader(GLenum type, const char* source, const char* who) {
    const std::string text = std::string(VersionLine()) + source;
    const char* ptr = text.c_str();
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &ptr, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        Log::Error(std::string(who) + ": shader does not compile: " + log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(GLuint vertex, GLuint fragment, const char* who) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        Log::Error(std::string(who) + ": shader program does not link: " + log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

bool ContextIsRecentEnough(const char* who) {
    const int version = epoxy_gl_version();
    const bool ok = epoxy_is_desktop_gl() ? version >= 33 : version >= 30;
    if (!ok) {
        Log::Error(std::string(who) +
                   ": OpenGL 3.3 or OpenGL ES 3.0 is needed, the context offers " +
                   std::to_string(version));
    }
    return ok;
}

std::uint32_t BuildProgram(const char* vertexSource, const char* fragmentSource, const char* who) {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, who);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, who);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = LinkProgram(vertex, fragment, who);
    }
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

} // namespace platform::gl
