// The encoded body against zlib alone. Every request and reply of the encoded transport passes
// the codec; most of its work is gzip, so the layers of our own (base64, the shift, the decimal
// numbers) should cost at most half again what zlib costs on the same inner text. JSON writing
// and parsing are measured apart and left out of that comparison.
// Run: build/bench/sdk/sdk_codec_bench [--benchmark_repetitions=5] (MB/s are JSON bytes a second
// in every row, so rows of one size compare as times do; with repetitions the summary takes
// medians).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Value.h"
#include "sdk/core/net/BVMGzipUtility.h"
#include "sdk/core/net/DecodeGzipBase64.h"

namespace {

using velmo::platform::Value;
using velmo::sdk::BVMGzipUtility;
using velmo::sdk::DecodeGzipBase64;

// A request-like dictionary whose compact JSON is about `bytes` long.
Value requestOfSize(size_t bytes) {
    Value::Dictionary d;
    for (int i = 0; Value(d).toJson().size() < bytes; ++i) {
        std::string key = std::to_string(i);
        key.insert(key.begin(), 'k');
        if (i % 3 == 0)
            d.insert_or_assign(key, Value(int64_t(1000003) * i));
        else if (i % 3 == 1)
            d.insert_or_assign(key, Value(std::string("user_").append(std::to_string(i * 7919)).append("@example")));
        else
            d.insert_or_assign(key, Value(std::string("\xE5\xBC\xA0\xE4\xB8\x89\xE6\x9D\x8E\xE5\x9B\x9B abc ")
                                              .append(std::to_string(i))));
    }
    return Value(std::move(d));
}

struct Sample {
    Value object;
    std::string json;
    std::string body;
    std::string inner;
};

const Sample& sample(int64_t bytes) {
    static std::map<int64_t, Sample> samples;
    auto it = samples.find(bytes);
    if (it == samples.end()) {
        Sample s;
        s.object = requestOfSize(size_t(bytes));
        s.json = s.object.toJson();
        s.body = DecodeGzipBase64::codingJSON(s.object).value_or("");
        s.inner = BVMGzipUtility::uncompressZippedData(s.body).value_or("");
        if (s.body.empty() || s.inner.empty())
            abort();
        it = samples.emplace(bytes, std::move(s)).first;
    }
    return it->second;
}

void countJson(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample(state.range(0)).json.size()));
}

void BM_Encode(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeGzipBase64::codingJSON(s.object));
    countJson(state);
}

void BM_Decode(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeGzipBase64::decodingJSON(s.body));
    countJson(state);
}

void BM_JsonWrite(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.object.toJson());
    countJson(state);
}

void BM_JsonRead(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    for (auto _ : state) {
        Value v;
        benchmark::DoNotOptimize(Value::fromJson(s.json, v));
    }
    countJson(state);
}

// zlib alone on the inner text, with the codec's parameters (default level, gzip wrapper).
void BM_ZlibDeflate(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    std::string out;
    for (auto _ : state) {
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        out.resize(deflateBound(&z, uLong(s.inner.size())));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.inner.data()));
        z.avail_in = uInt(s.inner.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        deflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    countJson(state);
}

void BM_ZlibInflate(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    std::string out(s.inner.size(), '\0');
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, 47);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.body.data()));
        z.avail_in = uInt(s.body.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        inflate(&z, Z_FINISH);
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    countJson(state);
}

#define VELMO_SDK_SIZES ->Arg(200)->Arg(4096)->Arg(65536)
BENCHMARK(BM_Encode) VELMO_SDK_SIZES;
BENCHMARK(BM_JsonWrite) VELMO_SDK_SIZES;
BENCHMARK(BM_ZlibDeflate) VELMO_SDK_SIZES;
BENCHMARK(BM_Decode) VELMO_SDK_SIZES;
BENCHMARK(BM_JsonRead) VELMO_SDK_SIZES;
BENCHMARK(BM_ZlibInflate) VELMO_SDK_SIZES;

// Keeps each run's processor time (steadier than wall time on a shared machine; every benchmark
// here runs on one thread) so the summary can compare rows of one size.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !medians.count(run.run_name.str()))
                seconds[run.run_name.str()] = run.GetAdjustedCPUTime() / 1e9;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians.insert(run.run_name.str());
                seconds[run.run_name.str()] = run.GetAdjustedCPUTime() / 1e9;
            }
        }
    }
    std::map<std::string, double> seconds;
    std::set<std::string> medians;
};

// A bundle whose settings hold a shift table, as the program's bundle does.
void useBenchBundle() {
    char folder[] = "/tmp/velmo-sdk-bench-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    std::string settings = "{\"sdk.shiftTable\":[";
    for (int k = 0; k < 64; ++k) {
        settings.append(k ? ",\"" : "\"");
        settings.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[(k * 37) % 62]);
        settings.push_back('"');
    }
    settings.append("]}");
    if (!velmo::platform::writeFileAtomically(std::string(folder) + "/settings.json", settings.data(), settings.size()))
        abort();
    setenv("VELMO_BUNDLE", folder, 1);
    velmo::platform::Bundle::reload();
    velmo::platform::Settings::reload();
}

}  // namespace

int main(int argc, char** argv) {
    // zlib's deflate state is about 270 KB, allocated and freed on every call. On these machines a
    // fresh page costs 13-28 us, and whether glibc hands back fresh pages depends on what ran
    // before, so page faults would swamp and scramble both sides. Keeping freed memory makes the
    // figures compare the work itself.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    useBenchBundle();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.seconds;
    printf("\nJSON bytes   encode MB/s  zlib deflate MB/s  encode-JSON / deflate   decode MB/s  zlib inflate MB/s  "
           "decode-JSON / inflate\n");
    for (int size : {200, 4096, 65536}) {
        std::string n = std::to_string(size);
        n.insert(n.begin(), '/');
        if (!t.count("BM_Encode" + n) || !t.count("BM_ZlibDeflate" + n) || !t.count("BM_Decode" + n))
            continue;
        double json = double(sample(size).json.size());
        auto mbs = [&](const std::string& name) { return json / t["BM_" + name + n] / 1e6; };
        printf("%10.0f   %11.1f  %17.1f  %21.2f   %11.1f  %17.1f  %21.2f\n", json, mbs("Encode"), mbs("ZlibDeflate"),
               (t["BM_Encode" + n] - t["BM_JsonWrite" + n]) / t["BM_ZlibDeflate" + n], mbs("Decode"),
               mbs("ZlibInflate"), (t["BM_Decode" + n] - t["BM_JsonRead" + n]) / t["BM_ZlibInflate" + n]);
    }
    printf("target: each ratio at most 1.5\n");
    benchmark::Shutdown();
    return 0;
}
