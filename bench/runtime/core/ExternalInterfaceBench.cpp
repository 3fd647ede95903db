// What one message costs on each leg of the ExternalInterface channel: a script's message parsed,
// announced, queued and handled; a message to the scripts announced, queued on the main-thread
// list and delivered as JSON text. The script call itself is not included.

#include <benchmark/benchmark.h>

#include "platform/foundation/MainQueue.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/TaskPool.h"

namespace {

struct CountingContext final : velmo::ScriptMessageTarget {
    size_t bytes = 0;
    bool isDebugMode() const override { return false; }
    bool invokeCallback(const std::string& json) override {
        bytes += json.size();
        return true;
    }
};

const std::string kValue = R"({"order_id":"cp-1","amount":6,"goods_desc":"60 gems","server_id":3})";

void BM_ScriptToShell(benchmark::State& state) {
    velmo::ExternalInterface::reset();
    size_t seen = 0;
    velmo::ExternalInterface::registerHandler("@onClickPay", [&](const std::string& v) { seen += v.size(); });
    const std::string json = velmo::ExternalInterface::messageJson("@onClickPay", kValue);
    for (auto _ : state) {
        velmo::ExternalInterface::toNative(json, nullptr);
        velmo::platform::MainQueue::drain();
    }
    benchmark::DoNotOptimize(seen);
    velmo::ExternalInterface::reset();
}
BENCHMARK(BM_ScriptToShell);

void BM_ShellToScript(benchmark::State& state) {
    velmo::TaskPool::init();
    CountingContext context;
    for (auto _ : state) {
        velmo::ExternalInterface::callJS("onUserInfo", kValue, &context);
        velmo::TaskPool::runMainThreadTasks();
    }
    benchmark::DoNotOptimize(context.bytes);
    velmo::TaskPool::shutdown();
}
BENCHMARK(BM_ShellToScript);

}  // namespace

BENCHMARK_MAIN();
