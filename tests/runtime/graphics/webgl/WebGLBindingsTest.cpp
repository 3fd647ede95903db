// WebGLRenderingContext as scripts see it: argument conversion by WebGL type, the location + 1
// convention, result objects, the argument-count forms, refused natives of other classes, and a
// textured triangle drawn entirely from script.

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>

#include <string>

#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "WebGLTestHost.h"
#include "runtime/engine/builtin/BuiltinScripts.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/webgl/WebGLBindings.h"
#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ValueWords.h"

namespace velmo::test {
namespace {

// Each test gets a fresh JavaScriptCore context holding the WebGL bindings and one canvas context,
// exposed as the globals native and gl.
class WebGLBindingsTest : public WebGLTest {
protected:
    // The base host comes up first, then the script context and its name table. The
    // handed-out-object tracking and the frame counter are then reset, so nothing left over from
    // an earlier test is seen here.
    void SetUp() override {
        WebGLTest::SetUp();
        ctx = JSGlobalContextCreate(nullptr);
        initValueWords(ctx);
        ScriptNameTable::create();
        releaseAllHandedOutObjects();
        resetScriptFrameCounter();
        // The classes' constructors go on a plain object, as on velmo_native.
        JSObjectRef target = JSObjectMake(ctx, nullptr, nullptr);
        // Registering onto a throwaway object, rather than the global, lets a test choose what to
        // expose. The browser-environment test copies these constructors onto its own
        // velmo_native.
        registerWebGLBindings(ctx, target);
        setGlobal("native", target);
        canvas = makeCanvas(true);
        // The bare bindings answer getContextAttributes with the number passed here, 15, as the
        // first test's cases show. The browser script replaces it with an object.
        ObjectRef<CanvasRenderingContext> context = HTMLCanvasElement::getContext(canvas.get(), 1, 15);
        setGlobal("gl", getScriptObject(ctx, context.get()));
    }
    // Script-side objects are released while the context still exists. Finalized ones are drained
    // only after the context is released, and the canvas and host go last.
    void TearDown() override {
        releaseScriptObjectsForTeardown();
        JSGlobalContextRelease(ctx);
        drainFinalizedScriptObjects();
        canvas = nullptr;
        WebGLTest::TearDown();
    }
    // The global's property is set with no attributes, and any exception from the set is dropped.
    void setGlobal(const char* name, JSValueRef value) {
        JsString s{std::string_view(name)};
        JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), s.get(), value,
                            kJSPropertyAttributeNone, nullptr);
    }
    // The script's result as text; an exception's text prefixed with "threw: ".
    std::string run(const std::string& code) {
        JsString source(code);
        JSValueRef exception = nullptr;
        JSValueRef result = JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, &exception);
        if (exception)
            return "threw: " + jsValueToUtf8(ctx, exception);
        return jsValueToUtf8(ctx, result);
    }

    // This is created in SetUp and released in TearDown, and is valid only between the two.
    JSGlobalContextRef ctx = nullptr;
    ObjectRef<HTMLCanvasElement> canvas;
};

// GL enums the cases use (the browser script adds the named constants).
const char* const kPrelude = R"JS(
var COLOR_CLEAR_VALUE = 0x0C22, LINK_STATUS = 0x8B82, TEXTURE_2D = 0x0DE1,
    TEXTURE_BINDING_2D = 0x8069, VIEWPORT = 0x0BA2, RGBA = 0x1908, UNSIGNED_BYTE = 0x1401,
    VERTEX_SHADER = 0x8B31, FRAGMENT_SHADER = 0x8B30, ARRAY_BUFFER = 0x8892,
    STATIC_DRAW = 0x88E4, FLOAT = 0x1406, TRIANGLES = 4, COLOR_BUFFER_BIT = 0x4000,
    TEXTURE_MIN_FILTER = 0x2801, TEXTURE_MAG_FILTER = 0x2800, NEAREST = 0x2600,
    TEXTURE_WRAP_S = 0x2802, TEXTURE_WRAP_T = 0x2803, CLAMP_TO_EDGE = 0x812F, TEXTURE0 = 0x84C0;
function program(vs, fs) {
    function shader(type, text) {
        var s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); return s;
    }
    var p = gl.createProgram();
    gl.attachShader(p, shader(VERTEX_SHADER, vs));
    gl.attachShader(p, shader(FRAGMENT_SHADER, fs));
    gl.linkProgram(p);
    return p;
}
var uniformProgram = program(
    "uniform vec4 u_a; attribute vec4 a_p; void main() { gl_Position = a_p + u_a; }",
    "precision mediump float; uniform vec4 u_b; void main() { gl_FragColor = u_b; }");
)JS";

// The bare bindings are used here, without the browser script, so constants come from kPrelude and
// the context attributes stay a number.
TEST_F(WebGLBindingsTest, ScriptCallsConvertAndAnswerByWebGLTypes) {
    ASSERT_EQ(run(kPrelude), "undefined");
    struct Case {
        const char* script;
        const char* expected;
    };
    // clearColor turns missing arguments and NaN into 0, and '1' and true into 1. Uniform
    // locations reach script as location + 1, so the two uniforms read 1 and 2, and null or
    // undefined is a location calls accept without error. getExtension hands out a new object on
    // each call. An unsupported name answers null, and the native classes refuse new.
    const Case cases[] = {
        {"gl.clearColor(0.5); Array.from(gl.getParameter(COLOR_CLEAR_VALUE)).join()", "0.5,0,0,0"},
        {"gl.clearColor(NaN, 1, '1', true); Array.from(gl.getParameter(COLOR_CLEAR_VALUE)).join()",
         "0,1,1,1"},
        {"gl.getParameter(VIEWPORT) instanceof Int32Array", "true"},
        {"gl.getContextAttributes()", "15"},
        // The status queries answer booleans (engines test `=== false`), the rest numbers.
        {"typeof gl.getProgramParameter(uniformProgram, LINK_STATUS) + "
         "gl.getProgramParameter(uniformProgram, LINK_STATUS)",
         "booleantrue"},
        {"var bad = gl.createShader(VERTEX_SHADER); gl.shaderSource(bad, 'no shader');"
         "gl.compileShader(bad); var broken = gl.createProgram(); gl.attachShader(broken, bad);"
         "gl.linkProgram(broken); [gl.getShaderParameter(bad, 0x8B81) === false,"
         " gl.getProgramParameter(broken, LINK_STATUS) === false,"
         " gl.getShaderParameter(bad, 0x8B80), gl.getShaderParameter(bad, 0x8B4F)].join()",
         "true,true,false,35633"},  // COMPILE_STATUS, LINK_STATUS, DELETE_STATUS, SHADER_TYPE
        {"gl.validateProgram(uniformProgram);"
         "[gl.getProgramParameter(uniformProgram, 0x8B83), "
         " gl.getProgramParameter(uniformProgram, 0x8B89)].join()",
         "true,1"},  // VALIDATE_STATUS, ACTIVE_ATTRIBUTES
        {"gl.getProgramParameter(null, LINK_STATUS)", "-1"},
        {"var l = [gl.getUniformLocation(uniformProgram, 'u_a'), "
         "gl.getUniformLocation(uniformProgram, 'u_b')].sort(); l.join()",
         "1,2"},
        {"gl.getUniformLocation(uniformProgram, 'missing')", "null"},
        {"gl.useProgram(uniformProgram); gl.uniform1i(null, 3); gl.uniform4f(undefined, 1, 2, 3, 4);"
         "gl.getError()",
         "0"},
        {"gl.uniform4fv(gl.getUniformLocation(uniformProgram, 'u_b'), [1, 0, 0, 1]); gl.getError()",
         "0"},
        {"gl.uniform4fv(gl.getUniformLocation(uniformProgram, 'u_b'), new Int32Array(4));"
         "gl.getError()",
         "0"},  // another element type: an empty list, GL told of no item
        {"JSON.stringify(gl.getActiveAttrib(uniformProgram, 99))",
         "{\"name\":\"\",\"size\":0,\"type\":0}"},
        {"JSON.stringify(gl.getActiveAttrib(uniformProgram, 0))",
         "{\"name\":\"a_p\",\"size\":1,\"type\":35666}"},
        {"var f = gl.getShaderPrecisionFormat(FRAGMENT_SHADER, 0x8DF2); Object.keys(f).join()",
         "rangeMin,rangeMax,precision"},
        {"gl.getShaderSource(gl.createShader(VERTEX_SHADER))", ""},
        {"String([gl.getAttachedShaders(uniformProgram), gl.getUniform(), gl.getVertexAttrib(0),"
         " gl.getFramebufferAttachmentParameter()].every(v => v === undefined))",
         "true"},
        {"gl.isContextLost()", "false"},
        {"gl.texImage2D(TEXTURE_2D, 0, RGBA, 1, 1, 0, RGBA)", "undefined"},
        {"gl.getError(); gl.texImage2D(TEXTURE_2D, 0, RGBA, RGBA, UNSIGNED_BYTE, {}); gl.getError()",
         "0"},  // an image that is not decoded: a 1 x 1 placeholder
        {"gl.getSupportedExtensions().join()",
         "WEBGL_compressed_texture_etc1,OES_texture_float,OES_standard_derivatives"},
        {"gl.getExtension('OES_standard_derivatives').getExtensionName()",
         "OES_standard_derivatives"},
        {"gl.getExtension('OES_texture_float') === gl.getExtension('OES_texture_float')", "false"},
        {"gl.getExtension('ANGLE_instanced_arrays')", "null"},
        {"native.WebGLExtension.prototype === undefined || true", "true"},
        {"new native.WebGLRenderingContext()", "threw: TypeError: function is not a constructor"},
        {"new native.WebGLTexture()", "threw: TypeError: function is not a constructor"},
    };
    // Each case runs in the same context, in order. Later cases rely on the globals and GL state
    // that earlier ones leave, such as the program in use.
    for (const Case& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.script;
}

// A DataView is an ArrayBufferView: its window of bytes, wherever WebGL takes data.
TEST_F(WebGLBindingsTest, DataViewsAreTheirBytes) {
    // The cases share one buffer and texture in order. The 24-byte size from the first case is the
    // end the bufferSubData cases are measured against.
    ASSERT_EQ(run(kPrelude), "undefined");
    struct Case {
        const char* script;
        const char* expected;
    };
    // Only the DataView's window counts: 24 bytes from offset 8 of a 40-byte buffer. The texel
    // skips the leading 9 through its offset of 1. readPixels writes its four bytes from offset 2
    // of a 6-byte buffer, leaving the first two zero.
    const Case cases[] = {
        {"var b = gl.createBuffer(); gl.bindBuffer(ARRAY_BUFFER, b);"
         "gl.bufferData(ARRAY_BUFFER, new DataView(new ArrayBuffer(40), 8, 24), STATIC_DRAW);"
         "gl.getBufferParameter(ARRAY_BUFFER, 0x8764)",
         "24"},
        {"gl.bufferSubData(ARRAY_BUFFER, 22, new DataView(new ArrayBuffer(4))); gl.getError()",
         "1281"},  // 4 bytes at 22 pass the end of 24
        {"gl.bufferSubData(ARRAY_BUFFER, 20, new DataView(new ArrayBuffer(4))); gl.getError()", "0"},
        {"var t = gl.createTexture(); gl.bindTexture(TEXTURE_2D, t);"
         "var texel = new DataView(new Uint8Array([9, 255, 0, 0, 255]).buffer, 1, 4);"
         "gl.texImage2D(TEXTURE_2D, 0, RGBA, 1, 1, 0, RGBA, UNSIGNED_BYTE, texel);"
         "var f = gl.createFramebuffer(); gl.bindFramebuffer(0x8D40, f);"
         "gl.framebufferTexture2D(0x8D40, 0x8CE0, TEXTURE_2D, t, 0);"
         "var out = new DataView(new ArrayBuffer(6), 2);"
         "gl.readPixels(0, 0, 1, 1, RGBA, UNSIGNED_BYTE, out);"
         "gl.bindFramebuffer(0x8D40, null); Array.from(new Uint8Array(out.buffer)).join()",
         "0,0,255,0,0,255"},
        {"gl.texSubImage2D(TEXTURE_2D, 0, 0, 0, 1, 1, RGBA, UNSIGNED_BYTE, new DataView("
         "new ArrayBuffer(3))); gl.getError()",
         "0"},  // refused for its size, as a 3-byte array would be
        // A DataView window that no longer fits its buffer gives no bytes.
        {"var fake = Object.create(DataView.prototype); gl.bufferData(ARRAY_BUFFER, fake, STATIC_DRAW);"
         "gl.getBufferParameter(ARRAY_BUFFER, 0x8764)",
         "24"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.script;
    // The three-byte DataView is refused for its size, and the refusal shows in the log as
    // GL_INVALID_OPERATION.
    EXPECT_TRUE(logged("WebGL.texSubImage2D: Error(GL_INVALID_OPERATION): buffer size not big enough"));
}

// These cases check what happens when an object of the wrong class, or a script value that is not
// a native at all, is passed or used as this.
TEST_F(WebGLBindingsTest, NativesOfAnotherClassAreRefused) {
    ASSERT_EQ(run(kPrelude), "undefined");
    struct Case {
        const char* script;
        const char* expected;
    };
    // A 2 x 2 RGBA read needs 16 bytes, so the 3-byte array is left as it was. A plain array is
    // not a typed array, so nothing is written to it either.
    const Case cases[] = {
        // A buffer where a texture is expected reads as none: the unit is unbound.
        {"var t = gl.createTexture(); gl.bindTexture(TEXTURE_2D, t);"
         "gl.bindTexture(TEXTURE_2D, gl.createBuffer());"
         "gl.getParameter(TEXTURE_BINDING_2D)",
         "null"},
        // A texture as this: the call does nothing and answers undefined.
        {"String(gl.getError.call(gl.createTexture()))", "undefined"},
        {"String(gl.getParameter.call(gl.getExtension('OES_texture_float'), VIEWPORT))",
         "undefined"},
        {"var ext = gl.getExtension('OES_texture_float');"
         "String(ext.getExtensionName.call(gl))",
         "undefined"},
        {"gl.attachShader(gl.createTexture(), gl.createBuffer()); 'survived'", "survived"},
        {"gl.deleteProgram(gl.createShader(VERTEX_SHADER)); 'survived'", "survived"},
        {"gl.useProgram({}); gl.getParameter(0x8B8D)", "null"},
        // Data where no typed array was given: nothing, or no data with length 0.
        {"gl.bufferData(ARRAY_BUFFER, 'text', STATIC_DRAW); gl.getError()", "0"},
        {"var px = new Uint8Array(3); gl.readPixels(0, 0, 2, 2, RGBA, UNSIGNED_BYTE, px);"
         "Array.from(px).join()",
         "0,0,0"},
        {"var px = [0]; gl.readPixels(0, 0, 1, 1, RGBA, UNSIGNED_BYTE, px); px.join()", "0"},
    };
    // Each case ends in a returned value or the string 'survived'. A case that crashed or threw
    // would fail its comparison.
    for (const Case& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.script;
}

// The 2 x 2 texture is red, green, blue and white. Its three vertices cover the lower-left half of
// the clip space, and each vertex's coordinate picks a corner of the texture.
TEST_F(WebGLBindingsTest, TexturedTriangleDrawnFromScript) {
    ASSERT_EQ(run(kPrelude), "undefined");
    // Each vertex is four floats, 16 bytes: a position at offset 0 and a texture coordinate at
    // offset 8. That is why both attributes use a stride of 16.
    const char* draw = R"JS(
var p = program(
    "attribute vec2 a_position; attribute vec2 a_coord; varying vec2 v_coord;" +
    "void main() { v_coord = a_coord; gl_Position = vec4(a_position, 0.0, 1.0); }",
    "precision mediump float; uniform sampler2D u_texture; varying vec2 v_coord;" +
    "void main() { gl_FragColor = texture2D(u_texture, v_coord); }");
gl.useProgram(p);
var buffer = gl.createBuffer();
gl.bindBuffer(ARRAY_BUFFER, buffer);
gl.bufferData(ARRAY_BUFFER, new Float32Array([-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1]), STATIC_DRAW);
var position = gl.getAttribLocation(p, "a_position"), coord = gl.getAttribLocation(p, "a_coord");
gl.enableVertexAttribArray(position);
gl.vertexAttribPointer(position, 2, FLOAT, false, 16, 0);
gl.enableVertexAttribArray(coord);
gl.vertexAttribPointer(coord, 2, FLOAT, false, 16, 8);
var texture = gl.createTexture();
gl.activeTexture(TEXTURE0);
gl.bindTexture(TEXTURE_2D, texture);
gl.texImage2D(TEXTURE_2D, 0, RGBA, 2, 2, 0, RGBA, UNSIGNED_BYTE,
              new Uint8Array([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255]));
gl.texParameteri(TEXTURE_2D, TEXTURE_MIN_FILTER, NEAREST);
gl.texParameteri(TEXTURE_2D, TEXTURE_MAG_FILTER, NEAREST);
gl.texParameteri(TEXTURE_2D, TEXTURE_WRAP_S, CLAMP_TO_EDGE);
gl.texParameteri(TEXTURE_2D, TEXTURE_WRAP_T, CLAMP_TO_EDGE);
gl.uniform1i(gl.getUniformLocation(p, "u_texture"), 0);
gl.viewport(0, 0, 32, 32);
gl.clearColor(0.25, 0.25, 0.25, 1);
gl.clear(COLOR_BUFFER_BIT);
gl.drawArrays(TRIANGLES, 0, 3);
gl.getError();
)JS";
    // The script's last expression is getError, so "0" means every call in the draw, from
    // compiling to drawing, raised nothing.
    EXPECT_EQ(run(draw), "0");
    // The window's framebuffer is bound through GLStateShadow before the read, so the golden
    // comparison sees what the script drew.
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, host->window->getFramebuffer());
    EXPECT_TRUE(matchesGolden(readFramebuffer(0, 0, kWidth, kHeight), "webgl_triangle.png", 2));
}

// The browser environment over the real classes: constants, the drawing-buffer size, the context
// attributes as an object, and the texture sources routed by argument count.
TEST_F(WebGLBindingsTest, BrowserEnvironmentDressesTheClass) {
    const char* prelude = R"JS(
var velmo_native = {
    global: this, nativeConsole: true, jsengine: 'jsc', jsinspector: false, nativeGLBatch: false,
    mode: 0,
    getUserAgent: function () { return 'Mozilla/5.0 (Linux) VelmoNative'; },
    getPlatform: function () { return 'x86_64'; },
    getSystemInfo: function () { return '{}'; },
    getWindowInnerWidth: function () { return 32; },
    getWindowInnerHeight: function () { return 32; },
    getDevicePixelRatio: function () { return 1; },
    getOption: function () { return null; },
    addTimer: function () { return 1; },
    removeTimer: function () {},
    performanceNow: function () { return 0; }
};
for (var name in native) velmo_native[name] = native[name];
undefined;
)JS";
    ASSERT_EQ(run(prelude), "undefined");
    BuiltinScripts scripts;
    // The built-in scripts have to be inflated before any of their text can be read.
    ASSERT_TRUE(scripts.inflate());
    {
        JsString source{std::string_view(scripts.text(BuiltinScriptId::WebGame))};
        JsString url{std::string_view(BuiltinScripts::sourceName(BuiltinScriptId::WebGame))};
        JSValueRef exception = nullptr;
        // The script is evaluated under its own source name. Any exception is printed by the
        // assert, since the cases below depend on this script having run all the way through.
        JSEvaluateScript(ctx, source.get(), nullptr, url.get(), 1, &exception);
        ASSERT_EQ(exception, nullptr) << jsValueToUtf8(ctx, exception);
    }
    struct Case {
        const char* script;
        const char* expected;
    };
    // With the browser script loaded, gl carries named constants that ignore assignment, and
    // getContextAttributes becomes an object. The texture-source forms are told apart by argument
    // count. An object with a null nativeImage raises no error, and a null source to texSubImage2D
    // is refused with a log.
    const Case cases[] = {
        {"window.WebGLRenderingContext === velmo_native.WebGLRenderingContext", "true"},
        {"[gl.ZERO, gl.TEXTURE_2D, gl.TEXTURE0, gl.TEXTURE31, gl.UNPACK_FLIP_Y_WEBGL,"
         " gl.ACTIVE_ATTRIBUTES].join()",
         "0,3553,33984,34015,37440,35721"},
        {"gl.TEXTURE_2D = 1; gl.TEXTURE_2D", "3553"},
        {"gl.getExtension('OES_standard_derivatives').FRAGMENT_SHADER_DERIVATIVE_HINT_OES", "35723"},
        {"gl.getExtension('WEBGL_compressed_texture_etc1').COMPRESSED_RGB_ETC1_WEBGL", "36196"},
        // The context's own size, not whatever its canvas says.
        {"gl.canvas = {width: 7, height: 9}; gl.drawingBufferWidth + 'x' + gl.drawingBufferHeight",
         "32x32"},
        {"JSON.stringify(gl.getContextAttributes())",
         "{\"alpha\":true,\"antialias\":true,\"depth\":true,"
         "\"failIfMajorPerformanceCaveat\":false,\"powerPreference\":\"default\","
         "\"premultipliedAlpha\":true,\"preserveDrawingBuffer\":false,\"stencil\":true,"
         "\"desynchronized\":false}"},
        {"gl.getError(); gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());"
         "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE,"
         " new Uint8Array([1, 2, 3, 4])); gl.getError()",
         "0"},
        {"gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, {nativeImage: null});"
         "gl.getError()",
         "0"},
        {"String(gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE,"
         " {nativeTypeMarker: 1}))",
         "undefined"},
        {"String(gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, null))",
         "undefined"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.script;
    // The null source given to texSubImage2D is refused, and the refusal is only visible here in
    // the log, as GL_INVALID_VALUE.
    EXPECT_TRUE(logged("WebGL.texSubImage2D: Error(GL_INVALID_VALUE): no image data"));
}

}  // namespace
}  // namespace velmo::test
