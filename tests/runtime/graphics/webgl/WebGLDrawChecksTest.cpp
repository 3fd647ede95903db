// WebGL draw checks: a draw that would read an unbound, deleted or too short buffer is refused
// with its error kept for getError, the largest index of an element range is scanned once and
// forgotten when the indices change, a buffer serves one target, and a draw puts its vertex
// state back when another user of the window's GL context changed it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "WebGLTestHost.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/webgl/ElementArrayShadow.h"
#include "runtime/graphics/webgl/WebGLContext.h"

namespace velmo::test {
namespace {

TEST(ElementArrayShadow, LargestIndexOfARangeIsScannedOnceAndForgottenOnChange) {
    // The indices are read little-endian, as the UNSIGNED_INT row shows: bytes 4..7 (9, 0, 0, 1)
    // give 0x01000009. As bytes, the largest of all nine is the last one, 200, and bytes 1..3 (0,
    // 2, 1) give 2.
    const uint8_t bytes[] = {7, 0, 2, 1, 9, 0, 0, 1, 200};
    ElementArrayShadow shadow;
    ASSERT_TRUE(shadow.assign(bytes, sizeof bytes));
    struct Case {
        GLenum type;
        uint64_t offset;
        uint32_t count;
        int64_t largest;
    } cases[] = {
        {GL_UNSIGNED_BYTE, 0, 9, 200},
        {GL_UNSIGNED_BYTE, 1, 3, 2},
        {GL_UNSIGNED_BYTE, 8, 0, -1},                // no index
        {GL_UNSIGNED_SHORT, 0, 4, 0x0102},           // 0x0007, 0x0102, 0x0009, 0x0100
        {GL_UNSIGNED_SHORT, 2, 1, 0x0102},
        {GL_UNSIGNED_INT, 4, 1, 0x01000009},        // bytes 4..7: 9, 0, 0, 1
    };
    // Each case calls maxIndex once with a distinct (type, offset, count), so each non-empty one
    // adds one kept range and none is answered from another's entry.
    for (const Case& c : cases) {
        EXPECT_EQ(shadow.maxIndex(c.type, c.offset, c.count), c.largest)
            << "type " << c.type << " offset " << c.offset << " count " << c.count;
    }
    EXPECT_EQ(shadow.keptRanges(), 5u) << "every range but the empty one is kept";

    // Writing 250 over byte 2 drops every kept range, so the range at offset 1, count 3 is scanned
    // again and now sees 0, 250, 1 rather than answering the stale 2.
    const uint8_t big = 250;
    EXPECT_TRUE(shadow.update(2, &big, 1));
    EXPECT_EQ(shadow.keptRanges(), 0u);
    EXPECT_EQ(shadow.maxIndex(GL_UNSIGNED_BYTE, 1, 3), 250);
    // Offset 8 plus 2 bytes reaches byte 9 of a 9-byte buffer, one past its end.
    EXPECT_FALSE(shadow.update(8, bytes, 2)) << "past the end";
    // UINT64_MAX plus one length wraps to zero, so the bound check has to refuse this instead of
    // seeing a small end.
    EXPECT_FALSE(shadow.update(UINT64_MAX, bytes, 1));

    // A buffer drawn in more ranges than are kept scans again, within the bound.
    ASSERT_TRUE(shadow.assign(nullptr, 1024));
    // Every count makes a new range, so more ranges are asked for than can be kept. Each answer is
    // still 0, since storage assigned without data reads as zeros.
    for (uint32_t count = 1; count <= ElementArrayShadow::kMaxKeptRanges + 10; ++count)
        EXPECT_EQ(shadow.maxIndex(GL_UNSIGNED_BYTE, 0, count), 0);
    // Past the limit, ranges are rescanned instead of growing the kept set.
    EXPECT_LE(shadow.keptRanges(), ElementArrayShadow::kMaxKeptRanges);
}

// A program reading `a_position` (vec2) at location 0 and `a_shade` (float) at location 1 over
// a buffer of three vertices and an element buffer of the indices 0, 1, 2; both arrays enabled.
class WebGLDrawChecksTest : public WebGLTest {
protected:
    // buildScene runs here, and again before each table case, so every case starts from the same
    // objects and bindings.
    void SetUp() override {
        WebGLTest::SetUp();
        buildScene();
    }
    // A new main canvas and context with the scene.
    void buildScene() {
        // The old context and main canvas are dropped first, so a rebuild starts with no context
        // and no main canvas before makeCanvas(true) makes a new one.
        gl = nullptr;
        host->mainCanvas = nullptr;
        canvas = makeCanvas(true);
        gl = makeContext(canvas.get());
        auto vs = gl->createShader(GL_VERTEX_SHADER);
        gl->shaderSource(vs.get(),
                         "attribute vec2 a_position; attribute float a_shade; varying float v;"
                         "void main() { v = a_shade; gl_Position = vec4(a_position, 0.0, 1.0); }");
        gl->compileShader(vs.get());
        auto fs = gl->createShader(GL_FRAGMENT_SHADER);
        gl->shaderSource(fs.get(), "precision mediump float; varying float v;"
                                   "void main() { gl_FragColor = vec4(v, 1.0, 0.0, 1.0); }");
        gl->compileShader(fs.get());
        program = gl->createProgram();
        gl->attachShader(program.get(), vs.get());
        gl->attachShader(program.get(), fs.get());
        // Bound locations take effect only at link, so these calls must come before linkProgram.
        gl->bindAttribLocation(program.get(), 0, "a_position");
        gl->bindAttribLocation(program.get(), 1, "a_shade");
        gl->linkProgram(program.get());
        ASSERT_TRUE(program->linked) << gl->getProgramInfoLog(program.get());
        // attribLocations is checked as a bit set: bits 0 and 1 for the two bound locations.
        EXPECT_EQ(program->attribLocations, 0b11u);
        gl->useProgram(program.get());

        // Three vec2 vertices make 24 bytes, and three shades make 12 bytes.
        const float positions[] = {-1, -1, 1, -1, -1, 1};
        const float shades[] = {1, 1, 1};
        vertices = gl->createBuffer();
        gl->bindBuffer(GL_ARRAY_BUFFER, vertices.get());
        gl->bufferDataRaw(GL_ARRAY_BUFFER, sizeof positions, positions, GL_STATIC_DRAW);
        // vertexAttribPointer records the ARRAY_BUFFER bound at that moment, so attribute 0 keeps
        // reading `vertices` after the binding changes.
        gl->vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0);
        gl->enableVertexAttribArray(0);
        shading = gl->createBuffer();
        // After this the bound ARRAY_BUFFER stays `shading`. Cases that delete it also leave no
        // array buffer bound, and bufferSubData at 12 runs past its 12 bytes.
        gl->bindBuffer(GL_ARRAY_BUFFER, shading.get());
        gl->bufferDataRaw(GL_ARRAY_BUFFER, sizeof shades, shades, GL_STATIC_DRAW);
        gl->vertexAttribPointer(1, 1, GL_FLOAT, false, 0, 0);
        gl->enableVertexAttribArray(1);

        // The fourth index, 3, names a vertex that does not exist. A draw at byte offset 2 reads
        // 1, 2, 3, while one at offset 0 with count 3 stops at 2. Eight bytes in all, so five
        // shorts overrun.
        const uint16_t indices[] = {0, 1, 2, 3};
        elements = gl->createBuffer();
        gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements.get());
        gl->bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        gl->viewport(0, 0, kWidth, kHeight);
        ASSERT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
    }
    // The context is released before the canvas it draws into.
    void TearDown() override {
        gl = nullptr;
        canvas = nullptr;
        WebGLTest::TearDown();
    }

public:  // the cases below reach the objects
    // These are public so the table's lambdas, given the fixture, can delete or rebind them.
    ObjectRef<HTMLCanvasElement> canvas;
    ObjectRef<WebGLContext> gl;
    ObjectRef<WebGLProgram> program;
    ObjectRef<WebGLBuffer> vertices, shading, elements;
};

// Each case starts from the fixture's state, makes its calls and names the error kept and
// whether its last call reached GL as a draw.
TEST_F(WebGLDrawChecksTest, DrawsAreCheckedAgainstTheirBuffers) {
    using Calls = std::function<void(WebGLContext&, WebGLDrawChecksTest&)>;
    struct Case {
        const char* name;
        Calls calls;
        GLenum error;
        bool drawn;
    };
    // Worked bounds: offset 8 with stride 0 leaves (24 − 8) / 8 = 2 vertices. With stride 12,
    // vertex 1 ends at 12 + 8 = 20 ≤ 24, but vertex 2 ends at 32. Attribute 5 reads 16 bytes at
    // offset 8 of a 12-byte buffer, yet it is not refused because the program never reads it.
    const Case cases[] = {
        {"three vertices from three", [](auto& gl, auto&) { gl.drawArrays(GL_TRIANGLES, 0, 3); },
         GL_NO_ERROR, true},
        {"a fourth vertex", [](auto& gl, auto&) { gl.drawArrays(GL_TRIANGLES, 1, 3); },
         GL_INVALID_OPERATION, false},
        {"negative count", [](auto& gl, auto&) { gl.drawArrays(GL_TRIANGLES, 0, -3); },
         GL_INVALID_VALUE, false},
        {"nothing to draw", [](auto& gl, auto&) { gl.drawArrays(GL_TRIANGLES, 0, 0); },
         GL_NO_ERROR, false},
        {"largest index 2", [](auto& gl, auto&) {
             gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0); },
         GL_NO_ERROR, true},
        {"index 3 names a fourth vertex", [](auto& gl, auto&) {
             gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 2); },
         GL_INVALID_OPERATION, false},
        {"indices past the element buffer", [](auto& gl, auto&) {
             gl.drawElements(GL_TRIANGLES, 5, GL_UNSIGNED_SHORT, 0); },
         GL_INVALID_OPERATION, false},
        {"offset inside an index", [](auto& gl, auto&) {
             gl.drawElements(GL_TRIANGLES, 1, GL_UNSIGNED_SHORT, 1); },
         GL_INVALID_OPERATION, false},
        {"32-bit indices without their extension", [](auto& gl, auto&) {
             gl.drawElements(GL_TRIANGLES, 1, GL_UNSIGNED_INT, 0); },
         GL_INVALID_ENUM, false},
        {"no element buffer", [](auto& gl, auto& t) {
             gl.deleteBuffer(t.elements.get());
             gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0); },
         GL_INVALID_OPERATION, false},
        {"an attribute whose buffer was deleted", [](auto& gl, auto& t) {
             gl.deleteBuffer(t.shading.get());
             gl.drawArrays(GL_TRIANGLES, 0, 3); },
         GL_INVALID_OPERATION, false},
        {"a deleted buffer's attribute disabled", [](auto& gl, auto& t) {
             gl.deleteBuffer(t.shading.get());
             gl.disableVertexAttribArray(1);
             gl.drawArrays(GL_TRIANGLES, 0, 3); },
         GL_NO_ERROR, true},
        {"an offset with no array buffer", [](auto& gl, auto& t) {
             gl.deleteBuffer(t.shading.get());
             gl.vertexAttribPointer(1, 1, GL_FLOAT, false, 0, 4); },
         GL_INVALID_OPERATION, false},
        {"an attribute set with no array buffer", [](auto& gl, auto& t) {
             gl.deleteBuffer(t.shading.get());
             gl.vertexAttribPointer(1, 1, GL_FLOAT, false, 0, 0);
             gl.drawArrays(GL_TRIANGLES, 0, 1); },
         GL_INVALID_OPERATION, false},
        {"an offset that leaves two vertices", [](auto& gl, auto& t) {
             gl.bindBuffer(GL_ARRAY_BUFFER, t.vertices.get());
             gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 8);
             gl.drawArrays(GL_TRIANGLES, 0, 3); },
         GL_INVALID_OPERATION, false},
        {"a stride over the last vertex's end", [](auto& gl, auto& t) {
             gl.bindBuffer(GL_ARRAY_BUFFER, t.vertices.get());
             gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 12, 0);
             gl.drawArrays(GL_TRIANGLES, 0, 2); },
         GL_NO_ERROR, true},
        {"a stride past the end", [](auto& gl, auto& t) {
             gl.bindBuffer(GL_ARRAY_BUFFER, t.vertices.get());
             gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 12, 0);
             gl.drawArrays(GL_TRIANGLES, 0, 3); },
         GL_INVALID_OPERATION, false},
        {"an offset inside a float", [](auto& gl, auto&) {
             gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 2); },
         GL_INVALID_OPERATION, false},
        {"a stride over 255", [](auto& gl, auto&) {
             gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 256, 0); },
         GL_INVALID_VALUE, false},
        {"an enabled attribute the program does not read", [](auto& gl, auto& t) {
             gl.bindBuffer(GL_ARRAY_BUFFER, t.shading.get());
             gl.vertexAttribPointer(5, 4, GL_FLOAT, false, 0, 8);
             gl.enableVertexAttribArray(5);
             gl.drawArrays(GL_TRIANGLES, 0, 3); },
         GL_NO_ERROR, true},
        {"no program in use", [](auto& gl, auto&) {
             gl.useProgram(nullptr);
             gl.drawArrays(GL_TRIANGLES, 0, 3); },
         GL_INVALID_OPERATION, false},
        {"a program that did not link", [](auto& gl, auto&) {
             auto broken = gl.createProgram();
             gl.linkProgram(broken.get());
             gl.useProgram(broken.get()); },
         GL_INVALID_OPERATION, false},
        {"the program in use deleted, still in use", [](auto& gl, auto& t) {
             gl.deleteProgram(t.program.get());
             gl.drawArrays(GL_TRIANGLES, 0, 3); },
         GL_NO_ERROR, true},
        {"a buffer bound to the other target", [](auto& gl, auto& t) {
             gl.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.vertices.get()); },
         GL_INVALID_OPERATION, false},
        {"data with no buffer bound", [](auto& gl, auto& t) {
             gl.deleteBuffer(t.shading.get());
             const float one = 1;
             gl.bufferDataRaw(GL_ARRAY_BUFFER, 4, &one, GL_STATIC_DRAW); },
         GL_INVALID_OPERATION, false},
        {"sub-data past the end", [](auto& gl, auto&) {
             const float one = 1;
             gl.bufferSubData(GL_ARRAY_BUFFER, 12, 4, &one); },
         GL_INVALID_VALUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases delete buffers and programs and change bindings, so each one rebuilds the scene
        // rather than inheriting the previous case's damage.
        buildScene();
        clearLog();
        // The draw counter is a static shared across contexts, so it is zeroed before each case's
        // calls.
        GLStateShadow::drawCallsThisFrame = 0;
        c.calls(*gl, *this);
        // The first getError returns the kept error; the next call must return GL_NO_ERROR.
        EXPECT_EQ(gl->getError(), c.error);
        EXPECT_EQ(GLStateShadow::drawCallsThisFrame, c.drawn ? 1u : 0u);
        EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR)) << "one error is kept, answered once";
        // A log line under the "WebGL." prefix appears exactly when an error is kept.
        EXPECT_EQ(logged("WebGL."), c.error != GL_NO_ERROR);
    }
}

TEST_F(WebGLDrawChecksTest, ChangedIndicesAreCheckedAgain) {
    GLStateShadow::drawCallsThisFrame = 0;
    // One successful draw keeps one range: unsigned shorts, offset 0, count 3.
    gl->drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0);
    EXPECT_EQ(elements->elements.keptRanges(), 1u);
    const uint16_t far = 40;
    // Byte offset 2 is the second index, so the range 0, 1, 2 becomes 0, 40, 2. Only a forgotten
    // kept range makes the next draw see 40.
    gl->bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 2, sizeof far, &far);
    gl->drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0);
    EXPECT_EQ(gl->getError(), GLenum(GL_INVALID_OPERATION));
    EXPECT_TRUE(logged("WebGL.drawElements: Error(GL_INVALID_OPERATION): vertex 40 lies past the "
                       "end of attribute 0's buffer"));
    // New storage without data: all indices 0.
    gl->bufferData(GL_ELEMENT_ARRAY_BUFFER, ScriptValue::number(8.9), GL_STATIC_DRAW);
    // The size 8.9 gives 8 bytes (see byteLength below), that is four zero indices, so count 4
    // fits and every index names vertex 0.
    gl->drawElements(GL_TRIANGLES, 4, GL_UNSIGNED_SHORT, 0);
    EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
    // The draw with index 40 was refused, so only this draw and the first one count.
    EXPECT_EQ(GLStateShadow::drawCallsThisFrame, 2u);
    // Negative and huge sizes are refused and leave the previous 8-byte storage in place.
    for (double size : {-1.0, 1e300, -1e300}) {
        gl->bufferData(GL_ELEMENT_ARRAY_BUFFER, ScriptValue::number(size), GL_STATIC_DRAW);
        EXPECT_EQ(gl->getError(), GLenum(GL_INVALID_VALUE)) << size;
    }
    EXPECT_EQ(elements->byteLength, 8);
}

// Another user of the window's GL context (a 2D canvas, the drawing buffer) changes the program
// and the arrays between two WebGL draws: the second still draws what WebGL set.
TEST_F(WebGLTest, ADrawPutsBackTheVertexStateAnotherUserChanged) {
    auto canvas = makeCanvas(true);
    auto gl = makeContext(canvas.get());
    // The WebGL context shares the window's GL context, which is what lets the direct
    // GLStateShadow calls below disturb its state.
    ASSERT_EQ(gl->getGLContext(), host->window.get());
    auto vs = gl->createShader(GL_VERTEX_SHADER);
    gl->shaderSource(vs.get(),
                     "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }");
    gl->compileShader(vs.get());
    auto fs = gl->createShader(GL_FRAGMENT_SHADER);
    gl->shaderSource(fs.get(),
                     "precision mediump float; void main() { gl_FragColor = vec4(1.0); }");
    gl->compileShader(fs.get());
    auto program = gl->createProgram();
    gl->attachShader(program.get(), vs.get());
    gl->attachShader(program.get(), fs.get());
    gl->linkProgram(program.get());
    gl->useProgram(program.get());
    // This one triangle covers the whole clip square: its edges pass through (1, 1), so every
    // pixel of the viewport is drawn.
    const float fullScreen[] = {-1, -1, 3, -1, -1, 3};
    auto buffer = gl->createBuffer();
    gl->bindBuffer(GL_ARRAY_BUFFER, buffer.get());
    gl->bufferDataRaw(GL_ARRAY_BUFFER, sizeof fullScreen, fullScreen, GL_STATIC_DRAW);
    // The location is asked of the program rather than bound, so p holds whatever link assigned.
    GLuint p = uint32_t(gl->getAttribLocation(program.get(), "p"));
    gl->vertexAttribPointer(p, 2, GL_FLOAT, false, 0, 0);
    gl->enableVertexAttribArray(p);
    gl->viewport(0, 0, kWidth, kHeight);

    // The other user: its own program and buffer, the attribute pointed elsewhere and disabled.
    GLuint foreign = GLStateShadow::genBuffer();
    // These calls go straight to GLStateShadow, not through the WebGLContext: the other user's
    // program 0, its 8-byte buffer and the disabled attribute would leave the triangle undrawn.
    const float tiny[] = {0, 0};
    GLStateShadow::bindBuffer(GL_ARRAY_BUFFER, foreign);
    GLStateShadow::bufferData(GL_ARRAY_BUFFER, sizeof tiny, tiny, GL_STATIC_DRAW);
    GLStateShadow::vertexAttribPointer(p, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    GLStateShadow::disableVertexAttribArray(p);
    GLStateShadow::useProgram(0);

    gl->clearColor(0, 0, 0, 1);
    gl->clear(GL_COLOR_BUFFER_BIT);
    gl->drawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(gl->getError(), GLenum(GL_NO_ERROR));
    Picture picture = readFramebuffer(0, 0, kWidth, kHeight);
    // White in opposite corners shows the draw ran with WebGL's program and full-screen buffer,
    // not the state left by the other user.
    EXPECT_EQ(picture.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(picture.at(kWidth - 1, kHeight - 1), 0xFFFFFFFFu);
    // The foreign buffer is deleted through the same GLStateShadow path that created it.
    GLStateShadow::deleteBuffer(foreign);
}

}  // namespace
}  // namespace velmo::test
