// The bridge's costs beside a bare JavaScriptCore callback doing the same work (the floor),
// measured in the same run: a trivial bound call, number and string conversions, and reads and
// writes of typed arrays of 1 KB and 1 MB. The summary prints ns per operation of the fastest
// batch of each side and their ratio. Property reads (`gl.drawElements`, `gl.TEXTURE_2D`) are
// measured against a plain object with the same prototype, the cost the engine's caches give.
//
//   ./build/bench/runtime/script/bench_script_bridge [--benchmark_min_time=0.5]

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptConvert.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"

namespace velmo {
namespace {

class Target : public CoreObject {
    VELMO_NATIVE_CLASS(Target, CoreObject)
    static JSClassRef boundClass();
    static JSClassRef bareClass();

    void nop() { ++calls; }
    double add(double a, double b) { return a + b; }
    uint32_t sum(const ScriptBytes& bytes) {
        const uint8_t* p = bytes.as<uint8_t>();
        uint64_t n = bytes.byteLength();
        uint32_t total = 0;
        for (uint64_t i = 0; i < n; ++i)
            total += p[i];
        return total;
    }
    void fill(const ScriptBytes& bytes, uint32_t value) {
        __builtin_memset(bytes.data(), static_cast<int>(value), bytes.byteLength());
    }
    uint64_t calls = 0;
};

// -- The bound class: thunks generated from the members.
constexpr JSStaticFunction kBoundFunctions[] = {
    bindFunction<&Target::nop>("nop"),
    bindFunction<&Target::add>("add"),
    bindFunction<&Target::sum>("sum"),
    bindFunction<&Target::fill>("fill"),
    kEndOfFunctions,
};

// -- The floor: the same work written directly against the C API.
Target* bareSelf(JSObjectRef thisObject) {
    return static_cast<Target*>(static_cast<CoreObject*>(JSObjectGetPrivate(thisObject)));
}
JSValueRef bareNop(JSContextRef ctx, JSObjectRef, JSObjectRef self, size_t, const JSValueRef[],
                   JSValueRef*) {
    if (Target* t = bareSelf(self))
        t->nop();
    return JSValueMakeUndefined(ctx);
}
JSValueRef bareAdd(JSContextRef ctx, JSObjectRef, JSObjectRef self, size_t argc,
                   const JSValueRef argv[], JSValueRef*) {
    Target* t = bareSelf(self);
    if (!t || argc < 2)
        return JSValueMakeUndefined(ctx);
    return JSValueMakeNumber(ctx, t->add(JSValueToNumber(ctx, argv[0], nullptr),
                                         JSValueToNumber(ctx, argv[1], nullptr)));
}
// Checks the kind first, as any binding must before it asks for a typed array's bytes.
bool bareBytes(JSContextRef ctx, JSValueRef v, uint8_t*& p, size_t& n) {
    JSTypedArrayType kind = JSValueGetTypedArrayType(ctx, v, nullptr);
    if (kind == kJSTypedArrayTypeNone || kind == kJSTypedArrayTypeArrayBuffer)
        return false;
    JSObjectRef o = const_cast<JSObjectRef>(v);
    auto* base = static_cast<uint8_t*>(JSObjectGetTypedArrayBytesPtr(ctx, o, nullptr));
    n = JSObjectGetTypedArrayByteLength(ctx, o, nullptr);
    p = base ? base + JSObjectGetTypedArrayByteOffset(ctx, o, nullptr) : nullptr;
    return p != nullptr;
}
JSValueRef bareSum(JSContextRef ctx, JSObjectRef, JSObjectRef self, size_t argc,
                   const JSValueRef argv[], JSValueRef*) {
    uint8_t* p;
    size_t n;
    uint32_t total = 0;
    if (bareSelf(self) && argc > 0 && bareBytes(ctx, argv[0], p, n)) {
        for (size_t i = 0; i < n; ++i)
            total += p[i];
    }
    return JSValueMakeNumber(ctx, total);
}
JSValueRef bareFill(JSContextRef ctx, JSObjectRef, JSObjectRef self, size_t argc,
                    const JSValueRef argv[], JSValueRef*) {
    uint8_t* p;
    size_t n;
    if (bareSelf(self) && argc > 1 && bareBytes(ctx, argv[0], p, n))
        __builtin_memset(p, static_cast<int>(JSValueToNumber(ctx, argv[1], nullptr)), n);
    return JSValueMakeUndefined(ctx);
}
constexpr JSStaticFunction kBareFunctions[] = {
    {"nop", bareNop, 0}, {"add", bareAdd, 0}, {"sum", bareSum, 0}, {"fill", bareFill, 0},
    {nullptr, nullptr, 0},
};

JSClassRef Target::boundClass() {
    static JSClassRef cls = makeScriptClass("Bound", kBoundFunctions, nullptr);
    return cls;
}
JSClassRef Target::bareClass() {
    static JSClassRef cls = makeScriptClass("Bare", kBareFunctions, nullptr);
    return cls;
}

// One context for the whole run, with a bound and a bare target and the script loops.
struct World {
    World() {
        ctx = JSGlobalContextCreate(nullptr);
        initValueWords(ctx);
        ScriptNameTable::create();
        bindScriptObject(ctx, Target::boundClass(), &bound);
        bindScriptObject(ctx, Target::bareClass(), &bare);
        bound.scriptRetain();  // nothing in the scripts refers to them
        bare.scriptRetain();
        eval("var small = new Uint8Array(1024).fill(1); var large = new Uint8Array(1 << 20).fill(1);"
             "function loop(o, a, n) { for (let i = 0; i < n; ++i) o.nop(); }"
             "function adds(o, a, n) { let s = 0; for (let i = 0; i < n; ++i) s = o.add(i, 0.5); return s; }"
             "function sums(o, a, n) { let s = 0; for (let i = 0; i < n; ++i) s += o.sum(a); return s; }"
             "function fills(o, a, n) { for (let i = 0; i < n; ++i) o.fill(a, i); }"
             "function reads(o, a, n) { let f, k; for (let i = 0; i < n; i += 2) { f = o.nop; k = o.K; }"
             " return k; }");
    }
    JSValueRef eval(const char* code) {
        JsString s{std::string_view(code)};
        JSValueRef v = JSEvaluateScript(ctx, s.get(), nullptr, nullptr, 1, nullptr);
        if (v)
            JSValueProtect(ctx, v);  // kept for the whole run
        return v;
    }
    JSGlobalContextRef ctx;
    Target bound;
    Target bare;
};

World& world() {
    static World* w = new World;
    return *w;
}

struct Result {
    std::string label;
    double bridge;
    double floor;
};
std::vector<Result>& results() {
    static std::vector<Result> r;
    return r;
}

using Clock = std::chrono::steady_clock;

// Runs the bridge's batch and the floor's batch alternately, so both see the same machine,
// and keeps the fastest batch of each: load on a shared machine only ever adds time.
template <class Bridge, class Floor>
void alternate(benchmark::State& state, const char* label, int batch, Bridge bridge, Floor floor) {
    double best[2] = {1e300, 1e300};
    int round = 0;
    for (auto _ : state) {
        // Each side goes first in every other round: the second finds the caches warm.
        for (int step = 0; step < 2; ++step) {
            int side = step ^ (round & 1);
            auto start = Clock::now();
            side == 0 ? bridge() : floor();
            double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            best[side] = std::min(best[side], ns / batch);
        }
        ++round;
    }
    state.counters["bridge_ns"] = best[0];
    state.counters["floor_ns"] = best[1];
    state.counters["ratio"] = best[0] / best[1];
    results().push_back({label, best[0], best[1]});
}

// A script loop: fn(target, array, n) with the bound and the bare target.
void scriptPair(benchmark::State& state, const char* label, const char* fn, const char* array,
                int batch) {
    World& w = world();
    JSObjectRef loop = JSValueToObject(w.ctx, w.eval(fn), nullptr);
    JSValueRef data = array ? w.eval(array) : JSValueMakeUndefined(w.ctx);
    auto run = [&w, loop, data, batch](Target& target) {
        JSValueRef args[] = {target.scriptObject(), data, JSValueMakeNumber(w.ctx, batch)};
        JSValueRef exception = nullptr;
        JSObjectCallAsFunction(w.ctx, loop, nullptr, 3, args, &exception);
        if (exception) {
            std::fprintf(stderr, "bench: %s\n", exceptionText(w.ctx, exception).c_str());
            std::abort();
        }
    };
    alternate(state, label, batch, [&] { run(w.bound); }, [&] { run(w.bare); });
}

// A method and a constant read from the native's object, and from a plain object of the same
// prototype (where env scripts put the constants too).
void lookupPair(benchmark::State& state) {
    World& w = world();
    constexpr int kReads = 20000;
    JSValueRef fn = w.eval("reads");
    JSObjectRef reads = JSValueToObject(w.ctx, fn, nullptr);
    JSObjectRef prototype = JSValueToObject(
        w.ctx, JSObjectGetPrototype(w.ctx, w.bound.scriptObject()), nullptr);
    JSObjectSetProperty(w.ctx, prototype, JsString("K").get(), JSValueMakeNumber(w.ctx, 3553),
                        kJSPropertyAttributeNone, nullptr);
    JSObjectRef plain = JSObjectMake(w.ctx, nullptr, nullptr);
    JSValueProtect(w.ctx, plain);
    JSObjectSetPrototype(w.ctx, plain, prototype);
    auto run = [&w, reads](JSObjectRef target) {
        JSValueRef args[] = {target, JSValueMakeUndefined(w.ctx), JSValueMakeNumber(w.ctx, kReads)};
        JSObjectCallAsFunction(w.ctx, reads, nullptr, 3, args, nullptr);
    };
    alternate(state, "read o.method / o.CONSTANT", kReads, [&] { run(w.bound.scriptObject()); },
              [&] { run(plain); });
}

constexpr int kConversions = 10000;

void numberPair(benchmark::State& state) {
    World& w = world();
    JSValueRef start = JSValueMakeNumber(w.ctx, 2.5);
    alternate(
        state, "number word -> ScriptValue -> word", kConversions,
        [&] {
            JSValueRef word = start;
            for (int i = 0; i < kConversions; ++i) {
                ScriptValue v = jsValueToScriptValue(w.ctx, word);
                word = scriptValueToJsValue(w.ctx, v);
                benchmark::DoNotOptimize(word);
            }
        },
        [&] {
            JSValueRef word = start;
            for (int i = 0; i < kConversions; ++i) {
                word = JSValueMakeNumber(w.ctx, JSValueToNumber(w.ctx, word, nullptr));
                benchmark::DoNotOptimize(word);
            }
        });
}

void stringPair(benchmark::State& state) {
    World& w = world();
    JSValueRef text = w.eval("'a short string'");
    alternate(
        state, "string -> ScriptValue -> string", kConversions / 10,
        [&] {
            for (int i = 0; i < kConversions / 10; ++i) {
                ScriptValue v = jsValueToScriptValue(w.ctx, text);
                benchmark::DoNotOptimize(scriptValueToJsValue(w.ctx, v));
            }
        },
        [&] {
            char buffer[256];
            for (int i = 0; i < kConversions / 10; ++i) {
                JSStringRef s = JSValueToStringCopy(w.ctx, text, nullptr);
                JSStringGetUTF8CString(s, buffer, sizeof buffer);
                JSStringRelease(s);
                JSStringRef t = JSStringCreateWithUTF8CString(buffer);
                benchmark::DoNotOptimize(JSValueMakeString(w.ctx, t));
                JSStringRelease(t);
            }
        });
}

void registerAll() {
    struct ScriptCase {
        const char* label;
        const char* fn;
        const char* array;
        int batch;
    };
    static const ScriptCase cases[] = {
        {"JS-to-native trivial call", "loop", nullptr, 10000},
        {"JS-to-native add(number, number)", "adds", nullptr, 10000},
        {"typed array read 1 KB (sum)", "sums", "small", 2000},
        {"typed array read 1 MB (sum)", "sums", "large", 4},
        {"typed array write 1 KB (fill)", "fills", "small", 2000},
        {"typed array write 1 MB (fill)", "fills", "large", 4},
    };
    for (const ScriptCase& c : cases) {
        benchmark::RegisterBenchmark(c.label, [&c](benchmark::State& s) {
            scriptPair(s, c.label, c.fn, c.array, c.batch);
        })->Iterations(200);
    }
    benchmark::RegisterBenchmark("property read", lookupPair)->Iterations(200);
    benchmark::RegisterBenchmark("number conversion", numberPair)->Iterations(200);
    benchmark::RegisterBenchmark("string conversion", stringPair)->Iterations(200);
}

void printSummary() {
    std::printf("\n%-38s %14s %14s %7s\n", "operation (fastest batch)", "bridge ns/op",
                "floor ns/op", "ratio");
    for (const Result& r : results())
        std::printf("%-38s %14.1f %14.1f %7.2f\n", r.label.c_str(), r.bridge, r.floor,
                    r.bridge / r.floor);
    std::printf("value words: %s\n", valueWordsDirect() ? "direct" : "public API");
}

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velmo::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    velmo::printSummary();
    benchmark::Shutdown();
    return 0;
}
