#include "runtime/graphics/vector/PreparedVectorPrograms.h"

#include <cstdint>
#include <mutex>

namespace velmo {

namespace {

// What reserveVectorPrograms made and prepareVectorPrograms compiled, until the renderers of its
// context take it. Written on the worker; the taker reads it after waiting for the worker.
struct Prepared {
    std::mutex mutex;
    void* context = nullptr;
    bool ready = false, antialias = false, yDown = false;
    VectorProgram programs[int(VectorVariant::Count)];
    // What the drawing used, deleted by the first taker: the target's colour and a text bitmap,
    // the target's stencil and framebuffer, the vertex and index buffers.
    GLuint textures[2] = {}, stencil = 0, framebuffer = 0, buffers[2] = {};
};
Prepared& prepared() {
    static Prepared made;
    return made;
}

constexpr int kSide = 4;
// x, y, u, v per corner: a quad over the target.
const float kQuad[16] = {0, 0, 0, 0, kSide, 0, 1, 0, 0, kSide, 0, 1, kSide, kSide, 1, 1};
const GLushort kIndices[6] = {0, 1, 2, 2, 1, 3};

// One draw of `program` over the target in the state bound, its vertices and indices at `vertices`
// and `indices` (offsets into the bound buffers, or client memory).
void drawQuad(const VectorProgram& program, const void* vertices, const void* indices) {
    glUseProgram(program.program);
    const float size[2] = {float(kSide), float(kSide)};
    glUniform2fv(glGetUniformLocation(program.program, "viewSize"), 1, size);
    const char* base = static_cast<const char*>(vertices);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), base);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), base + 2 * sizeof(float));
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
}

}  // namespace

void reserveVectorPrograms(void* contextHandle) {
    Prepared& kept = prepared();
    std::lock_guard<std::mutex> lock(kept.mutex);
    kept.context = contextHandle;
    for (VectorProgram& program : kept.programs)
        program = makeVectorProgramObjects();
    glGenTextures(2, kept.textures);
    glGenRenderbuffers(1, &kept.stencil);
    glGenFramebuffers(1, &kept.framebuffer);
    glGenBuffers(2, kept.buffers);
}

void prepareVectorPrograms(void* contextHandle, bool antialias, bool yDown) {
    Prepared& kept = prepared();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.context != contextHandle)
        return;
    for (int v = 0; v < int(VectorVariant::Count); ++v)
        if (!compileVectorProgram(antialias, yDown, VectorVariant(v), kept.programs[v]))
            return;
    const GLuint* textures = kept.textures;

    // The shared 2D context's target: a colour texture and an 8-bit stencil.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbuffer(GL_RENDERBUFFER, kept.stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, kSide, kSide);
    glBindFramebuffer(GL_FRAMEBUFFER, kept.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, kept.stencil);
    // A text bitmap (FontCache): its sides are seldom powers of two, which the driver's code
    // depends on, as on the filter and wrap.
    const uint8_t texels[3 * 3 * 4] = {};
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 3, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glBindTexture(GL_TEXTURE_2D, 0);

    // As a frame starts (VectorRenderBackend::flush), with source-over blending: a convex fill of
    // a colour from the frame's buffers, then text from the command's own memory. (Fills of other
    // shapes, strokes and clips draw with the stencil too; the first frames of games seldom do,
    // and their states would lengthen the work the first canvas may wait for.)
    glViewport(0, 0, kSide, kSide);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, kept.buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, kept.buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STREAM_DRAW);
    drawQuad(kept.programs[int(VectorVariant::General)], nullptr, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    drawQuad(kept.programs[int(VectorVariant::Texture)], kQuad, kIndices);
    glFinish();

    // Back to a new context's state.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glUseProgram(0);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    kept.antialias = antialias;
    kept.yDown = yDown;
    kept.ready = true;
}

bool takePreparedVectorProgram(void* contextHandle, bool antialias, bool yDown, VectorVariant variant,
                               VectorProgram& out) {
    Prepared& kept = prepared();
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (!kept.ready || !contextHandle || contextHandle != kept.context || antialias != kept.antialias ||
        yDown != kept.yDown)
        return false;
    VectorProgram& program = kept.programs[int(variant)];
    if (!program.program)
        return false;
    out = program;
    program = VectorProgram();
    if (kept.framebuffer) {
        glDeleteFramebuffers(1, &kept.framebuffer);
        glDeleteRenderbuffers(1, &kept.stencil);
        glDeleteTextures(2, kept.textures);
        glDeleteBuffers(2, kept.buffers);
        kept.framebuffer = 0;
    }
    return true;
}

}  // namespace velmo
