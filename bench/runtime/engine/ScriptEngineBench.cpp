// The script engine's costs, in the engine a native context makes (its script-engine system over
// a context without a window):
// - a global lookup in a script loop on the engine's default global object, beside the same loop
//   on a context whose global has a class of its own (why the engine keeps the default global);
// - velmo_native calls from scripts (a number, a string, the clock);
// - calls into scripts from native code ("onTick"), with and without the turn memory ceiling;
// - the timers' update with many timers waiting, and one firing per update;
// - removing every one of many timers;
// - building and tearing down a whole script world (engine init + destroy).
//
//   ./build/bench/runtime/engine/bench_script_engine [--benchmark_min_time=0.5]

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/context/NativeContext.h"
#include "runtime/engine/ScriptEngineSystem.h"
#include "runtime/engine/Timers.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptHolder.h"
#include "runtime/script/ScriptTurnLimit.h"

namespace velmo {
namespace {

// One native context with the engine, made once for the process.
struct World {
    World() {
        platform::setSystemLogSink([](std::string_view) {});
        useScriptEngine(NativeContextFactories::shared());
        context = std::make_unique<NativeContext>();
        context->init();
    }
    ScriptEngineSystem& system() { return *static_cast<ScriptEngineSystem*>(context->getScriptEngine()); }
    JSGlobalContextRef ctx() { return system().engine().context(); }
    void eval(const std::string& code) { context->getScriptEngine()->evaluate(code, "velmo://bench.js", 0); }
    std::unique_ptr<NativeContext> context;
};

World& world() {
    static World* w = new World;
    return *w;
}

// Runs `loop(n)` (a script function taking an iteration count) n times per benchmark iteration.
void runScriptLoop(benchmark::State& state, JSGlobalContextRef ctx, const char* body, int64_t n) {
    JsString source{std::string_view(body)};
    JSValueRef exception = nullptr;
    JSValueRef fn = JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, &exception);
    JSValueProtect(ctx, fn);
    JSValueRef count = JSValueMakeNumber(ctx, double(n));
    for (auto _ : state) {
        JSValueRef r = JSObjectCallAsFunction(ctx, const_cast<JSObjectRef>(fn), nullptr, 1, &count, &exception);
        benchmark::DoNotOptimize(r);
    }
    JSValueUnprotect(ctx, fn);
    state.SetItemsProcessed(state.iterations() * n);
}

constexpr int64_t kLoop = 100000;
constexpr const char* kGlobalLookupLoop =
    "(function (n) { var s = 0; for (var i = 0; i < n; i++) s += Math.abs(i); return s; })";

void BM_GlobalLookup_EngineDefaultGlobal(benchmark::State& state) {
    runScriptLoop(state, world().ctx(), kGlobalLookupLoop, kLoop);
}
BENCHMARK(BM_GlobalLookup_EngineDefaultGlobal);

void BM_GlobalLookup_GlobalWithAClass(benchmark::State& state) {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "Window";
    JSClassRef cls = JSClassCreate(&definition);
    JSGlobalContextRef ctx = JSGlobalContextCreate(cls);
    JSClassRelease(cls);
    runScriptLoop(state, ctx, kGlobalLookupLoop, kLoop);
    JSGlobalContextRelease(ctx);
}
BENCHMARK(BM_GlobalLookup_GlobalWithAClass);

void BM_VelmoNative_Capability(benchmark::State& state) {
    runScriptLoop(state, world().ctx(),
                  "(function (n) { var c = 0; for (var i = 0; i < n; i++) c += velmo_native.capability('Promise'); return c; })",
                  kLoop);
}
BENCHMARK(BM_VelmoNative_Capability);

void BM_VelmoNative_PerformanceNow(benchmark::State& state) {
    runScriptLoop(state, world().ctx(),
                  "(function (n) { var t = 0; for (var i = 0; i < n; i++) t += velmo_native.performanceNow(); return t; })",
                  kLoop);
}
BENCHMARK(BM_VelmoNative_PerformanceNow);

void BM_VelmoNative_Btoa64Bytes(benchmark::State& state) {
    runScriptLoop(state, world().ctx(),
                  "(function (n) { var s = 'x'.repeat(64), l = 0;"
                  " for (var i = 0; i < n; i++) l += velmo_native.btoa_atob(s, true).length; return l; })",
                  kLoop / 10);
}
BENCHMARK(BM_VelmoNative_Btoa64Bytes);

// Argument 1: with the turn memory ceiling, whose reading of resident memory each turn pays as it
// begins; 0: without one (the engine's time limit alone).
void BM_CallIntoScript_OnTick(benchmark::State& state) {
    World& w = world();
    w.eval("velmo_native.onTick = function (ms) { return ms > 0; };");
    const bool ceiling = state.range(0) != 0;
    setScriptTurnMemoryCeiling(w.ctx(), ceiling ? kDefaultScriptTurnMemoryMiB << 20 : 0);
    state.SetLabel(ceiling ? "memory ceiling" : "no memory ceiling");
    double ms = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.context->getScriptEngine()->callFunction("onTick", {ms += 16.7}));
    setScriptTurnMemoryCeiling(w.ctx(), kDefaultScriptTurnMemoryMiB << 20);
}
BENCHMARK(BM_CallIntoScript_OnTick)->Arg(0)->Arg(1);

// Timers: `waiting` repeating timers that never come due, plus one that fires every update.
void BM_TimersUpdate(benchmark::State& state) {
    World& w = world();
    auto* timers = static_cast<Timers*>(w.context->getTimers());
    timers->clear();
    w.eval("var fired = 0; velmo_native.addTimer(function () { fired++; }, 0, true);"
           "for (var i = 0; i < " + std::to_string(state.range(0)) + "; i++)"
           "  velmo_native.addTimer(function () {}, 2000000000, true);");
    for (auto _ : state)
        timers->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations());
    timers->clear();
}
BENCHMARK(BM_TimersUpdate)->Arg(0)->Arg(100)->Arg(1000);

// Timers: `count` timers added, then every one removed in the order added (a page that clears
// its timeouts). The time per removal at 100,000 against that at 1,000 is the figure to read: a
// removal that walks the list grows with the count, the binary search stays near flat.
void BM_TimersRemoveEach(benchmark::State& state) {
    World& w = world();
    auto* timers = static_cast<Timers*>(w.context->getTimers());
    timers->clear();
    const uint32_t count = uint32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        timers->clear();
        uint32_t first = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = timers->add(false, 1000, nullptr);
            first = first ? first : id;
        }
        timers->update(0);  // the timers become active, as a page's are by the next frame
        state.ResumeTiming();
        for (uint32_t id = first; id < first + count; ++id)
            benchmark::DoNotOptimize(timers->remove(id));
    }
    state.SetItemsProcessed(state.iterations() * count);
    timers->clear();
}
BENCHMARK(BM_TimersRemoveEach)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ScriptWorld_InitAndDestroy(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        w.system().destroyContext();
        w.system().init();
    }
}
BENCHMARK(BM_ScriptWorld_InitAndDestroy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmo

BENCHMARK_MAIN();
