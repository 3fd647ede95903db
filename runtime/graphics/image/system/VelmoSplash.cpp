/*
 * Draws the runtime's logo straight through GL over the window after the game's frame. It saves
 * what the context's state record holds and afterwards puts back the bindings, capabilities and
 * blend function it changed. The constructor reads the option flags and arms the start form. draw
 * advances the time, builds the texture, program and vertex buffer on first use through initGL,
 * and fades through a uniform. finish, pause and resume move between the centred start form and
 * the corner form shown after a resume, and releaseGL frees the GL objects once nothing more will
 * be shown.
 */
#include "runtime/graphics/image/system/VelmoSplash.h"

#include "runtime/core/Options.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/image/ImageDecoder.h"
#include "runtime/graphics/image/system/VelmoLogo.h"

namespace velmo {

namespace {

const char* const kVertexShader =
    "attribute vec4 a_position; attribute vec2 a_coord; varying vec2 v_coord; void main() { "
    "gl_Position = a_position; v_coord = a_coord; }";
// All four channels are scaled by u_alpha, which fades a premultiplied logo correctly under the
// ONE, ONE_MINUS_SRC_ALPHA blend that draw sets.
const char* const kFragmentShader =
    "precision mediump float; varying vec2 v_coord; uniform sampler2D texture; uniform float "
    "u_alpha; void main() { gl_FragColor = texture2D(texture, v_coord) * u_alpha; }";

// Slots of the state record's capability switches.
constexpr int kBlendSlot = 0, kDepthTestSlot = 2, kStencilTestSlot = 8;
// These checks tie the slot numbers to the record's capability table, so a reordered table fails
// the build instead of making draw save the wrong switch.
static_assert(GLStateShadow::kCapabilities[kBlendSlot] == GL_BLEND);
static_assert(GLStateShadow::kCapabilities[kDepthTestSlot] == GL_DEPTH_TEST);
static_assert(GLStateShadow::kCapabilities[kStencilTestSlot] == GL_STENCIL_TEST);

// Seconds of the start-up form: fading in until 1, held until 2.
constexpr float kFadeInEnd = 1.0f, kHoldEnd = 2.0f;
// The corner form after a resume starts past the hold.
constexpr float kResumeTime = 5.0f;
// The logo's width as a share of the screen's width (portrait) or height (landscape), in the
// normalised device coordinates where the screen is 2 wide.
constexpr float kLogoShare = 0.6f;

// A vertex attribute as the record holds it, and the buffer GL has it read from (which the
// record does not keep).
struct SavedAttrib {
    // -1 when the program has no such attribute; saving and restoring then do nothing.
    GLint location = -1;
    GLStateShadow::VertexAttrib record;
    GLint buffer = 0;
};

// The enable flag, size, type, stride and pointer come from the record, and only the buffer
// binding comes from GL; a location past the record's count keeps a default-constructed record.
SavedAttrib saveAttrib(const GLStateShadow& shadow, GLint location) {
    SavedAttrib saved;
    saved.location = location;
    if (location < 0)
        return saved;
    if (location < shadow.vertexAttribCount)
        saved.record = shadow.vertexAttribs[location];
    glGetVertexAttribiv(GLuint(location), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &saved.buffer);
    return saved;
}

// The saved buffer is bound first because glVertexAttribPointer captures whatever ARRAY_BUFFER is
// bound at the call. draw rebinds the game's array buffer after both attributes. Only disabling is
// needed, since draw enabled both.
void restoreAttrib(const SavedAttrib& saved) {
    if (saved.location < 0)
        return;
    const GLStateShadow::VertexAttrib& a = saved.record;
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(saved.buffer));
    glVertexAttribPointer(GLuint(saved.location), a.size, a.type, a.normalized, a.stride,
                          a.pointer);
    if (!a.enabled)
        glDisableVertexAttribArray(GLuint(saved.location));
}

}  // namespace

// A time of -1 leaves the start form off; draw then returns early until a resume sets a time.
VelmoSplash::VelmoSplash() : flags(Options::shared().getInt("velmo.logo", 0)) {
    if (flags & kShowAtStart)
        time = 0.0f;
}

VelmoSplash::~VelmoSplash() { releaseGL(); }

bool VelmoSplash::hasGLObjects() const {
    return texture || shaders.program || shaders.vertexShader || shaders.fragmentShader ||
           vertexBuffer;
}

void VelmoSplash::finish() {
    alpha = 1.0f;
    finished = true;
}

void VelmoSplash::pause() { paused = true; }

// A resume without a pause before it changes nothing. Time 5 is past the hold, so the uniform is
// alpha, which starts at 1 and falls by each frame's dt. (-1, -1) is the lower-left corner in
// device coordinates.
void VelmoSplash::resume() {
    if (!(flags & kShowAfterResume)) {
        releaseGL();
        return;
    }
    if (!paused)
        return;
    alpha = 1.0f;
    time = kResumeTime;
    centred = false;
    paused = false;
    x = y = -1.0f;
}

// Zeroing the names makes hasGLObjects false and sends the next draw back through initGL.
void VelmoSplash::releaseGL() {
    if (texture)
        glDeleteTextures(1, &texture);
    if (shaders.program || shaders.vertexShader || shaders.fragmentShader)
        shaders.destroy();
    if (vertexBuffer)
        glDeleteBuffers(1, &vertexBuffer);
    texture = vertexBuffer = 0;
}

// Called with texture unit 0 active; binds the new texture there (draw puts the binding back).
bool VelmoSplash::initGL() {
    int32_t w = 0, h = 0;
    ByteBuffer pixels = decodeImagePixels(kVelmoLogoPng, kVelmoLogoPngSize, w, h,
                                          GL_UNSIGNED_BYTE, 4, true, false);
    textureWidth = w;
    textureHeight = h;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The logo's rows are read unpadded whatever alignment the game set.
    GLStateShadow* record = GLStateShadow::current();
    // Without a record, GL's default alignment of 4 is assumed; alignment 1 holds only around the
    // upload.
    GLint unpack = record ? record->unpackAlignment : 4;
    if (unpack != 1)
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (unpack != 1)
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // If this fails, the texture made above remains, and draw's releaseGL deletes it.
    if (!shaders.create(kVertexShader, kFragmentShader, "VelmoSplash"))
        return false;
    glGenBuffers(1, &vertexBuffer);
    uAlpha = glGetUniformLocation(shaders.program, "u_alpha");

    // Zero surface or image sizes count as 1, so the ratios below never divide by zero.
    float sw = float(ScreenMetrics::getSurfaceWidth() > 0 ? ScreenMetrics::getSurfaceWidth() : 1);
    float sh = float(ScreenMetrics::getSurfaceHeight() > 0 ? ScreenMetrics::getSurfaceHeight() : 1);
    float iw = float(w > 0 ? w : 1), ih = float(h > 0 ? h : 1);
    // Portrait 1080 × 1920 with a square logo: width 0.6 and height 0.6 × 1080 / 1920 = 0.3375,
    // both 324 pixels, which is 30 % of 1080. Landscape 1920 × 1080: width 0.3375 and height 0.6,
    // again 324 pixels each, so the logo keeps its aspect.
    if (sw < sh) {
        width = kLogoShare;
        height = kLogoShare * ih / iw * sw / sh;
    } else {
        width = kLogoShare * sh / sw;
        height = width * ih / iw * sw / sh;
    }
    x = -width / 2;
    y = -height / 2;
    return true;
}

void VelmoSplash::draw(GLContext* gl, float dt) {
    // Option 0 shows nothing ever, so any objects go at once.
    if (flags == 0) {
        releaseGL();
        return;
    }
    // Either the start form is off or the fade after finish is done; the objects stay only when a
    // resume may show the logo again.
    if (time < 0.0f || (alpha <= 0.0f && finished)) {
        if (!(flags & kShowAfterResume))
            releaseGL();
        return;
    }
    // finish sets alpha to 1, so the fade that counts starts there; a second of frames brings it
    // to 0, and the test above then stops drawing.
    if (time >= kHoldEnd)
        alpha -= dt;
    time += dt;
    // Time advances even without a window, so the timeline does not stall.
    if (!gl)
        return;
    gl->makeCurrent();
    GLStateShadow* record = gl->getStateShadow();
    // Without a record nothing could be put back, so nothing is drawn.
    if (!record || !record->unitBindings)
        return;
    // The logo blends over this frame's picture, never over the last one again.
    gl->applyPendingClear();

    // ---- What the record says, to be put back ----
    const uint32_t activeUnit = record->activeUnit;
    const GLuint arrayBuffer = record->arrayBuffer;
    const GLuint framebuffer = record->framebuffer;
    const GLuint unit0Texture = record->unitBindings[0].names[0];
    const GLuint usedProgram = record->program;
    const GLStateShadow::Box viewport = record->viewportBox;
    const GLfloat* clear = record->clearColorValue;
    const bool blendOn = record->capabilities[kBlendSlot] != 0;
    const bool depthOn = record->capabilities[kDepthTestSlot] != 0;
    const bool stencilOn = record->capabilities[kStencilTestSlot] != 0;
    // The logo texture goes on unit 0, whose binding the record gives, so the active unit is
    // switched there and back.
    if (activeUnit != 0)
        glActiveTexture(GL_TEXTURE0);

    if (texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
    } else {
        bool made = initGL();
        if (!made) {
            // Nothing to draw with: give up for good rather than fail every frame.
            releaseGL();
            flags = 0;
            // initGL bound its own texture on unit 0; the game's binding goes back before leaving.
            glBindTexture(GL_TEXTURE_2D, unit0Texture);
            if (activeUnit != 0)
                glActiveTexture(GL_TEXTURE0 + activeUnit);
            return;
        }
        // initGL centred the logo; a corner form begun by a resume keeps (-1, -1).
        if (!centred)
            x = y = -1.0f;
    }
    const GLint aPosition = shaders.positionLocation, aCoord = shaders.coordLocation;
    const SavedAttrib position = saveAttrib(*record, aPosition);
    const SavedAttrib coord = saveAttrib(*record, aCoord);

    // ---- Draw ----
    glBindFramebuffer(GL_FRAMEBUFFER, gl->getFramebuffer());
    // The logo is placed against the whole surface, whatever viewport the game set.
    glViewport(0, 0, ScreenMetrics::getSurfaceWidth(), ScreenMetrics::getSurfaceHeight());
    // Transparent black under the centred logo keeps the game's frame hidden until the fade ends.
    if (centred) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Blend is forced on, and stencil and depth off, so the quad always lands whole; the same
    // saved flags undo each change below.
    if (!blendOn)
        glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (stencilOn)
        glDisable(GL_STENCIL_TEST);
    if (depthOn)
        glDisable(GL_DEPTH_TEST);
    // Four vertices of x, y, u, v at 16 bytes each, with texture coordinates at byte 8. v is 1 at
    // the bottom edge and 0 at the top, so the first uploaded row shows at the top.
    const float strip[16] = {x,         y,          0, 1, x,         y + height, 0, 0,
                             x + width, y,          1, 1, x + width, y + height, 1, 0};
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof strip, strip, GL_STATIC_DRAW);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUseProgram(shaders.program);
    glEnableVertexAttribArray(GLuint(aPosition));
    glEnableVertexAttribArray(GLuint(aCoord));
    glVertexAttribPointer(GLuint(aPosition), 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(GLuint(aCoord), 2, GL_FLOAT, GL_FALSE, 16,
                          reinterpret_cast<const void*>(8));
    // The fade-in uses time itself, 0 to 1 over the first second, the hold uses 1, and after that
    // alpha is used; at time 0.5 the logo draws at half strength.
    glUniform1f(uAlpha, time <= kFadeInEnd ? time : time <= kHoldEnd ? 1.0f : alpha);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // ---- Put back, in order ----
    glUseProgram(usedProgram);
    // The program goes back first, then the attributes, whose restore binds their own buffers, and
    // only then the game's array buffer.
    restoreAttrib(position);
    restoreAttrib(coord);
    glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // A recorded box under 1 × 1 is not applied, so the surface viewport stays.
    if (viewport.width >= 1 && viewport.height >= 1)
        glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glBindTexture(GL_TEXTURE_2D, unit0Texture);
    // The clear colour was changed only in the centred form.
    if (centred)
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (activeUnit != 0)
        glActiveTexture(GL_TEXTURE0 + activeUnit);
    // The record's whole blend function goes back, since draw replaced it with ONE,
    // ONE_MINUS_SRC_ALPHA.
    glBlendFuncSeparate(record->blendSrcRGB, record->blendDstRGB, record->blendSrcAlpha,
                        record->blendDstAlpha);
    if (!blendOn)
        glDisable(GL_BLEND);
    if (stencilOn)
        glEnable(GL_STENCIL_TEST);
    if (depthOn)
        glEnable(GL_DEPTH_TEST);
}

}  // namespace velmo
