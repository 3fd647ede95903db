// Start-up figures of the built-in scripts: inflating the packed stream, and evaluating the
// browser environment in a new JavaScriptCore context (what a page start pays), with the XML
// parser's script before it (argument 1: as the start did before it waited for first use) and
// without (0: as the start does now; a game that uses DOMParser pays the difference then).
// Run: build/bench/runtime/engine/builtin/builtin_scripts_bench
#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>

#include "runtime/engine/builtin/BuiltinScripts.h"

using namespace velmo;

namespace {

void BM_InflateBuiltinScripts(benchmark::State& state) {
    for (auto _ : state) {
        BuiltinScripts scripts;
        benchmark::DoNotOptimize(scripts.inflate());
    }
    state.counters["stream_bytes"] = kBuiltinScriptPack.streamSize;
    state.counters["inflated_bytes"] = kBuiltinScriptPack.inflatedSize;
}
BENCHMARK(BM_InflateBuiltinScripts)->Unit(benchmark::kMicrosecond);

const char* const kNative = R"JS(
var velmo_native = { global: this, jsengine: 'jsc', mode: 0, nativeGLBatch: false,
    getUserAgent: function () { return 'Mozilla/5.0 VelmoNative'; },
    getPlatform: function () { return 'x86_64'; }, getSystemInfo: function () { return '{}'; },
    getWindowInnerWidth: function () { return 375; }, getWindowInnerHeight: function () { return 667; },
    getDevicePixelRatio: function () { return 2; }, getOption: function () { return null; },
    addTimer: function () { return 1; }, removeTimer: function () {} };
)JS";

bool evaluate(JSGlobalContextRef context, const char* code, const char* name) {
    JSStringRef script = JSStringCreateWithUTF8CString(code);
    JSStringRef source = JSStringCreateWithUTF8CString(name);
    JSValueRef exception = nullptr;
    JSEvaluateScript(context, script, nullptr, source, 0, &exception);
    JSStringRelease(script);
    JSStringRelease(source);
    return exception == nullptr;
}

// A new context with the page mode's scripts (context creation included; see the next figure).
void BM_EvaluatePageScripts(benchmark::State& state) {
    BuiltinScripts scripts;
    scripts.inflate();
    bool withXmlParser = state.range(0) != 0;
    for (auto _ : state) {
        JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
        bool ok = evaluate(context, kNative, "native.js");
        if (withXmlParser)
            ok = evaluate(context, scripts.text(BuiltinScriptId::ZXMLParser),
                          BuiltinScripts::sourceName(BuiltinScriptId::ZXMLParser)) && ok;
        ok = evaluate(context, scripts.text(BuiltinScriptId::WebGame),
                      BuiltinScripts::sourceName(BuiltinScriptId::WebGame)) && ok;
        if (!ok)
            state.SkipWithError("a built-in script threw");
        JSGlobalContextRelease(context);
    }
}
BENCHMARK(BM_EvaluatePageScripts)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_EmptyContext(benchmark::State& state) {
    for (auto _ : state) {
        JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
        evaluate(context, kNative, "native.js");
        JSGlobalContextRelease(context);
    }
}
BENCHMARK(BM_EmptyContext)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
