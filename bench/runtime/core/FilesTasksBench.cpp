// Figures for the task pool, the id table and package reads. Run: build/bench/runtime/core/core_files_tasks_bench
#include <benchmark/benchmark.h>

#include <minizip/zip.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/context/AsyncTaskSystem.h"
#include "runtime/core/NativeObjectTable.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/ZipArchive.h"

using namespace velmo;

namespace {

// Returns the same non-null pointer on every call, the address of a function-local static int, so
// each AsyncTaskSystem in this file is built from one fixed address.
NativeContext* fakeContext() {
    static int marker;
    return reinterpret_cast<NativeContext*>(&marker);
}

// One task through a worker and back: post, run on a worker, complete in a main-thread drain.
void BM_TaskRoundTrip(benchmark::State& state) {
    // The system is initialised before any post, and its update in the loop below is what
    // completes the posted tasks on this thread.
    AsyncTaskSystem system(fakeContext());
    system.init();
    const int batch = int(state.range(0));
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < batch; ++i)
            TaskPool::post([&](uint64_t) { ++done; }, 0, [] {});
        // Pumps the system until every posted task has counted itself, so one iteration with
        // Arg(64) times the round trip of all 64 tasks.
        while (done < batch) {
            system.update(0);
            std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
// Real time, because the tasks run on worker threads whose processor time the main thread's clock
// would not include.
BENCHMARK(BM_TaskRoundTrip)->Arg(1)->Arg(64)->UseRealTime();

// Posting to the main-thread list from several threads, as network callbacks do.
void BM_PostToMainThread(benchmark::State& state) {
    // Only the first thread starts and stops the pool; the library holds every thread at the
    // loop's start and end, so no thread posts before the init or after the shutdown.
    if (state.thread_index() == 0)
        TaskPool::init();
    for (auto _ : state)
        TaskPool::postToMainThread([] {});
    if (state.thread_index() == 0) {
        // Runs the tasks all threads posted before the pool shuts down.
        TaskPool::runMainThreadTasks();
        TaskPool::shutdown();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostToMainThread)->Threads(1)->Threads(4);

void BM_IdTableAddLookupRelease(benchmark::State& state) {
    NativeObjectTable table;
    std::vector<uint32_t> ids(1024);
    // Static, so the 1,024 addresses stay the same across iterations; id i is paired with
    // objects[i].
    static uint64_t objects[1024];
    for (auto _ : state) {
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = table.add(&objects[i]);
        uintptr_t sum = 0;
        for (uint32_t id : ids)
            sum += reinterpret_cast<uintptr_t>(table.lookup(id));
        benchmark::DoNotOptimize(sum);
        // Every id is released, so each iteration adds its 1,024 objects to a table left as the
        // previous one found it.
        for (uint32_t id : ids)
            table.releaseId(id);
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}
BENCHMARK(BM_IdTableAddLookupRelease);

// A package of 1,000 deflated 4 KiB entries, written with minizip's writer.
std::string makePackage() {
    std::string path = "/tmp/velmo-bench-" + std::to_string(getpid()) + ".zip";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    std::string body;
    // Lines are appended until the body reaches 4096 bytes, then cut to exactly 4096, the size
    // BM_ZipReadEntry counts per read.
    for (int i = 0; body.size() < 4096; ++i)
        body += "resource line " + std::to_string(i) + "\n";
    body.resize(4096);
    for (int i = 0; i < 1000; ++i) {
        std::string name = "res/file" + std::to_string(i) + ".txt";
        zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, body.data(), unsigned(body.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return path;
}

void BM_ZipOpenAndIndex(benchmark::State& state) {
    std::string path = makePackage();
    for (auto _ : state) {
        ZipArchive zip;
        benchmark::DoNotOptimize(zip.open(path));
    }
    unlink(path.c_str());
}
BENCHMARK(BM_ZipOpenAndIndex);

void BM_ZipOpenMemoryAndIndex(benchmark::State& state) {
    std::string path = makePackage();
    FILE* file = fopen(path.c_str(), "rb");
    // Reads into a 16 MiB buffer, then shrinks it to the bytes fread returned.
    std::vector<uint8_t> bytes(1 << 24);
    bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
    fclose(file);
    for (auto _ : state) {
        ZipArchive zip;
        benchmark::DoNotOptimize(zip.openMemory(bytes.data(), bytes.size()));
    }
    unlink(path.c_str());
}
BENCHMARK(BM_ZipOpenMemoryAndIndex);

void BM_ZipReadEntry(benchmark::State& state) {
    std::string path = makePackage();
    ZipArchive zip;
    zip.open(path);
    int i = 0;
    for (auto _ : state) {
        uint64_t size = 0;
        // Cycles through the 1,000 entries: at i = 1000 it reads file0 again.
        uint8_t* bytes = zip.read("res/file" + std::to_string(i++ % 1000) + ".txt", &size);
        benchmark::DoNotOptimize(bytes);
        // The caller owns the returned buffer and frees it with free after each read.
        free(bytes);
    }
    state.SetBytesProcessed(state.iterations() * 4096);
    unlink(path.c_str());
}
BENCHMARK(BM_ZipReadEntry);

}  // namespace

BENCHMARK_MAIN();
