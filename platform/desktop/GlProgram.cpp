/*
 * Turns a vertex and a fragment source into one linked GL program, which the object owns until it
 * is released, rebuilt or destroyed. Building compiles both stages, links them, and takes the
 * result over only once the link has succeeded, so a failed rebuild leaves the earlier program in
 * use. Needs a current GL context throughout, destruction included.
 */
#include "platform/desktop/GlProgram.h"

#include <vector>

namespace hm {

namespace {
// Returns a shader the caller must delete, or 0 with error filled and nothing left to delete.
GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length counts the closing zero; with no log (0) one zeroed char remains, so
        // reading it as a string gives an empty one.
        std::vector<char> log(size_t(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

GlProgram::~GlProgram() {
    release();
}

void GlProgram::release() {
    if (id_) glDeleteProgram(id_);
    // Zeroed so that a later release, the destructor's included, does not delete the name twice.
    id_ = 0;
}

bool GlProgram::build(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return false;
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Detached, the shaders (their source and what the compiler made of it) go at once; the
    // linked program keeps all it needs.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(size_t(length > 1 ? length : 1));
        glGetProgramInfoLog(program, GLsizei(log.size()), nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(program);
        return false;
    }
    if (id_) glDeleteProgram(id_);
    id_ = program;
    return true;
}

}  // namespace hm
