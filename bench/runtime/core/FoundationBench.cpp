// The foundation's hot paths: every resource request parses and resolves a URL, and every string
// that crosses between scripts and native code goes through the UTF-8/UTF-16 conversions.
// Run: build/bench/runtime/core/foundation_bench (figures are ns per operation).

#include <benchmark/benchmark.h>

#include <string>

#include "runtime/core/TextCodecs.h"
#include "runtime/core/Url.h"

namespace {

// One page URL for both URL benchmarks, with a path, a query and a fragment.
const std::string kPage = "https://cdn.example.com/games/hero/v1.2.3/index.html?channel=42&lang=zh#start";

void BM_UrlParse(benchmark::State& state) {
    for (auto _ : state) {
        velmo::Url url(kPage);
        // Handing path() to DoNotOptimize keeps the parse from being dropped as unused.
        benchmark::DoNotOptimize(url.path());
    }
}
BENCHMARK(BM_UrlParse);

void BM_UrlResolveAndPrint(benchmark::State& state) {
    for (auto _ : state) {
        // The relative path is resolved against kPage and then printed, so each iteration times
        // both steps.
        velmo::Url url(kPage, "../assets/atlas/sprites-0.png");
        std::string text = url.toString();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_UrlResolveAndPrint);

// Repeats one unit until at least `bytes` bytes exist, so the result can overshoot by less than
// one unit.
std::string sampleText(bool cjk, size_t bytes) {
    std::string s;
    while (s.size() < bytes)
        s += cjk ? "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C" : "Hello, world! ";
    return s;
}

void BM_Utf8ToUtf16(benchmark::State& state) {
    // range(0) is the "cjk" argument registered below: 0 picks the ASCII unit, 1 the multibyte
    // one.
    std::string text = sampleText(state.range(0) != 0, 1024);
    for (auto _ : state) {
        size_t n = 0;
        // The returned array is freed here with delete[], so each iteration also times its
        // allocation; n receives the count of UTF-16 units.
        uint16_t* units = velmo::utf8ToUtf16(text.c_str(), int64_t(text.size()), &n);
        benchmark::DoNotOptimize(units);
        delete[] units;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToUtf16)->Arg(0)->Arg(1)->ArgName("cjk");

void BM_Utf16ToUtf8(benchmark::State& state) {
    std::string text = sampleText(state.range(0) != 0, 1024);
    size_t n = 0;
    // Converted once before the loop, so only the UTF-16 to UTF-8 direction is timed.
    uint16_t* units = velmo::utf8ToUtf16(text.c_str(), int64_t(text.size()), &n);
    for (auto _ : state) {
        std::string back = velmo::utf16ToUtf8String(units, int64_t(n));
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    delete[] units;
}
BENCHMARK(BM_Utf16ToUtf8)->Arg(0)->Arg(1)->ArgName("cjk");

void BM_Base64Decode(benchmark::State& state) {
    // 3 × 1024 bytes encode to exactly 4096 characters with no padding, since base64 turns every 3
    // bytes into 4.
    std::string bytes(3 * 1024, '\x5A');
    std::string text = velmo::base64Encode(bytes.data(), bytes.size());
    for (auto _ : state) {
        std::string back = velmo::base64Decode(text.data(), text.size());
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode);

}  // namespace

BENCHMARK_MAIN();
