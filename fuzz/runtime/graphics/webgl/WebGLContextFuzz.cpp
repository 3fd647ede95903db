// Any sequence of WebGL calls with any arguments must run without a crash, an out-of-bounds read
// or write, or undefined behaviour: what a page script can do to a WebGLContext. Each input is
// one context's life: the bytes pick calls from the table below and their arguments, biased to
// small values so that calls meet each other (a buffer bound, filled and drawn from). Objects go
// into small pools that later calls pick from, deleted ones included. The window GL context has
// a 16 × 16 colour buffer, so draws really fetch their vertices.
//
//   MESA_GLES_VERSION_OVERRIDE=2.0 build-fuzz/fuzz/runtime/graphics/webgl/webgl_context_fuzz \
//       -max_total_time=600 fuzz/runtime/graphics/webgl/corpus

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/runtime/graphics/FuzzGraphicsHost.h"
#include "runtime/graphics/webgl/WebGLContext.h"

namespace {

using namespace velmo;
using velmo::fuzz::FuzzGraphicsHost;
using velmo::fuzz::fuzzGraphicsHost;

// The window's framebuffer gets a 16 x 16 colour buffer, so draws really fetch their vertices.
FuzzGraphicsHost& host() {
    static FuzzGraphicsHost* made = [] {
        FuzzGraphicsHost* h = &fuzzGraphicsHost();
        GLuint colour = GLStateShadow::genRenderbuffer();
        GLStateShadow::bindRenderbuffer(GL_RENDERBUFFER, colour);
        GLStateShadow::renderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 16, 16);
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, h->window->getFramebuffer());
        GLStateShadow::framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                               GL_RENDERBUFFER, colour);
        return h;
    }();
    return *made;
}

// Shaders that link, read two attributes (one a matrix) and a texture, and one that does not
// compile.
constexpr const char* kSources[] = {
    "attribute vec2 p; attribute mat2 m; void main() { gl_Position = vec4(m * p, 0.0, 1.0); }",
    "attribute vec4 q; void main() { gl_Position = q; gl_PointSize = 2.0; }",
    ("precision mediump float; uniform sampler2D t; uniform vec4 c;"
     "void main() { gl_FragColor = texture2D(t, vec2(0.5)) + c; }"),
    "this is no shader",
};

constexpr GLenum kTargets[] = {GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_TEXTURE_2D, 0};
constexpr GLenum kModes[] = {GL_POINTS,       GL_LINES,          GL_LINE_STRIP, GL_TRIANGLES,
                             GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP, 0x7777};
constexpr GLenum kTypes[] = {GL_UNSIGNED_BYTE,
                             GL_UNSIGNED_SHORT,
                             GL_UNSIGNED_INT,
                             GL_FLOAT,
                             GL_BYTE,
                             GL_SHORT,
                             GL_FIXED,
                             GL_UNSIGNED_SHORT_4_4_4_4,
                             GL_UNSIGNED_SHORT_5_6_5,
                             kHalfFloatOES};
constexpr GLenum kFormats[] = {
    GL_RGBA, GL_RGB, GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_DEPTH_COMPONENT, 0};
constexpr GLenum kUsages[] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, 0x1234};
constexpr GLenum kPixelStores[] = {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT, kUnpackFlipYWebGL,
                                   kUnpackPremultiplyAlphaWebGL};
constexpr GLenum kParameters[] = {GL_VIEWPORT,
                                  GL_SCISSOR_BOX,
                                  GL_ARRAY_BUFFER_BINDING,
                                  GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                  GL_CURRENT_PROGRAM,
                                  GL_TEXTURE_BINDING_2D,
                                  GL_COMPRESSED_TEXTURE_FORMATS,
                                  GL_COLOR_WRITEMASK,
                                  GL_VERSION,
                                  0x1234};

template <class T, size_t N>
T pick(FuzzedDataProvider& in, const T (&table)[N]) {
    return table[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// Mostly small numbers, sometimes any: the edges (negative, huge) are where faults live.
int32_t smallInt(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-2, 40)
                            : in.ConsumeIntegral<int32_t>();
}
int64_t smallOffset(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(-4, 64)
                            : in.ConsumeIntegral<int64_t>();
}

// Texture sides: mostly small, sometimes one of the edges a driver cannot take (a side of 2^25
// made Mesa abort, sides and offsets near 2^31 overflowed its copy), which the context refuses
// before GL sees them.
constexpr int32_t kSideEdges[] = {1 << 25, (1 << 30) + 1, INT32_MAX - 1, INT32_MAX, INT32_MIN, -1};
int32_t sideOrEdge(FuzzedDataProvider& in, int32_t small) {
    return in.ConsumeIntegralInRange<int>(0, 7) == 0 ? pick(in, kSideEdges)
                                                      : in.ConsumeIntegralInRange<int32_t>(-1, small);
}

// Source coordinates of reads and copies: mostly small, sometimes at the edges of an int, where
// a driver's own sum of coordinate and side wraps (a read at x = 2^31 - 1 wrote past Mesa's
// buffers), which the context clips to the framebuffer first.
constexpr int32_t kCoordinateEdges[] = {INT32_MAX, INT32_MAX - 1, INT32_MAX - 16, INT32_MIN,
                                        INT32_MIN + 1, -17, 1 << 30, 15, 16};
int32_t coordinateOrEdge(FuzzedDataProvider& in) {
    return in.ConsumeIntegralInRange<int>(0, 3) == 0 ? pick(in, kCoordinateEdges) : smallInt(in);
}

template <class T>
struct Pool {
    std::array<ObjectRef<T>, 3> slots;
    T* pick(FuzzedDataProvider& in) {
        size_t i = in.ConsumeIntegralInRange<size_t>(0, slots.size());
        return i < slots.size() ? slots[i].get() : nullptr;  // the last choice is none
    }
    void put(FuzzedDataProvider& in, ObjectRef<T> object) {
        slots[in.ConsumeIntegralInRange<size_t>(0, slots.size() - 1)] = std::move(object);
    }
};

struct World {
    explicit World(WebGLContext& gl) : gl(gl) {}
    WebGLContext& gl;
    Pool<WebGLBuffer> buffers;
    Pool<WebGLProgram> programs;
    Pool<WebGLShader> shaders;
    Pool<WebGLTexture> textures;
    Pool<WebGLFramebuffer> framebuffers;
    Pool<WebGLRenderbuffer> renderbuffers;
};

// VELMO_FUZZ_TRACE=1 prints each call's number, to replay a failing input by hand.
const bool kTrace = std::getenv("VELMO_FUZZ_TRACE") != nullptr;

void step(World& w, FuzzedDataProvider& in) {
    WebGLContext& gl = w.gl;
    int call = in.ConsumeIntegralInRange<int>(0, 33);
    if (kTrace)
        std::fprintf(stderr, "call %d\n", call);
    switch (call) {
    case 0: w.buffers.put(in, gl.createBuffer()); break;
    case 1: gl.bindBuffer(pick(in, kTargets), w.buffers.pick(in)); break;
    case 2: {
        std::vector<uint8_t> data =
            in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 96));
        if (in.ConsumeBool())
            gl.bufferDataRaw(pick(in, kTargets), int64_t(data.size()), data.data(),
                             pick(in, kUsages));
        else
            // Sizes the driver can allocate: a larger one is the driver's OOM, not a finding.
            gl.bufferData(
                pick(in, kTargets),
                ScriptValue::number(double(in.ConsumeIntegralInRange<int64_t>(-4, 1 << 16))),
                pick(in, kUsages));
        break;
    }
    case 3: {
        std::vector<uint8_t> data =
            in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 32));
        gl.bufferSubData(pick(in, kTargets), smallOffset(in), int64_t(data.size()), data.data());
        break;
    }
    case 4: gl.deleteBuffer(w.buffers.pick(in)); break;
    case 5:
        gl.vertexAttribPointer(in.ConsumeIntegralInRange<uint32_t>(0, 17),
                               in.ConsumeIntegralInRange<int32_t>(-1, 5), pick(in, kTypes),
                               in.ConsumeBool(), in.ConsumeIntegralInRange<int32_t>(-4, 260),
                               smallOffset(in));
        break;
    case 6: gl.enableVertexAttribArray(in.ConsumeIntegralInRange<uint32_t>(0, 17)); break;
    case 7: gl.disableVertexAttribArray(in.ConsumeIntegralInRange<uint32_t>(0, 17)); break;
    case 8: gl.drawArrays(pick(in, kModes), smallInt(in), smallInt(in)); break;
    case 9:
        gl.drawElements(pick(in, kModes), smallInt(in), pick(in, kTypes), smallOffset(in));
        break;
    case 10:
        w.shaders.put(in,
                      gl.createShader(in.ConsumeBool() ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER));
        break;
    case 11: gl.shaderSource(w.shaders.pick(in), pick(in, kSources)); break;
    case 12: gl.compileShader(w.shaders.pick(in)); break;
    case 13: w.programs.put(in, gl.createProgram()); break;
    case 14: gl.attachShader(w.programs.pick(in), w.shaders.pick(in)); break;
    case 15: gl.linkProgram(w.programs.pick(in)); break;
    case 16: gl.useProgram(w.programs.pick(in)); break;
    case 17: gl.deleteProgram(w.programs.pick(in)); break;
    case 18: gl.deleteShader(w.shaders.pick(in)); break;
    case 19: w.textures.put(in, gl.createTexture()); break;
    case 20: gl.bindTexture(GL_TEXTURE_2D, w.textures.pick(in)); break;
    case 21: {
        int32_t width = sideOrEdge(in, 9), height = sideOrEdge(in, 9);
        std::vector<uint8_t> data =
            in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 400));
        GLenum format = pick(in, kFormats);
        if (in.ConsumeBool())
            gl.texImage2D(GL_TEXTURE_2D, in.ConsumeIntegralInRange<int32_t>(-1, 2), format, width,
                          height, 0, format, pick(in, kTypes),
                          in.ConsumeBool() ? data.data() : nullptr, data.size());
        else
            gl.texSubImage2D(GL_TEXTURE_2D, 0, smallInt(in), smallInt(in), width, height, format,
                             pick(in, kTypes), data.data(), data.size());
        break;
    }
    case 22: {
        GLenum format = pick(in, kFormats);
        gl.texImage2DFromImage(GL_TEXTURE_2D, 0, format,
                               in.ConsumeBool() ? format : pick(in, kFormats), pick(in, kTypes),
                               nullptr);
        break;
    }
    case 23: {
        std::vector<uint8_t> out(in.ConsumeIntegralInRange<size_t>(0, 1200));
        gl.readPixels(coordinateOrEdge(in), coordinateOrEdge(in), in.ConsumeIntegralInRange<int32_t>(-1, 17),
                      in.ConsumeIntegralInRange<int32_t>(-1, 17), pick(in, kFormats),
                      pick(in, kTypes), out.empty() ? nullptr : out.data(),
                      in.ConsumeIntegralInRange<uint32_t>(0, 5), out.size());
        break;
    }
    case 24:
        gl.pixelStorei(pick(in, kPixelStores), in.ConsumeIntegralInRange<int32_t>(-1, 9));
        break;
    case 25: gl.viewport(smallInt(in), smallInt(in), smallInt(in), smallInt(in)); break;
    case 26: w.framebuffers.put(in, gl.createFramebuffer()); break;
    case 27: gl.bindFramebuffer(GL_FRAMEBUFFER, w.framebuffers.pick(in)); break;
    case 28:
        gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                w.textures.pick(in), 0);
        break;
    case 29: {
        float values[16] = {};
        gl.uniform4fv(gl.getUniformLocationRaw(w.programs.pick(in), "c"), values,
                      in.ConsumeIntegralInRange<uint32_t>(0, 16));
        gl.uniformMatrix4fv(smallInt(in), false, values,
                            in.ConsumeIntegralInRange<uint32_t>(0, 16));
        break;
    }
    case 30: gl.getParameter(pick(in, kParameters)); break;
    case 31:
        if (in.ConsumeBool())
            gl.copyTexImage2D(GL_TEXTURE_2D, 0, pick(in, kFormats), coordinateOrEdge(in),
                              coordinateOrEdge(in), sideOrEdge(in, 17), sideOrEdge(in, 17), 0);
        else
            gl.copyTexSubImage2D(GL_TEXTURE_2D, 0, smallInt(in), smallInt(in),
                                 coordinateOrEdge(in), coordinateOrEdge(in), sideOrEdge(in, 17),
                                 sideOrEdge(in, 17));
        break;
    case 32: {
        WebGLRenderbuffer* rb = w.renderbuffers.pick(in);
        if (!rb) {
            w.renderbuffers.put(in, gl.createRenderbuffer());
            break;
        }
        gl.bindRenderbuffer(GL_RENDERBUFFER, rb);
        gl.renderbufferStorage(GL_RENDERBUFFER, in.ConsumeBool() ? GL_RGBA4 : GL_DEPTH_COMPONENT16,
                               in.ConsumeIntegralInRange<int32_t>(-1, 17),
                               in.ConsumeIntegralInRange<int32_t>(-1, 17));
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        break;
    }
    case 33: {
        // The saved picture reads the framebuffer too; the host writes it to /dev/null.
        int32_t x = coordinateOrEdge(in), y = coordinateOrEdge(in);
        int32_t width = in.ConsumeIntegralInRange<int32_t>(-1, 17);
        int32_t height = in.ConsumeIntegralInRange<int32_t>(-1, 17);
        gl.toTempFilePathSync(x, y, width, height, in.ConsumeIntegralInRange<int32_t>(0, 9),
                              in.ConsumeIntegralInRange<int32_t>(0, 9), in.ConsumeBool(), 0.5f);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzGraphicsHost& h = host();
    FuzzedDataProvider in(data, size);
    {
        ObjectRef<WebGLContext> gl = ObjectRef<WebGLContext>::adopt(new WebGLContext(nullptr, 15));
        World world(*gl);
        for (int calls = 0; calls < 200 && in.remaining_bytes() > 0; ++calls)
            step(world, in);
        gl->getError();
    }
    // The next input starts from a clean GL: its own program, buffers and arrays.
    h.window->makeCurrent();
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}
