/*
 * Keeps one GL texture with the latest decoded video picture and draws it aspect-fitted on black
 * over the whole window framebuffer, using the window's present program. upload reallocates the
 * texture only when the picture size changes, then rebinds whatever texture the state record says
 * the active unit holds. draw changes switches, viewport, clear colour, colour mask and two vertex
 * attributes directly, and restoreFromRecord writes exactly those back from the record. releaseGL
 * drops both GL objects and needs the window context current.
 */
#include "runtime/media/VideoOverlay.h"

#include <algorithm>

#include "platform/video/VideoDecoder.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/DrawingBuffer.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"

namespace velmo {

namespace {

// The switches a full-window draw must have off, by their slots in the record.
constexpr int kSwitchSlots[] = {0 /* blend */, 1 /* cull */, 2 /* depth */, 7 /* scissor */, 8 /* stencil */};
// The slot numbers above hold only while the record's capability table keeps this order, and the
// assertion stops the build if it changes.
static_assert(GLStateShadow::kCapabilities[0] == GL_BLEND && GLStateShadow::kCapabilities[1] == GL_CULL_FACE &&
              GLStateShadow::kCapabilities[2] == GL_DEPTH_TEST && GLStateShadow::kCapabilities[7] == GL_SCISSOR_TEST &&
              GLStateShadow::kCapabilities[8] == GL_STENCIL_TEST);

// Puts GL back as the record says, for what the draw changed.
void restoreFromRecord(const GLStateShadow& r, const GLint (&locations)[2]) {
    // draw disabled all five switches, so only the ones the record has on need enabling again.
    for (int slot : kSwitchSlots) {
        if (r.capabilities[slot])
            glEnable(GLStateShadow::kCapabilities[slot]);
    }
    glClearColor(r.clearColorValue[0], r.clearColorValue[1], r.clearColorValue[2], r.clearColorValue[3]);
    glColorMask(r.colorMaskValue[0], r.colorMaskValue[1], r.colorMaskValue[2], r.colorMaskValue[3]);
    // A recorded viewport with a negative side is not passed back to GL, so the draw's full-window
    // viewport stays.
    if (r.viewportBox.width >= 0 && r.viewportBox.height >= 0)
        glViewport(r.viewportBox.x, r.viewportBox.y, r.viewportBox.width, r.viewportBox.height);
    // Only the two attribute locations the draw used are restored, each from the record's entry
    // for that location. A location outside the record's range, such as -1 for an attribute the
    // program lacks, is skipped.
    for (GLint location : locations) {
        if (location < 0 || location >= r.vertexAttribCount)
            continue;
        const GLStateShadow::VertexAttrib& a = r.vertexAttribs[location];
        // The buffer is bound before glVertexAttribPointer because that call captures the current
        // array buffer. The record's own array binding is put back after the loop.
        glBindBuffer(GL_ARRAY_BUFFER, a.buffer);
        glVertexAttribPointer(GLuint(location), a.size, a.type, a.normalized, a.stride, a.pointer);
        if (!a.enabled)
            glDisableVertexAttribArray(GLuint(location));
    }
    glBindBuffer(GL_ARRAY_BUFFER, r.arrayBuffer);
    glUseProgram(r.program);
    glBindTexture(GL_TEXTURE_2D, r.unitBindings ? r.unitBindings[0].names[0] : 0);
    glActiveTexture(GL_TEXTURE0 + r.activeUnit);
    glBindFramebuffer(GL_FRAMEBUFFER, r.framebuffer);
}

}  // namespace

void VideoOverlay::upload(const platform::VideoPicture& picture) {
    // A picture with no area, or with fewer bytes than width × height × 4, is ignored. For
    // example, 640×360 needs at least 921,600 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() < size_t(picture.width) * size_t(picture.height) * 4)
        return;
    if (!texture) {
        glGenTextures(1, &texture);
        // Resetting the cached size sends the first upload into the full glTexImage2D path.
        width = height = 0;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    // RGBA rows are always 4-byte aligned: the game's unpack alignment cannot skew them.
    if (picture.width != width || picture.height != height) {
        // A new size reallocates storage and sets linear, edge-clamped sampling. A picture of the
        // same size only overwrites the texels.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        width = picture.width;
        height = picture.height;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    }
    // The record still holds the unit's binding (a WebGL texture object, say): GL follows it.
    GLStateShadow* record = GLStateShadow::current();
    // Without a record, 0 is bound.
    glBindTexture(GL_TEXTURE_2D, record ? GLStateShadow::getBoundTexture(record->activeUnit, GL_TEXTURE_2D) : 0);
    hasPicture = true;
}

bool VideoOverlay::draw(GLContext* window) {
    if (!window)
        return false;
    window->makeCurrent();
    GLStateShadow* record = window->getStateShadow();
    DrawingBufferProgram* program = window->getPresentProgram();
    if (!record || !program || !program->program)
        return false;
    // Clamped to 1 so the scale division below never divides by zero.
    const int surfaceWidth = std::max(ScreenMetrics::getSurfaceWidth(), 1);
    const int surfaceHeight = std::max(ScreenMetrics::getSurfaceHeight(), 1);
    glBindFramebuffer(GL_FRAMEBUFFER, window->getFramebuffer());
    glViewport(0, 0, surfaceWidth, surfaceHeight);
    for (int slot : kSwitchSlots)
        glDisable(GLStateShadow::kCapabilities[slot]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (hasPicture && texture && width > 0 && height > 0) {
        // Aspect-fit: the picture's shape, as large as the window allows, centred.
        double scale = std::min(double(surfaceWidth) / width, double(surfaceHeight) / height);
        float x = float(width * scale / surfaceWidth), y = float(height * scale / surfaceHeight);
        // Top row first in the texture: the screen's top samples v = 0.
        const float strip[16] = {-x, y, 0, 0, -x, -y, 0, 1, x, y, 1, 0, x, -y, 1, 1};
        if (!vertexBuffer)
            glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof strip, strip, GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUseProgram(program->program);
        glEnableVertexAttribArray(GLuint(program->positionLocation));
        glEnableVertexAttribArray(GLuint(program->coordLocation));
        // Each vertex is 16 bytes: the position at offset 0 and the texture coordinate at offset
        // 8.
        glVertexAttribPointer(GLuint(program->positionLocation), 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(GLuint(program->coordLocation), 2, GL_FLOAT, GL_FALSE, 16,
                              reinterpret_cast<const void*>(uintptr_t(8)));
        // Through the record only to be counted as the frame's draw call.
        GLStateShadow::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // This runs whether or not a picture was drawn, because the framebuffer, viewport, switches
    // and clear state were changed either way.
    restoreFromRecord(*record, {program->positionLocation, program->coordLocation});
    return true;
}

void VideoOverlay::releaseGL() {
    if (texture)
        glDeleteTextures(1, &texture);
    if (vertexBuffer)
        glDeleteBuffers(1, &vertexBuffer);
    // Zeroing the names and the size makes the next upload recreate the texture through the full
    // allocation and makes hasGLObjects report false.
    texture = vertexBuffer = 0;
    width = height = 0;
    hasPicture = false;
}

}  // namespace velmo
