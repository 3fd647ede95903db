// WebGL context: the GL context choice, drawing into the window and through a child context,
// sizing, viewport mapping, getParameter, object deletion, validation, extensions and the
// context's death.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "WebGLTestHost.h"
#include "runtime/core/Options.h"
#include "runtime/graphics/DrawingBuffer.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/graphics/webgl/WebGLExtensions.h"

namespace velmo::test {
namespace {

const char* const kVertexShader =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_coord;\n"
    "varying vec2 v_coord;\n"
    "void main() { v_coord = a_coord; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
const char* const kFragmentShader =
    "precision mediump float;\n"
    "uniform sampler2D u_texture;\n"
    "varying vec2 v_coord;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_coord); }\n";

// A triangle over the lower-left half of the canvas, textured with a 2 × 2 picture (red, green
// on the first row; blue, white on the second) on a dark grey clear.
void drawTexturedTriangle(WebGLContext& gl, int width, int height) {
    ObjectRef<WebGLShader> vs = gl.createShader(GL_VERTEX_SHADER);
    gl.shaderSource(vs.get(), kVertexShader);
    gl.compileShader(vs.get());
    ObjectRef<WebGLShader> fs = gl.createShader(GL_FRAGMENT_SHADER);
    gl.shaderSource(fs.get(), kFragmentShader);
    gl.compileShader(fs.get());
    ObjectRef<WebGLProgram> program = gl.createProgram();
    gl.attachShader(program.get(), vs.get());
    gl.attachShader(program.get(), fs.get());
    gl.linkProgram(program.get());
    ASSERT_EQ(gl.getProgramParameter(program.get(), GL_LINK_STATUS), 1)
        << gl.getProgramInfoLog(program.get());
    gl.useProgram(program.get());

    const float vertices[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1};
    ObjectRef<WebGLBuffer> buffer = gl.createBuffer();
    gl.bindBuffer(GL_ARRAY_BUFFER, buffer.get());
    gl.bufferDataRaw(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    int32_t position = gl.getAttribLocation(program.get(), "a_position");
    int32_t coord = gl.getAttribLocation(program.get(), "a_coord");
    gl.enableVertexAttribArray(uint32_t(position));
    gl.vertexAttribPointer(uint32_t(position), 2, GL_FLOAT, false, 16, 0);
    gl.enableVertexAttribArray(uint32_t(coord));
    gl.vertexAttribPointer(uint32_t(coord), 2, GL_FLOAT, false, 16, 8);

    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ObjectRef<WebGLTexture> texture = gl.createTexture();
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D, texture.get());
    gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels,
                  sizeof(texels));
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.uniform1i(gl.getUniformLocationRaw(program.get(), "u_texture"), 0);

    gl.viewport(0, 0, width, height);
    gl.clearColor(0.25f, 0.25f, 0.25f, 1);
    gl.clear(GL_COLOR_BUFFER_BIT);
    gl.drawArrays(GL_TRIANGLES, 0, 3);
}

// Tolerance of the golden compares: llvmpipe is exact run to run; 2 allows a driver's rounding.
constexpr int kTolerance = 2;

TEST_F(WebGLTest, TexturedTriangleDrawnIntoTheWindowFramebuffer) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    ASSERT_EQ(gl->getGLContext(), host->window.get());
    drawTexturedTriangle(*gl, kWidth, kHeight);
    EXPECT_TRUE(host->window->getHasContent());
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, host->window->getFramebuffer());
    EXPECT_TRUE(matchesGolden(readFramebuffer(0, 0, kWidth, kHeight), "webgl_triangle.png",
                              kTolerance));
}

TEST_F(WebGLTest, TexturedTriangleDrawnInAChildContextAndPresentedIntoTheWindow) {
    host->mode = RuntimeMode::MiniGame;  // a mini-game: every WebGL context draws into a child context
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    ASSERT_NE(gl->getGLContext(), host->window.get());
    ASSERT_NE(gl->getColorTexture(), nullptr);
    drawTexturedTriangle(*gl, kWidth, kHeight);
    EXPECT_FALSE(host->window->getHasContent());

    gl->drawToDrawingBuffer();
    EXPECT_EQ(host->window->getAttached(), gl.get());
    host->window->endFrame();
    host->window->makeCurrent();
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, host->window->getFramebuffer());
    // The same picture as drawn straight into the window.
    EXPECT_TRUE(matchesGolden(readFramebuffer(0, 0, kWidth, kHeight), "webgl_triangle.png",
                              kTolerance));
    // A second call changes nothing.
    gl->drawToDrawingBuffer();
    EXPECT_EQ(host->window->getAttached(), gl.get());
}

std::string describe(const ScriptValue& v);

// The player forgets the window's content at the start of each frame; a child whose picture the
// window presents must mark it again in each frame it draws into its own buffer, or its picture
// reaches the screen once and then the window stays black.
TEST_F(WebGLTest, AChildThatTheWindowPresentsMarksTheWindowsContentEachFrameItDraws) {
    auto presented = makeCanvas(true);
    auto gl = makeContext(presented.get());
    auto other = makeCanvas(false);
    auto hidden = makeContext(other.get());
    gl->clear(GL_COLOR_BUFFER_BIT);  // gl takes the window, the next ones get children
    hidden->clear(GL_COLOR_BUFFER_BIT);
    ASSERT_NE(hidden->getGLContext(), host->window.get());
    hidden->drawToDrawingBuffer();
    ASSERT_EQ(host->window->getAttached(), hidden.get());
    ObjectRef<WebGLFramebuffer> offscreen = hidden->createFramebuffer();
    struct Step {
        const char* what;
        std::function<void()> draw;
        bool content;
    };
    const Step steps[] = {
        {"a clear of its buffer", [&] { hidden->clear(GL_COLOR_BUFFER_BIT); }, true},
        {"nothing drawn", [] {}, false},
        {"a clear of a framebuffer of its own",
         [&] {
             hidden->bindFramebuffer(GL_FRAMEBUFFER, offscreen.get());
             hidden->clear(GL_COLOR_BUFFER_BIT);
             hidden->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
         },
         false},
    };
    for (const Step& step : steps) {
        host->window->setHasContent(false);  // the player's frame start
        hidden->drawToDrawingBuffer();
        step.draw();
        EXPECT_EQ(host->window->getHasContent(), step.content) << step.what;
    }
    // A child the window does not present marks nothing.
    auto third = makeCanvas(false);
    auto unseen = makeContext(third.get());
    unseen->clear(GL_COLOR_BUFFER_BIT);
    host->window->setHasContent(false);
    unseen->clear(GL_COLOR_BUFFER_BIT);
    EXPECT_FALSE(host->window->getHasContent());
}

// The window coming back to the context that draws into it (its owner let go of it) keeps what
// the script set: the boxes, the clear colour, the unpack flags.
TEST_F(WebGLTest, TheWindowComingBackToItsContextKeepsTheScriptsState) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    gl->viewport(1, 2, 20, 10);
    gl->scissor(3, 4, 5, 6);
    gl->clearColor(0.5f, 0.25f, 0.125f, 1);
    gl->pixelStorei(kUnpackPremultiplyAlphaWebGL, 1);
    ASSERT_EQ(gl->getGLContext(), host->window.get());
    host->window->setAttached(nullptr);
    host->adoptMainCanvas(canvas.get());
    gl->drawToDrawingBuffer();
    EXPECT_EQ(host->window->getAttached(), gl.get());
    EXPECT_EQ(describe(gl->getParameter(GL_VIEWPORT)), "[1,2,20,10]");
    EXPECT_EQ(describe(gl->getParameter(GL_SCISSOR_BOX)), "[3,4,5,6]");
    EXPECT_EQ(describe(gl->getParameter(GL_COLOR_CLEAR_VALUE)), "[0.5,0.25,0.125,1]");
    EXPECT_EQ(describe(gl->getParameter(kUnpackPremultiplyAlphaWebGL)), "true");
}

TEST_F(WebGLTest, GLContextChoiceByCanvasAndMode) {
    // Outside mini-games only the main canvas draws straight into the window: a canvas outside
    // the document, drawn before it is shown or never shown, gets a child with its own buffer.
    auto first = makeCanvas(false);
    auto second = makeCanvas(false);
    auto a = makeContext(first.get());
    auto b = makeContext(second.get());
    EXPECT_EQ(a->getGLContext(), nullptr) << "a non-main canvas attaches at its first operation";
    a->clear(GL_COLOR_BUFFER_BIT);
    b->clear(GL_COLOR_BUFFER_BIT);
    for (WebGLContext* child : {a.get(), b.get()}) {
        ASSERT_NE(child->getGLContext(), nullptr);
        EXPECT_EQ(child->getGLContext()->getParent(), host->window.get());
        ASSERT_NE(child->getColorTexture(), nullptr);
        EXPECT_NE(child->getColorTexture()->name(), 0u);
        // The child's colour texture is its framebuffer's colour attachment, of the canvas size.
        child->makeCurrent();
        EXPECT_EQ(child->checkFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    EXPECT_EQ(host->window->getAttached(), nullptr) << "neither is shown";
    auto shown = makeCanvas(true);
    auto main = makeContext(shown.get());
    EXPECT_EQ(main->getGLContext(), host->window.get());
    EXPECT_EQ(main->getColorTexture(), nullptr);
    // The same canvas answers the same context; another type answers none.
    EXPECT_EQ(HTMLCanvasElement::getContext(first.get(), 1, 0).get(), a.get());
    EXPECT_EQ(HTMLCanvasElement::getContext(first.get(), 0, 0).get(), nullptr);
}

TEST_F(WebGLTest, ResizeClampsToTheMaxTextureSizeWithAWarning) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    gl->setMaxTextureSize(4096);
    gl->resize(5000, 100);
    EXPECT_TRUE(logged("CanvasResize(5000, 100) exceeds the limitted size(4096) of this device."));
    EXPECT_EQ(gl->getWidth(), 4096);
    EXPECT_EQ(gl->getHeight(), 100);
    clearLog();
    gl->resize(300, 200);
    EXPECT_FALSE(logged("CanvasResize"));
    EXPECT_EQ(gl->getWidth(), 300);

    // Through the canvas: a child context gets its colour storage at the new size.
    auto other = makeCanvas(false, 8, 8);
    auto child = makeContext(other.get());
    child->clear(GL_COLOR_BUFFER_BIT);
    ASSERT_NE(child->getColorTexture(), nullptr);
    HTMLCanvasElement::setWidth(other.get(), 20);
    HTMLCanvasElement::setHeight(other.get(), -1);  // ignored
    EXPECT_EQ(child->getWidth(), 20);
    EXPECT_EQ(child->getHeight(), 8);
    EXPECT_EQ(child->checkFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
}

std::vector<int32_t> boxOf(WebGLContext& gl, GLenum pname) {
    ScriptValue v = gl.getParameter(pname);
    std::vector<int32_t> box(4, -2);
    if (v.tag() == kScriptInt32Array && v.byteLength() == 16)
        std::memcpy(box.data(), v.bytes(), 16);
    return box;
}

std::vector<int32_t> glBox(GLenum pname) {
    GLint box[4] = {-3, -3, -3, -3};
    glGetIntegerv(pname, box);
    return std::vector<int32_t>(box, box + 4);
}

// The script's boxes are in its drawing buffer's pixels, whatever framebuffer is bound; GL gets
// them mapped onto the window's pixels only while the window's own framebuffer is bound.
TEST_F(WebGLTest, ViewportAndScissorMapOntoTheScreenOnlyForTheWindowFramebuffer) {
    // A 100 × 50 canvas stretched to 200 × 100 points, 40 points from the top of a 200 × 140
    // view: scale 2, offset (0, 40) from the top, so its bottom edge is the view's (GL counts
    // rows up from the bottom).
    ScreenMetrics::setViewSize(1, 200, 140);
    setCanvasBox(100, 50, 200, 100, 0, 40);
    ASSERT_FLOAT_EQ(ScreenMetrics::getScaleX(), 2);
    ASSERT_FLOAT_EQ(ScreenMetrics::getOffsetY(), 40);
    auto canvas = makeCanvas(true, 100, 50);
    auto gl = makeContext(canvas.get());
    gl->viewport(0, 0, 100, 50);
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::vector<int32_t>{0, 0, 200, 100}));
    EXPECT_EQ(boxOf(*gl, GL_VIEWPORT), (std::vector<int32_t>{0, 0, 100, 50}));
    gl->scissor(10, 5, 20, 10);
    EXPECT_EQ(glBox(GL_SCISSOR_BOX), (std::vector<int32_t>{20, 10, 40, 20}));
    EXPECT_EQ(boxOf(*gl, GL_SCISSOR_BOX), (std::vector<int32_t>{10, 5, 20, 10}));

    auto fb = gl->createFramebuffer();
    gl->bindFramebuffer(GL_FRAMEBUFFER, fb.get());
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::vector<int32_t>{0, 0, 100, 50}))
        << "binding a framebuffer re-applies the box as given";
    EXPECT_EQ(glBox(GL_SCISSOR_BOX), (std::vector<int32_t>{10, 5, 20, 10}));
    gl->viewport(0, 0, 50, 25);
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::vector<int32_t>{0, 0, 50, 25}));
    EXPECT_EQ(boxOf(*gl, GL_VIEWPORT), (std::vector<int32_t>{0, 0, 50, 25}));
    gl->bindFramebuffer(GL_RENDERBUFFER, nullptr);  // another target: nothing
    EXPECT_EQ(gl->getFramebuffer(), fb.get());
    gl->deleteFramebuffer(fb.get());  // the bound one: the window's framebuffer again, mapped
    EXPECT_EQ(gl->getFramebuffer(), nullptr);
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::vector<int32_t>{0, 0, 100, 50}));
    EXPECT_EQ(boxOf(*gl, GL_VIEWPORT), (std::vector<int32_t>{0, 0, 50, 25}));
}

// A canvas with no CSS size is its buffer's size in the window, hanging from the window's
// top-left corner as a browser places it; whatever reads the window's pixels back for the script
// reads them from the canvas's corner, not the window's.
TEST_F(WebGLTest, ACanvasWithoutCssSizeHangsFromTheTopLeftAndReadsBackFromItsCorner) {
    // A 16 × 8 canvas in a 32 × 32 window: GL has its box at rows 24 to 31.
    setCanvasBox(16, 8, 16, 8, 0, 0);
    auto canvas = makeCanvas(true, 16, 8);
    auto gl = makeContext(canvas.get());
    ASSERT_EQ(gl->getGLContext(), host->window.get());
    gl->clearColor(0, 0, 1, 1);
    gl->clear(GL_COLOR_BUFFER_BIT);
    gl->enable(GL_SCISSOR_TEST);
    gl->scissor(0, 0, 4, 2);  // the canvas's bottom-left corner, red
    gl->clearColor(1, 0, 0, 1);
    gl->clear(GL_COLOR_BUFFER_BIT);
    gl->disable(GL_SCISSOR_TEST);

    const uint32_t red = 0xFF0000FF, blue = 0x0000FFFF;
    Picture window = readFramebuffer(0, 0, kWidth, kHeight);
    EXPECT_EQ(window.at(0, 7), red) << "the canvas's bottom-left corner, 8 rows from the top";
    EXPECT_EQ(window.at(3, 6), red);
    EXPECT_EQ(window.at(0, 8), blue) << "below the canvas";
    EXPECT_EQ(window.at(0, kHeight - 1), blue) << "the window's bottom-left corner";

    // Each way the script reads the picture back, at the canvas's bottom-left corner and just
    // beside the red.
    struct Read {
        const char* how;
        std::function<uint32_t(int x, int y)> pixel;
    };
    auto rgba = [](const uint8_t* p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    };
    const Read reads[] = {
        {"readPixels",
         [&](int x, int y) {
             uint8_t out[4] = {};
             gl->readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out, 1, sizeof(out));
             return rgba(out);
         }},
        {"copyTexImage2D",
         [&](int x, int y) {
             auto texture = gl->createTexture();
             gl->bindTexture(GL_TEXTURE_2D, texture.get());
             gl->copyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, x, y, 1, 1, 0);
             return texel(texture.get(), 0, 0);
         }},
        {"the canvas as a texture (top row first)",
         [&](int x, int y) {
             ObjectRef<WebGLTexture> texture = gl->getTexture();
             return texel(texture.get(), x, 7 - y);
         }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.how);
        EXPECT_EQ(read.pixel(0, 0), red);
        EXPECT_EQ(read.pixel(3, 1), red);
        EXPECT_EQ(read.pixel(4, 0), blue);
        EXPECT_EQ(read.pixel(0, 2), blue);
    }
}

// Before anything sets them, the boxes are the whole drawing buffer in its own pixels, at any
// screen scale: the canvas's size for a canvas drawing into the window (GL then holds the
// window's whole picture) and for a child; a page that puts the viewport back through the getter
// each frame draws at the same size every time.
TEST_F(WebGLTest, ViewportAndScissorAreTheDrawingBuffersFromTheStart) {
    for (float scale : {1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        const int side = int(float(kWidth) / scale);
        ScreenMetrics::setViewSize(1, kWidth, kHeight);
        setCanvasBox(side, side, kWidth, kHeight, 0, 0);
        ASSERT_FLOAT_EQ(ScreenMetrics::getScaleX(), float(kWidth) / float(side));
        auto canvas = makeCanvas(true, side, side);
        auto gl = makeContext(canvas.get());
        EXPECT_EQ(boxOf(*gl, GL_VIEWPORT), (std::vector<int32_t>{0, 0, side, side}));
        EXPECT_EQ(boxOf(*gl, GL_SCISSOR_BOX), (std::vector<int32_t>{0, 0, side, side}));
        const std::vector<int32_t> whole = {0, 0, kWidth, kHeight};
        EXPECT_EQ(glBox(GL_VIEWPORT), whole);
        for (int frame = 0; frame < 3; ++frame) {
            std::vector<int32_t> saved = boxOf(*gl, GL_VIEWPORT);
            gl->viewport(saved[0], saved[1], saved[2], saved[3]);
        }
        EXPECT_EQ(glBox(GL_VIEWPORT), whole);
        EXPECT_EQ(glBox(GL_SCISSOR_BOX), whole);
        gl = nullptr;
        host->window->setAttached(nullptr);
        host->mainCanvas = nullptr;
    }
    auto onscreen = makeCanvas(true);
    auto main = makeContext(onscreen.get());
    auto offscreen = makeCanvas(false, 20, 10);
    auto child = makeContext(offscreen.get());
    child->makeCurrent();
    ASSERT_NE(child->getGLContext(), host->window.get());
    EXPECT_EQ(boxOf(*child, GL_VIEWPORT), (std::vector<int32_t>{0, 0, 20, 10}));
    EXPECT_EQ(boxOf(*child, GL_SCISSOR_BOX), (std::vector<int32_t>{0, 0, 20, 10}));
    // A new drawing buffer keeps the boxes the script set, in GL too.
    child->viewport(1, 1, 8, 4);
    HTMLCanvasElement::setWidth(offscreen.get(), 40);
    EXPECT_EQ(boxOf(*child, GL_VIEWPORT), (std::vector<int32_t>{1, 1, 8, 4}));
    EXPECT_EQ(glBox(GL_VIEWPORT), (std::vector<int32_t>{1, 1, 8, 4}));
    EXPECT_EQ(glBox(GL_SCISSOR_BOX), (std::vector<int32_t>{0, 0, 20, 10}));
}

// ---- getParameter ---------------------------------------------------------------------------

std::string describe(const ScriptValue& v) {
    char buf[64];
    switch (v.tag()) {
    case kScriptUndefined:
        return "undefined";
    case kScriptBoolean:
        return v.toBool() ? "true" : "false";
    case kScriptNumber:
        std::snprintf(buf, sizeof(buf), "%g", v.numberValue());
        return buf;
    case kScriptString:
        return std::string("'") + v.text() + "'";
    case kScriptObject:
        return v.isNull() ? "null" : "object";
    default:
        break;
    }
    std::string s;
    uint32_t n = v.count();
    for (uint32_t i = 0; i < n; ++i) {
        if (i)
            s += ",";
        switch (v.tag()) {
        case kScriptInt32Array: s += std::to_string(reinterpret_cast<int32_t*>(v.bytes())[i]); break;
        case kScriptUint32Array: s += std::to_string(reinterpret_cast<uint32_t*>(v.bytes())[i]); break;
        case kScriptUint8Array: s += std::to_string(v.bytes()[i]); break;
        case kScriptFloat32Array:
            std::snprintf(buf, sizeof(buf), "%g", double(reinterpret_cast<float*>(v.bytes())[i]));
            s += buf;
            break;
        default: s += "?";
        }
    }
    return "[" + s + "]";
}

TEST_F(WebGLTest, GetParameterAnswersByKind) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    gl->clearColor(0.5f, 0.25f, 0, 1);
    gl->colorMask(true, false, true, false);
    gl->enable(GL_BLEND);
    gl->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->pixelStorei(kUnpackFlipYWebGL, 1);
    gl->pixelStorei(GL_PACK_ALIGNMENT, 8);
    gl->lineWidth(1);
    gl->stencilFunc(GL_EQUAL, 3, 0xFF);
    gl->viewport(1, 2, 30, 28);
    gl->setMaxTextureSize(2048);

    struct Case {
        GLenum pname;
        const char* expected;  // null: only the kind is checked
        uint32_t tag;
    };
    const Case cases[] = {
        {GL_VIEWPORT, "[1,2,30,28]", kScriptInt32Array},
        {GL_MAX_VIEWPORT_DIMS, nullptr, kScriptInt32Array},
        {GL_COLOR_CLEAR_VALUE, "[0.5,0.25,0,1]", kScriptFloat32Array},
        {GL_DEPTH_RANGE, "[0,1]", kScriptFloat32Array},
        {GL_ALIASED_LINE_WIDTH_RANGE, nullptr, kScriptFloat32Array},
        {GL_COLOR_WRITEMASK, "[1,0,1,0]", kScriptUint8Array},
        {GL_COMPRESSED_TEXTURE_FORMATS, nullptr, kScriptUint32Array},
        {GL_ARRAY_BUFFER_BINDING, "null", kScriptObject},
        {GL_CURRENT_PROGRAM, "null", kScriptObject},
        {GL_TEXTURE_BINDING_2D, "null", kScriptObject},
        {GL_VERSION, "'WebGL 1.0 (OpenGL ES 2.0 Mesa", kScriptString},
        {GL_RENDERER, nullptr, kScriptString},
        {GL_MAX_TEXTURE_SIZE, "2048", kScriptNumber},
        {kUnpackFlipYWebGL, "true", kScriptBoolean},
        {kUnpackPremultiplyAlphaWebGL, "false", kScriptBoolean},
        {GL_BLEND, "true", kScriptBoolean},
        {GL_DEPTH_TEST, "false", kScriptBoolean},
        {GL_BLEND_SRC_RGB, "770", kScriptNumber},
        {GL_STENCIL_FUNC, "514", kScriptNumber},
        {GL_STENCIL_VALUE_MASK, "255", kScriptNumber},
        {GL_STENCIL_WRITEMASK, nullptr, kScriptNumber},
        {GL_STENCIL_REF, "3", kScriptNumber},
        {GL_PACK_ALIGNMENT, "8", kScriptNumber},
        {GL_STENCIL_BITS, "8", kScriptNumber},
        {GL_MAX_VERTEX_ATTRIBS, "16", kScriptNumber},
        {GL_LINE_WIDTH, "1", kScriptNumber},
        {GL_DEPTH_CLEAR_VALUE, "1", kScriptNumber},
        {GL_TEXTURE_2D, "undefined", kScriptUndefined},  // not a parameter
    };
    for (const Case& c : cases) {
        ScriptValue v = gl->getParameter(c.pname);
        EXPECT_EQ(v.tag(), c.tag) << "pname 0x" << std::hex << c.pname;
        if (c.expected) {
            EXPECT_EQ(describe(v).rfind(c.expected, 0), 0u)
                << "pname 0x" << std::hex << c.pname << " gave " << describe(v);
        }
    }
    glGetError();

    // Objects come from the context's own references and the shadow's unit record.
    auto texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    EXPECT_EQ(gl->getParameter(GL_TEXTURE_BINDING_2D).object(), texture.get());
    // A plain bind through the shadow (as the 2D canvas binds) changes the name, not the object.
    GLStateShadow::bindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(gl->getParameter(GL_TEXTURE_BINDING_2D).object(), texture.get());
    auto buffer = gl->createBuffer();
    gl->bindBuffer(GL_ARRAY_BUFFER, buffer.get());
    gl->bindBuffer(GL_ARRAY_BUFFER, nullptr);  // none: nothing at all
    EXPECT_EQ(gl->getParameter(GL_ARRAY_BUFFER_BINDING).object(), buffer.get());
}

// On the software rasteriser the context reports WebGL 1's least texture units, 8, and refuses
// a unit past them as it refuses any unit past its count; the option "webglDriverTextureUnits"
// reports and allows the driver's own.
TEST_F(WebGLTest, TextureUnitsOnTheSoftwareRasteriser) {
    GLint driver = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &driver);
    ASSERT_GT(driver, 8) << "the test bed's driver is llvmpipe";
    for (bool driverCounts : {false, true}) {
        if (driverCounts)
            Options::shared().set("webglDriverTextureUnits", "true");
        auto canvas = makeCanvas(false);
        auto gl = makeContext(canvas.get());
        const int32_t expected = driverCounts ? driver : 8;
        EXPECT_EQ(gl->getParameter(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS).numberValue(), expected);
        EXPECT_EQ(gl->getParameter(GL_MAX_TEXTURE_IMAGE_UNITS).numberValue(),
                  driverCounts ? gl->getTextureUnits().fragment : 8);
        EXPECT_LE(gl->getParameter(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS).numberValue(), expected);
        gl->getError();
        gl->activeTexture(GL_TEXTURE0 + GLenum(expected) - 1);
        EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(gl->getParameter(GL_ACTIVE_TEXTURE).numberValue(), GL_TEXTURE0 + expected - 1);
        gl->activeTexture(GL_TEXTURE0 + GLenum(expected));
        EXPECT_EQ(gl->getError(), GLenum(GL_INVALID_ENUM));
        EXPECT_EQ(gl->getParameter(GL_ACTIVE_TEXTURE).numberValue(), GL_TEXTURE0 + expected - 1)
            << "the refused unit did not become active";
        gl->activeTexture(GL_TEXTURE0 - 1);
        EXPECT_EQ(gl->getError(), GLenum(GL_INVALID_ENUM));
        EXPECT_TRUE(logged("WebGL.activeTexture: Error(GL_INVALID_ENUM)"));
        Options::shared().remove("webglDriverTextureUnits");
    }
}

// ---- Objects and validation -----------------------------------------------------------------

TEST_F(WebGLTest, DeletedObjectsGiveUpTheirNamesAndBindings) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    auto texture = gl->createTexture();
    gl->activeTexture(GL_TEXTURE0);
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->activeTexture(GL_TEXTURE1);
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    EXPECT_EQ(texture->refCountForTesting(), 3);
    gl->deleteTexture(texture.get());
    EXPECT_EQ(texture->name(), 0u);
    EXPECT_EQ(texture->refCountForTesting(), 1) << "both unit references are released";

    auto vs = gl->createShader(GL_VERTEX_SHADER);
    auto vs2 = gl->createShader(GL_VERTEX_SHADER);
    auto program = gl->createProgram();
    gl->attachShader(program.get(), vs.get());
    EXPECT_FALSE(logged("attachShader attachShader error"));
    gl->attachShader(program.get(), vs2.get());
    EXPECT_TRUE(logged("attachShader attachShader error"));
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION))
        << "GL is still asked to attach the second shader (and refuses)";
    gl->detachShader(program.get(), vs2.get());
    EXPECT_TRUE(logged("detachShader detachShader error"));

    gl->useProgram(program.get());
    gl->deleteProgram(program.get());
    EXPECT_TRUE(gl->getParameter(GL_CURRENT_PROGRAM).isNull());
    EXPECT_EQ(program->name(), 0u);

    auto buffer = gl->createBuffer();
    gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer.get());
    gl->deleteBuffer(buffer.get());
    EXPECT_EQ(gl->getElementArrayBuffer(), nullptr);
    EXPECT_FALSE(gl->isBuffer(buffer.get()));
    EXPECT_FALSE(gl->isTexture(nullptr));
}

TEST_F(WebGLTest, RenderbufferStorageFormats) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    auto rb = gl->createRenderbuffer();
    gl->bindRenderbuffer(GL_RENDERBUFFER, rb.get());
    struct Case {
        GLenum format;
        GLint stored;  // GL_RENDERBUFFER_INTERNAL_FORMAT afterwards; 0: refused
    };
    const Case cases[] = {
        {GL_RGBA4, GL_RGBA4},
        {GL_RGB565, GL_RGB565},
        {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT16},
        {GL_STENCIL_INDEX8, GL_STENCIL_INDEX8},
        {kDepthStencilWebGL, GL_DEPTH24_STENCIL8_OES},
        {GL_RGBA, 0},
    };
    for (const Case& c : cases) {
        clearLog();
        gl->renderbufferStorage(GL_RENDERBUFFER, GL_RGB5_A1, 4, 4);
        gl->renderbufferStorage(GL_RENDERBUFFER, c.format, 4, 4);
        GLint stored = gl->getRenderbufferParameter(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT);
        if (c.stored) {
            EXPECT_EQ(stored, c.stored) << std::hex << c.format;
        } else {
            EXPECT_EQ(stored, GL_RGB5_A1) << "a refused format makes no call";
            EXPECT_TRUE(logged("WebGL.renderbufferStorage: Error(GL_INVALID_ENUM): invalid internalformat"));
        }
    }
    EXPECT_EQ(gl->getRenderbufferParameter(GL_RENDERBUFFER, 0x8CAB /* RENDERBUFFER_SAMPLES */), -1);
}

// ---- Extensions -----------------------------------------------------------------------------

TEST_F(WebGLTest, MesaOffersThreeOfTheFourExtensions) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    EXPECT_EQ(gl->getSupportedExtensions(),
              (std::vector<std::string>{"WEBGL_compressed_texture_etc1", "OES_texture_float",
                                        "OES_standard_derivatives"}));
    ScriptValue ext = gl->getExtension("WEBKIT_OES_texture_float");
    ASSERT_NE(ext.object(), nullptr);
    EXPECT_STREQ(static_cast<WebGLExtension*>(ext.object())->getName(), "OES_texture_float");
    EXPECT_EQ(ext.object()->refCountForTesting(), 1) << "the value holds the only reference";
    EXPECT_TRUE(gl->getExtension("oes_texture_float").isNull());
    EXPECT_TRUE(logged("gl.getExtension(oes_texture_float) not implemented!"));
    EXPECT_TRUE(gl->getExtension("OES_element_index_uint").isNull());
    EXPECT_TRUE(gl->getExtension("WEBGL_compressed_texture_pvrtc").isNull());
}

TEST(WebGLExtensionSupport, NamesFromTheExtensionString) {
    struct Case {
        const char* glExtensions;
        const char* name;
        uint32_t id;
    };
    const Case cases[] = {
        {"GL_OES_texture_float GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc",
         kExtCompressedTexturePVRTC},
        {"GL_OES_texture_float", "MOZ_OES_texture_float", kExtOESTextureFloat},
        {"GL_OES_texture_float", "OP_OES_texture_float", kExtOESTextureFloat},
        {"GL_OES_texture_float", "WEBKIT_MOZ_OES_texture_float", kExtNotImplemented},
        {"GL_OES_texture_float", "OES_TEXTURE_FLOAT", kExtNotImplemented},
        {"GL_OES_standard_derivatives ", "OES_standard_derivatives", kExtOESStandardDerivatives},
        {"GL_OES_standard_derivatives", "OES_standard_derivatives", kExtOESStandardDerivatives},
        {"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1",
         kExtCompressedTextureETC1},
        {"GL_OES_element_index_uint", "OES_element_index_uint", kExtNotImplemented},
        {"", "OES_texture_float", kExtNotImplemented},
        {nullptr, "OES_texture_float", kExtNotImplemented},
    };
    for (const Case& c : cases) {
        ExtensionSupport support(c.glExtensions);
        EXPECT_EQ(support.lookupId(c.name), c.id)
            << (c.glExtensions ? c.glExtensions : "(none)") << " / " << c.name;
    }
    // The piece after the last space is a name too, even an empty one.
    EXPECT_TRUE(ExtensionSupport("A B ").hasGLExtension(""));
    ExtensionSupport all("GL_OES_standard_derivatives GL_OES_texture_float "
                         "GL_OES_compressed_ETC1_RGB8_texture GL_IMG_texture_compression_pvrtc");
    EXPECT_EQ(all.supportedList(),
              (std::vector<std::string>{"WEBGL_compressed_texture_pvrtc",
                                        "WEBGL_compressed_texture_etc1", "OES_texture_float",
                                        "OES_standard_derivatives"}));
}

TEST_F(WebGLTest, PVRTCExtensionAddsItsFormatsOnce) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    gl->setExtensionSupport(std::make_unique<ExtensionSupport>("GL_IMG_texture_compression_pvrtc"));
    ScriptValue a = gl->getExtension("WEBGL_compressed_texture_pvrtc");
    ScriptValue b = gl->getExtension("WEBGL_compressed_texture_pvrtc");
    ASSERT_NE(a.object(), nullptr);
    EXPECT_NE(a.object(), b.object()) << "every call makes a new object";
    EXPECT_EQ(gl->compressedTextureFormats(),
              (std::vector<uint32_t>{35840, 35841, 35842, 35843}));
}

// ---- Death ----------------------------------------------------------------------------------

TEST_F(WebGLTest, ADeadContextLeavesNoPointerBehind) {
    auto first = makeCanvas(true);
    auto direct = makeContext(first.get());
    auto second = makeCanvas(false);
    {
        // A child presented through the window.
        auto child = makeContext(second.get());
        child->clear(GL_COLOR_BUFFER_BIT);
        child->drawToDrawingBuffer();
        ASSERT_EQ(host->window->getAttached(), child.get());
        ASSERT_NE(host->window->getDrawingBuffer()->getTexture(), 0u);
        ASSERT_EQ(second->context, child.get());
    }
    // The canvas holds no count: the context is gone, and so is every pointer to it.
    EXPECT_EQ(second->context, nullptr);
    EXPECT_EQ(host->window->getAttached(), nullptr);
    EXPECT_EQ(host->window->getDrawingBuffer()->getTexture(), 0u);
    host->window->endFrame();  // presents nothing, touches nothing freed
    EXPECT_NE(HTMLCanvasElement::getContext(second.get(), 1, 0).get(), nullptr)
        << "a later getContext makes a new context";

    // The window's own context takes the window back, and clears it when it dies.
    direct->drawToDrawingBuffer();
    EXPECT_EQ(host->window->getAttached(), direct.get());
    direct = nullptr;
    EXPECT_EQ(host->window->getAttached(), nullptr);
    EXPECT_EQ(first->context, nullptr);
}

}  // namespace
}  // namespace velmo::test
