#pragma once
#include <GLES3/gl3.h>

#include <string>

namespace hm {

// One linked shader program. Uniform locations are looked up once by the renderer.
class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with the driver's log in error.
    bool build(const char* vertexSource, const char* fragmentSource, std::string& error);
    void use() const { glUseProgram(id_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLuint id() const { return id_; }
    // Deletes the program; build makes it again.
    void release();

  private:
    GLuint id_ = 0;
};

}  // namespace hm
