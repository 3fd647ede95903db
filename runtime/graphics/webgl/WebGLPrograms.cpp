// WebGLContext: shaders, programs, and the uniforms and attributes they read.

#include "runtime/graphics/webgl/WebGLContext.h"

#include <string>

#include "runtime/core/Logger.h"

namespace velmo {

// =============================================================================================
// Shaders and programs

void WebGLContext::attachShader(WebGLProgram* program, WebGLShader* shader) {
    // Every method here calls makeCurrent before any GL call, so the commands reach this context's
    // GL state rather than whichever context was current before.
    makeCurrent();
    // An error is logged when the program is null or when the program's own attach bookkeeping
    // returns false.
    if (!program || !program->attach(shader))
        VELMO_LOGE("%s attachShader error", "attachShader");
    // The GL attach runs whenever both pointers are non-null, even if the bookkeeping above
    // returned false and logged.
    if (program && shader)
        glAttachShader(program->name(), shader->name());
}

void WebGLContext::detachShader(WebGLProgram* program, WebGLShader* shader) {
    makeCurrent();
    // Mirrors attachShader: the program's detach bookkeeping decides only whether to log, and
    // glDetachShader still runs when both pointers are non-null.
    if (!program || !program->detach(shader))
        VELMO_LOGE("%s detachShader error", "detachShader");
    if (program && shader)
        glDetachShader(program->name(), shader->name());
}

void WebGLContext::bindAttribLocation(WebGLProgram* program, uint32_t index,
                                      const std::string& name) {
    makeCurrent();
    // A null program makes this a no-op with no log; the binding only takes effect at the
    // program's next link.
    if (program)
        glBindAttribLocation(program->name(), index, name.c_str());
}

void WebGLContext::compileShader(WebGLShader* shader) {
    makeCurrent();
    if (shader)
        glCompileShader(shader->name());
}

void WebGLContext::shaderSource(WebGLShader* shader, const std::string& source) {
    makeCurrent();
    if (!shader)
        return;
    // The string's bytes are passed together with an explicit length, so GL reads exactly
    // source.size() bytes and does not scan for a terminator; an empty source passes length 0.
    const char* text = source.data();
    GLint length = GLint(source.size());
    glShaderSource(shader->name(), 1, &text, &length);
}

void WebGLContext::validateProgram(WebGLProgram* program) {
    makeCurrent();
    if (program)
        glValidateProgram(program->name());
}

// =============================================================================================
// Uniforms and attributes

void WebGLContext::uniform1f(int32_t location, float x) {
    makeCurrent();
    glUniform1f(location, x);
}
void WebGLContext::uniform2f(int32_t location, float x, float y) {
    makeCurrent();
    glUniform2f(location, x, y);
}
void WebGLContext::uniform3f(int32_t location, float x, float y, float z) {
    makeCurrent();
    glUniform3f(location, x, y, z);
}
void WebGLContext::uniform4f(int32_t location, float x, float y, float z, float w) {
    makeCurrent();
    glUniform4f(location, x, y, z, w);
}
void WebGLContext::uniform1i(int32_t location, int32_t x) {
    makeCurrent();
    glUniform1i(location, x);
}
void WebGLContext::uniform2i(int32_t location, int32_t x, int32_t y) {
    makeCurrent();
    glUniform2i(location, x, y);
}
void WebGLContext::uniform3i(int32_t location, int32_t x, int32_t y, int32_t z) {
    makeCurrent();
    glUniform3i(location, x, y, z);
}
void WebGLContext::uniform4i(int32_t location, int32_t x, int32_t y, int32_t z, int32_t w) {
    makeCurrent();
    glUniform4i(location, x, y, z, w);
}

// `which` is the item size: 1 to 4 for the vectors, 4, 9 and 16 for the matrices.
void WebGLContext::uniformFloats(int which, int32_t location, const float* data, uint32_t count) {
    makeCurrent();
    // Whole items are count divided by the item size, with any remainder dropped: count 7 with
    // which 3 gives 2 vec3 items, and the seventh float is never read.
    GLsizei items = GLsizei(count / uint32_t(which));
    switch (which) {
    case 1: glUniform1fv(location, items, data); break;
    case 2: glUniform2fv(location, items, data); break;
    case 3: glUniform3fv(location, items, data); break;
    // Any `which` other than 1, 2 or 3 takes the four-component call, while `items` is still count
    // divided by that `which`.
    default: glUniform4fv(location, items, data); break;
    }
}

void WebGLContext::uniformInts(int which, int32_t location, const int32_t* data, uint32_t count) {
    makeCurrent();
    // Same item arithmetic as uniformFloats: count 8 with which 4 uploads 2 ivec4 items.
    GLsizei items = GLsizei(count / uint32_t(which));
    switch (which) {
    case 1: glUniform1iv(location, items, data); break;
    case 2: glUniform2iv(location, items, data); break;
    case 3: glUniform3iv(location, items, data); break;
    default: glUniform4iv(location, items, data); break;
    }
}

// Each vector entry point fixes the item size and forwards the element count, so the count is in
// scalars, not vectors.
void WebGLContext::uniform1fv(int32_t l, const float* d, uint32_t n) { uniformFloats(1, l, d, n); }
void WebGLContext::uniform2fv(int32_t l, const float* d, uint32_t n) { uniformFloats(2, l, d, n); }
void WebGLContext::uniform3fv(int32_t l, const float* d, uint32_t n) { uniformFloats(3, l, d, n); }
void WebGLContext::uniform4fv(int32_t l, const float* d, uint32_t n) { uniformFloats(4, l, d, n); }
void WebGLContext::uniform1iv(int32_t l, const int32_t* d, uint32_t n) { uniformInts(1, l, d, n); }
void WebGLContext::uniform2iv(int32_t l, const int32_t* d, uint32_t n) { uniformInts(2, l, d, n); }
void WebGLContext::uniform3iv(int32_t l, const int32_t* d, uint32_t n) { uniformInts(3, l, d, n); }
void WebGLContext::uniform4iv(int32_t l, const int32_t* d, uint32_t n) { uniformInts(4, l, d, n); }

void WebGLContext::uniformMatrix2fv(int32_t location, bool transpose, const float* data,
                                    uint32_t count) {
    makeCurrent();
    // Count is in floats, and four floats make one 2x2 matrix: count 10 uploads 2 matrices and
    // ignores the last 2 floats.
    glUniformMatrix2fv(location, GLsizei(count / 4), transpose, data);
}
void WebGLContext::uniformMatrix3fv(int32_t location, bool transpose, const float* data,
                                    uint32_t count) {
    makeCurrent();
    // Nine floats per 3x3 matrix: count 18 uploads 2 matrices, and count 8 uploads none.
    glUniformMatrix3fv(location, GLsizei(count / 9), transpose, data);
}
void WebGLContext::uniformMatrix4fv(int32_t location, bool transpose, const float* data,
                                    uint32_t count) {
    makeCurrent();
    // Sixteen floats per 4x4 matrix, so count 32 uploads 2 matrices; `transpose` is passed through
    // as given.
    glUniformMatrix4fv(location, GLsizei(count / 16), transpose, data);
}

void WebGLContext::vertexAttrib1f(uint32_t index, float x) {
    makeCurrent();
    glVertexAttrib1f(index, x);
}
void WebGLContext::vertexAttrib2f(uint32_t index, float x, float y) {
    makeCurrent();
    glVertexAttrib2f(index, x, y);
}
void WebGLContext::vertexAttrib3f(uint32_t index, float x, float y, float z) {
    makeCurrent();
    glVertexAttrib3f(index, x, y, z);
}
void WebGLContext::vertexAttrib4f(uint32_t index, float x, float y, float z, float w) {
    makeCurrent();
    glVertexAttrib4f(index, x, y, z, w);
}
void WebGLContext::vertexAttrib1fv(uint32_t index, const float* data, uint32_t count) {
    makeCurrent();
    // The GL call reads one float from data, so it runs only when count says at least that many
    // are there; a shorter array is skipped without a log.
    if (count >= 1)
        glVertexAttrib1fv(index, data);
}
void WebGLContext::vertexAttrib2fv(uint32_t index, const float* data, uint32_t count) {
    makeCurrent();
    // Two floats are read, so count must be at least 2; extra elements are ignored.
    if (count >= 2)
        glVertexAttrib2fv(index, data);
}
void WebGLContext::vertexAttrib3fv(uint32_t index, const float* data, uint32_t count) {
    makeCurrent();
    // Three floats are read, so count must be at least 3.
    if (count >= 3)
        glVertexAttrib3fv(index, data);
}
void WebGLContext::vertexAttrib4fv(uint32_t index, const float* data, uint32_t count) {
    makeCurrent();
    // Four floats are read, so count must be at least 4; with count 3 the attribute keeps its
    // previous value.
    if (count >= 4)
        glVertexAttrib4fv(index, data);
}

}  // namespace velmo
