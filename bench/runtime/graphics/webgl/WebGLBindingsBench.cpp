// The cost of hot WebGL bindings beside a bare JavaScriptCore callback, in the same run: each
// binding is timed four ways, all as the fastest batch of many (load on a shared machine only
// ever adds time):
//   script   a script loop calling the binding (gl.uniform4f(...) and so on): the whole call;
//   native   a C++ loop calling the same WebGLContext operation: the GL work and the context's
//            own bookkeeping, without the script crossing;
//   bare     a script loop calling a bare C API callback of the same arity that does nothing,
//            as a static function of a class instance (the dispatch every class binding has);
//   bare+GL  the same bare callback making the same GL call with fixed arguments.
// The binding's own cost (the crossing and the argument conversion) is script − native; the
// target is at most 1.5 × bare. A GL call that does much work (a draw) costs more between script
// calls than in a tight C++ loop (llvmpipe and the engine evict each other's caches), which
// script − native charges to the binding: bare + (script − bare+GL) leaves that out, counting
// only what the binding adds to a bare callback making the same GL call.
//
//   MESA_GLES_VERSION_OVERRIDE=2.0 ./build/bench/runtime/graphics/webgl/bench_webgl_bindings

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/CanvasHost.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/webgl/ElementArrayShadow.h"
#include "runtime/graphics/webgl/WebGLBindings.h"
#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ValueWords.h"

namespace velmo {
namespace {

constexpr int kSize = 16;
constexpr int kBatch = 10000;

class BenchHost : public GraphicsHost, public CanvasHost {
public:
    GLContext* windowGLContext() override { return window.get(); }
    RuntimeMode runtimeMode() const override { return RuntimeMode::Page; }
    bool adoptMainCanvas(HTMLCanvasElement* canvas) override {
        canvas->isMain = true;
        return true;
    }
    std::unique_ptr<IOSWindowGLContext> window;
};

JSValueRef bareNop(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                   JSValueRef*) {
    return JSValueMakeUndefined(ctx);
}

// The bare callbacks with the bindings' GL calls, their arguments fixed.
GLint gUniformLocation = -1;
JSValueRef bareUniform(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                       JSValueRef*) {
    glUniform4f(gUniformLocation, 1, 0.5f, 0.25f, 1);
    return JSValueMakeUndefined(ctx);
}
JSValueRef barePointer(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                       JSValueRef*) {
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    return JSValueMakeUndefined(ctx);
}
JSValueRef bareDraw(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                    JSValueRef*) {
    glDrawArrays(GL_TRIANGLES, 0, 3);
    return JSValueMakeUndefined(ctx);
}
// Both element draws read the same element buffer: 3 indices, or the 6,144 of 1,024 quads.
constexpr int kQuadIndices = 6144;
JSValueRef bareElements(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                        JSValueRef*) {
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
    return JSValueMakeUndefined(ctx);
}
JSValueRef bareQuads(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                     JSValueRef*) {
    glDrawElements(GL_TRIANGLES, kQuadIndices, GL_UNSIGNED_SHORT, nullptr);
    return JSValueMakeUndefined(ctx);
}

struct World {
    World() {
        layer.setBounds(kSize, kSize);
        layer.setContentsScale(1);
        layer.setPresentTarget(&screen);
        ScreenMetrics::reset(nullptr);
        ScreenMetrics::setViewSize(1, kSize, kSize);
        host.window = std::make_unique<IOSWindowGLContext>();
        host.window->makeCurrent();
        host.window->attachLayerSurface(&layer);

        ctx = JSGlobalContextCreate(nullptr);
        initValueWords(ctx);
        ScriptNameTable::create();
        registerWebGLBindings(ctx, nullptr);
        BindingGroupTable groups;
        useWebGL(groups);
        canvas = ObjectRef<HTMLCanvasElement>::adopt(new HTMLCanvasElement());
        canvas->width = canvas->height = kSize;
        host.adoptMainCanvas(canvas.get());
        ObjectRef<CanvasRenderingContext> made = HTMLCanvasElement::getContext(canvas.get(), 1, 15);
        gl = ObjectRef<WebGLContext>(nativeCast<WebGLContext>(made.get()));
        gl->scriptRetain();  // the scripts below keep it in a global
        setGlobal("gl", getScriptObject(ctx, gl.get()));
        static const JSStaticFunction kBare[] = {{"nop", bareNop, 0},
                                                 {"uniform", bareUniform, 0},
                                                 {"pointer", barePointer, 0},
                                                 {"draw", bareDraw, 0},
                                                 {"elements", bareElements, 0},
                                                 {"quads", bareQuads, 0},
                                                 {nullptr, nullptr, 0}};
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "Bare";
        definition.staticFunctions = kBare;
        setGlobal("bare", JSObjectMake(ctx, JSClassCreate(&definition), nullptr));

        eval(R"JS(
var p = gl.createProgram();
function shader(type, text) {
    var s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); return s;
}
gl.attachShader(p, shader(0x8B31,
    "attribute vec2 a; uniform mediump vec4 u;" +
    "void main() { gl_Position = vec4(a, 0.0, 1.0) + u * 0.0; }"));
gl.attachShader(p, shader(0x8B30,
    "precision mediump float; uniform vec4 u; void main() { gl_FragColor = u; }"));
gl.linkProgram(p);
// The uniform has one precision in both shaders, as GLSL ES 1.00 requires for a link.
if (!gl.getProgramParameter(p, 0x8B82))
    throw new Error("bench: the program did not link: " + gl.getProgramInfoLog(p));
gl.useProgram(p);
var u = gl.getUniformLocation(p, "u");
var b = gl.createBuffer();
gl.bindBuffer(0x8892, b);
gl.bufferData(0x8892, new Float32Array([-1, -1, 1, -1, -1, 1]), 0x88E4);
gl.enableVertexAttribArray(0);
gl.vertexAttribPointer(0, 2, 0x1406, false, 8, 0);
// 1,024 quads over the three vertices (each index below 3).
var e = gl.createBuffer();
var indices = new Uint16Array(6144);
for (let i = 0; i < indices.length; ++i) indices[i] = i % 3;
gl.bindBuffer(0x8893, e);
gl.bufferData(0x8893, indices, 0x88E4);
gl.viewport(0, 0, 1, 1);
function uniforms(n) { for (let i = 0; i < n; ++i) gl.uniform4f(u, i, 0.5, 0.25, 1); }
function pointers(n) { for (let i = 0; i < n; ++i) gl.vertexAttribPointer(0, 2, 0x1406, false, 8, 0); }
function draws(n) { for (let i = 0; i < n; ++i) gl.drawArrays(4, 0, 3); }
function bare4(n) { for (let i = 0; i < n; ++i) bare.nop(u, i, 0.5, 0.25, 1); }
function bare6(n) { for (let i = 0; i < n; ++i) bare.nop(0, 2, 0x1406, false, 8, 0); }
function bare3(n) { for (let i = 0; i < n; ++i) bare.nop(4, 0, 3); }
function bareUniforms(n) { for (let i = 0; i < n; ++i) bare.uniform(u, i, 0.5, 0.25, 1); }
function barePointers(n) { for (let i = 0; i < n; ++i) bare.pointer(0, 2, 0x1406, false, 8, 0); }
function bareDraws(n) { for (let i = 0; i < n; ++i) bare.draw(4, 0, 3); }
function elements(n) { for (let i = 0; i < n; ++i) gl.drawElements(4, 3, 0x1403, 0); }
function quads(n) { for (let i = 0; i < n; ++i) gl.drawElements(4, 6144, 0x1403, 0); }
function bare4e(n) { for (let i = 0; i < n; ++i) bare.nop(4, 3, 0x1403, 0); }
function bareElements(n) { for (let i = 0; i < n; ++i) bare.elements(4, 3, 0x1403, 0); }
function bareQuads(n) { for (let i = 0; i < n; ++i) bare.quads(4, 6144, 0x1403, 0); }
)JS");
        location = gl->getUniformLocationRaw(gl->getCurrentProgram(), "u");
        gUniformLocation = location;
    }
    void setGlobal(const char* name, JSValueRef value) {
        JsString s{std::string_view(name)};
        JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), s.get(), value,
                            kJSPropertyAttributeNone, nullptr);
    }
    JSValueRef eval(const char* code) {
        JsString s{std::string_view(code)};
        JSValueRef exception = nullptr;
        JSValueRef v = JSEvaluateScript(ctx, s.get(), nullptr, nullptr, 1, &exception);
        if (exception) {
            std::fprintf(stderr, "bench: %s\n", exceptionText(ctx, exception).c_str());
            std::abort();
        }
        return v;
    }
    void callLoop(const char* name, int n) {
        JsString s{std::string_view(name)};
        JSObjectRef fn = const_cast<JSObjectRef>(
            JSObjectGetProperty(ctx, JSContextGetGlobalObject(ctx), s.get(), nullptr));
        JSValueRef args[] = {JSValueMakeNumber(ctx, n)};
        JSObjectCallAsFunction(ctx, fn, nullptr, 1, args, nullptr);
    }

    platform::CAEAGLLayer layer;
    platform::EAGLCaptureBuffer screen;
    BenchHost host;
    JSGlobalContextRef ctx = nullptr;
    ObjectRef<HTMLCanvasElement> canvas;
    ObjectRef<WebGLContext> gl;
    GLint location = -1;
};

World& world() {
    static World* w = new World;
    return *w;
}

struct Result {
    std::string label;
    double script, native, bare, bareGL;
};
std::vector<Result>& results() {
    static std::vector<Result> r;
    return r;
}

using Clock = std::chrono::steady_clock;

template <class F>
double timeBatch(F&& f) {
    auto start = Clock::now();
    f();
    glFinish();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kBatch;
}

// One binding: the three loops in turn, each round, keeping the fastest of each.
template <class Native>
void measure(benchmark::State& state, const char* label, const char* scriptLoop,
             const char* bareLoop, const char* bareGLLoop, Native native) {
    World& w = world();
    double best[4] = {1e300, 1e300, 1e300, 1e300};
    for (auto _ : state) {
        best[0] = std::min(best[0], timeBatch([&] { w.callLoop(scriptLoop, kBatch); }));
        best[1] = std::min(best[1], timeBatch(native));
        best[2] = std::min(best[2], timeBatch([&] { w.callLoop(bareLoop, kBatch); }));
        best[3] = std::min(best[3], timeBatch([&] { w.callLoop(bareGLLoop, kBatch); }));
    }
    state.counters["script_ns"] = best[0];
    state.counters["native_ns"] = best[1];
    state.counters["bare_ns"] = best[2];
    state.counters["bare_gl_ns"] = best[3];
    results().push_back({label, best[0], best[1], best[2], best[3]});
}

void registerAll() {
    benchmark::RegisterBenchmark("uniform4f", [](benchmark::State& s) {
        measure(s, "uniform4f", "uniforms", "bare4", "bareUniforms", [] {
            WebGLContext& gl = *world().gl;
            GLint l = world().location;
            for (int i = 0; i < kBatch; ++i)
                gl.uniform4f(l, float(i), 0.5f, 0.25f, 1);
        });
    })->Iterations(100);
    benchmark::RegisterBenchmark("vertexAttribPointer", [](benchmark::State& s) {
        measure(s, "vertexAttribPointer", "pointers", "bare6", "barePointers", [] {
            WebGLContext& gl = *world().gl;
            for (int i = 0; i < kBatch; ++i)
                gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 8, 0);
        });
    })->Iterations(100);
    benchmark::RegisterBenchmark("drawArrays", [](benchmark::State& s) {
        measure(s, "drawArrays", "draws", "bare3", "bareDraws", [] {
            WebGLContext& gl = *world().gl;
            for (int i = 0; i < kBatch; ++i)
                gl.drawArrays(GL_TRIANGLES, 0, 3);
        });
    })->Iterations(30);
    // Each element draw checks its indices against the vertex buffers through the largest index
    // of the range, scanned once and then cached: the two sizes cost the check alike.
    benchmark::RegisterBenchmark("drawElements", [](benchmark::State& s) {
        measure(s, "drawElements", "elements", "bare4e", "bareElements", [] {
            WebGLContext& gl = *world().gl;
            for (int i = 0; i < kBatch; ++i)
                gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 0);
        });
    })->Iterations(30);
    benchmark::RegisterBenchmark("drawElements 6144", [](benchmark::State& s) {
        measure(s, "drawElements 6144", "quads", "bare4e", "bareQuads", [] {
            WebGLContext& gl = *world().gl;
            for (int i = 0; i < kBatch; ++i)
                gl.drawElements(GL_TRIANGLES, kQuadIndices, GL_UNSIGNED_SHORT, 0);
        });
    })->Iterations(10);
}

// The element check alone: the largest of 6,144 indices scanned (the bytes changed before each
// draw) against the same range found kept.
void registerElementRange() {
    static ElementArrayShadow shadow;
    static std::vector<uint16_t> indices(kQuadIndices);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t(i % 3);
    shadow.assign(indices.data(), indices.size() * 2);
    benchmark::RegisterBenchmark("element range 6144 scanned", [](benchmark::State& s) {
        for (auto _ : s) {
            shadow.update(0, indices.data(), 2);
            benchmark::DoNotOptimize(shadow.maxIndex(GL_UNSIGNED_SHORT, 0, kQuadIndices));
        }
    });
    benchmark::RegisterBenchmark("element range 6144 kept", [](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(shadow.maxIndex(GL_UNSIGNED_SHORT, 0, kQuadIndices));
    });
}

void printSummary() {
    std::printf("\n%-22s %9s %9s %9s %10s %11s %8s %13s %8s\n", "binding (fastest batch)",
                "script ns", "GL ns", "bare ns", "bare+GL ns", "binding ns", "/bare",
                "vs bare+GL ns", "/bare");
    for (const Result& r : results()) {
        double own = r.script - r.native;
        double added = r.bare + (r.script - r.bareGL);
        std::printf("%-22s %9.1f %9.1f %9.1f %10.1f %11.1f %8.2f %13.1f %8.2f\n", r.label.c_str(),
                    r.script, r.native, r.bare, r.bareGL, own, own / r.bare, added, added / r.bare);
    }
    std::printf("target: binding/bare at most 1.50; value words: %s\n",
                valueWordsDirect() ? "direct" : "public API");
    // A call refused or failed in GL would have timed nothing.
    GLenum error = world().gl->getError();
    std::printf("GL error after the runs: 0x%04X%s\n", error, error ? " (figures invalid)" : "");
}

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velmo::registerAll();
    velmo::registerElementRange();
    benchmark::RunSpecifiedBenchmarks();
    velmo::printSummary();
    benchmark::Shutdown();
    return 0;
}
