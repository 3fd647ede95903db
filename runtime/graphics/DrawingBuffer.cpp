/*
 * Draws one texture over the window surface each frame. DrawingBufferProgram compiles and links
 * the copy shaders and looks up their two attributes. The constructor's init uploads the quad
 * chosen by flip and sets the fixed GL state. present then sets the viewport, texture and vertex
 * attributes and draws the strip. Every GL change goes through GLStateShadow and the program comes
 * from the GLContext, so present binds the framebuffer, buffer, program and arrays again on each
 * call rather than relying on what init left. setTexture must have named the texture before
 * present draws it.
 */
#include "runtime/graphics/DrawingBuffer.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"

namespace velmo {

// The quads are already in clip space, so position and coordinate pass through with no matrix.
const char* const DrawingBuffer::kVertexShader =
    "attribute vec4 a_position; attribute vec2 a_coord; varying vec2 v_coord; void main() { "
    "gl_Position = a_position; v_coord = a_coord; }";
const char* const DrawingBuffer::kFragmentShader =
    "precision mediump float; varying vec2 v_coord; uniform sampler2D texture; void main() { "
    "gl_FragColor = texture2D(texture, v_coord); }";
// Dividing by alpha undoes premultiplication, e.g. (0.25, 0.25, 0.25, 0.5) becomes (0.5, 0.5, 0.5,
// 0.5); a fully transparent texel has no colour to recover and becomes zero.
const char* const DrawingBuffer::kStraightAlphaFragmentShader =
    "precision mediump float; varying vec2 v_coord; uniform sampler2D texture; void main() { "
    "vec4 c = texture2D(texture, v_coord); "
    "gl_FragColor = c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0); }";

// Vertices run top-left, bottom-left, top-right, bottom-right, covering all of clip space; the two
// rows differ only in v, which is 0 at the top in row 0 and 1 at the top in row 1.
const float DrawingBuffer::kQuads[2][16] = {
    {-1, 1, 0, 0, -1, -1, 0, 1, 1, 1, 1, 0, 1, -1, 1, 1},  // flip: screen top samples v = 0
    {-1, 1, 0, 1, -1, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0},
};

// ---- DrawingBufferProgram ---------------------------------------------------------------------

GLuint DrawingBufferProgram::createShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    if (shader == 0)
        return 0;
    GLint length = GLint(strlen(source));
    glShaderSource(shader, 1, &source, &length);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // Only GL_TRUE returns the shader; a failed one is deleted here, so the caller never gets a
    // broken name.
    if (compiled == 1)
        return shader;
    char log[201] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    VELMO_LOGW("DrawingBuffer::createShader fail: %s", log);
    glDeleteShader(shader);
    return 0;
}

bool DrawingBufferProgram::create() {
    return create(DrawingBuffer::kVertexShader, DrawingBuffer::kFragmentShader, "DrawingBuffer");
}

bool DrawingBufferProgram::create(const char* vertexSource, const char* fragmentSource,
                                  const char* owner) {
    // Names made before a failing step stay in the fields for destroy to free.
    vertexShader = createShader(GL_VERTEX_SHADER, vertexSource);
    if (vertexShader == 0) {
        VELMO_LOGE("%s create GL_VERTEX_SHADER failed", owner);
        return false;
    }
    fragmentShader = createShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (fragmentShader == 0) {
        VELMO_LOGE("%s create GL_FRAGMENT_SHADER failed", owner);
        return false;
    }
    program = glCreateProgram();
    if (program == 0) {
        VELMO_LOGE("%s create program failed", owner);
        return false;
    }
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != 1) {
        VELMO_LOGE("%s linkProgram failed", owner);
        return false;
    }
    positionLocation = glGetAttribLocation(program, "a_position");
    coordLocation = glGetAttribLocation(program, "a_coord");
    return true;
}

void DrawingBufferProgram::destroy() {
    glDeleteProgram(program);
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    // Zeroing the names makes a second destroy delete nothing.
    program = vertexShader = fragmentShader = 0;
}

// ---- DrawingBuffer ----------------------------------------------------------------------------

DrawingBuffer::DrawingBuffer(GLContext* glContext, bool flip) : glContext(glContext), flip(flip) {
    init();
}

DrawingBuffer::~DrawingBuffer() {
    // Only the quad buffer belongs to the drawing buffer; the program stays with the GL context.
    if (vertexBuffer != 0)
        GLStateShadow::deleteBuffer(vertexBuffer);
}

bool DrawingBuffer::init() {
    glContext->makeCurrent();
    const DrawingBufferProgram* program = glContext->getPresentProgram();
    vertexBuffer = GLStateShadow::genBuffer();
    GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // The quad is uploaded once with GL_STATIC_DRAW; flip never changes afterwards, so the buffer
    // is never rewritten.
    GLStateShadow::bufferData(GL_ARRAY_BUFFER, sizeof kQuads[0], kQuads[flip ? 0 : 1],
                              GL_STATIC_DRAW);
    // With scissor off, present's clear reaches the whole surface, margins included; with blending
    // off, the draw writes texels unchanged.
    GLStateShadow::clearColor(0, 0, 0, 0);
    GLStateShadow::enable(GL_CULL_FACE);
    GLStateShadow::cullFace(GL_BACK);
    GLStateShadow::disable(GL_DEPTH_TEST);
    GLStateShadow::disable(GL_SCISSOR_TEST);
    GLStateShadow::disable(GL_STENCIL_TEST);
    GLStateShadow::disable(GL_BLEND);
    GLStateShadow::enableVertexAttribArray(GLuint(program->positionLocation));
    GLStateShadow::enableVertexAttribArray(GLuint(program->coordLocation));
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, glContext->getFramebuffer());
    return true;
}

void DrawingBuffer::present() {
    glContext->makeCurrent();
    // The texture is the new picture: what the window showed before goes first, margins included.
    glContext->applyPendingClear();
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, glContext->getFramebuffer());
    // In the canvas's box, as GLContext::applyViewport maps a whole drawing buffer; between
    // equal margins otherwise, and while no box is known (no style size yet).
    const ScreenMetricsValues& metrics = ScreenMetrics::values();
    // The offsets are taken as equal margins on both sides, e.g. a surface 1080 wide with offsetX
    // 60 gives a width of 960.
    const int x = truncateToInt(metrics.offsetX);
    int y = truncateToInt(metrics.offsetY);
    int width = metrics.surfaceWidth - 2 * x;
    int height = metrics.surfaceHeight - 2 * y;
    // The canvas box needs a known window size; its size is the canvas size times the scale,
    // rounded, e.g. canvasWidth 400 at scaleX 2.5 gives 1000, and its bottom edge replaces y while
    // x keeps the margin.
    if (placement == PresentPlacement::CanvasBox && metrics.windowWidth != 0 &&
        metrics.windowHeight != 0) {
        const int boxWidth =
            truncateToInt(std::round(metrics.scaleX * float(metrics.canvasWidth)));
        const int boxHeight =
            truncateToInt(std::round(metrics.scaleY * float(metrics.canvasHeight)));
        // A box of zero size falls back to the margins.
        if (boxWidth > 0 && boxHeight > 0) {
            y = truncateToInt(metrics.boxBottom);
            width = boxWidth;
            height = boxHeight;
        }
    }
    GLStateShadow::viewport(x, y, width, height);
    GLStateShadow::activeTexture(GL_TEXTURE0);
    GLStateShadow::bindTexture(GL_TEXTURE_2D, texture);
    // Texel for pixel, every pixel centre samples a texel centre: the nearest texel is what
    // linear filtering gives there, and a software rasteriser fetches one texel instead of four.
    // The texture's own filter (linear, for its other uses) comes back after the draw.
    const bool oneToOne = textureWidth > 0 && width == textureWidth && height == textureHeight;
    if (oneToOne) {
        GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    const DrawingBufferProgram* program = glContext->getPresentProgram();
    GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    GLStateShadow::useProgram(program->program);
    // Another user of the window context (a WebGL context drawing into it) may have disabled
    // the arrays since init.
    GLStateShadow::enableVertexAttribArray(GLuint(program->positionLocation));
    GLStateShadow::enableVertexAttribArray(GLuint(program->coordLocation));
    // A stride of 16 is four floats per vertex: the position at offset 0 and the coordinate at
    // offset 8, read from the buffer bound above.
    GLStateShadow::vertexAttribPointer(GLuint(program->positionLocation), 2, GL_FLOAT, GL_FALSE,
                                       16, nullptr);
    GLStateShadow::vertexAttribPointer(GLuint(program->coordLocation), 2, GL_FLOAT, GL_FALSE, 16,
                                       reinterpret_cast<const void*>(uintptr_t(8)));
    GLStateShadow::clear(GL_COLOR_BUFFER_BIT);
    GLStateShadow::drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (oneToOne) {
        // Linear is set back whatever the filter was before, matching the texture's other uses.
        GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        GLStateShadow::texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

}  // namespace velmo
