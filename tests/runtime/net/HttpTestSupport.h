#pragma once
// What the HTTP task tests share: a callback that records what a task reports (its record
// outlives the task, which deletes the callback), and a driver that plays the network manager's
// part on the test thread: it gives a GET its cache file and validators, starts it, waits for
// the outcome, restarts it after a redirect, and removes it.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/Url.h"
#include "runtime/net/HttpCache.h"
#include "runtime/net/HttpRequest_oc_impl.h"
#include "runtime/net/HttpRequestRegistry.h"
#include "runtime/net/HttpTask.h"
#include "runtime/net/UrlCacheKey.h"

namespace velmo::test {

struct TaskLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, int>> headers;  // onHeader
    std::vector<std::pair<int64_t, int64_t>> progress;
    std::vector<int> savedStatuses;
    std::vector<int> results;  // every onFinished, restarts included

    size_t finishes() {
        std::lock_guard<std::mutex> lock(mutex);
        return results.size();
    }
    // Waits until `count` outcomes have arrived; false after `limit` (a hung transfer).
    bool waitForFinishes(size_t count, std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return results.size() >= count; });
    }
    bool waitForProgress(int64_t bytes, std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] {
            return (!progress.empty() && progress.back().first >= bytes) || !results.empty();
        });
    }
};

class RecordingCallback final : public IUrlTaskCallback {
public:
    explicit RecordingCallback(std::shared_ptr<TaskLog> log) : log(std::move(log)) {}
    void onHeader(const char* json, int status) override {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->headers.emplace_back(json, status);
    }
    void saveHeaders(const std::string& path, const HttpResponseHeader& headers, int status,
                     const HttpResponseHeader& stored) override {
        HttpCache::saveHeaders(path, headers, status, stored);
        std::lock_guard<std::mutex> lock(log->mutex);
        log->savedStatuses.push_back(status);
    }
    void onProgress(int64_t loaded, int64_t total) override {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->progress.emplace_back(loaded, total);
        log->changed.notify_all();
    }
    void onFinished(int result, HttpTask*) override {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->results.push_back(result);
        log->changed.notify_all();
    }

private:
    std::shared_ptr<TaskLog> log;
};

class TaskDriver {
public:
    TaskDriver(HttpRequestRegistry& registry, std::string workDir)
        : registry(registry), work(std::move(workDir)) {}

    std::string cachePath(const std::string& url) const { return work + "/" + UrlCacheKey(Url(url)).full; }

    // A task for the record; a GET (code 0 or 1 without filePath) gets its cache file and the
    // cached copy's validators, as the manager's lookup gives them.
    HttpTask* make(RequestInfo* info, const std::shared_ptr<TaskLog>& log) {
        auto* task = new HttpTask(std::unique_ptr<RequestInfo>(info), std::make_unique<RecordingCallback>(log));
        prepare(task);
        return task;
    }
    void prepare(HttpTask* task) {
        if (task->info->keepsBodyInFile() && task->info->filePath.empty())
            HttpTask::addConditionalHeaders(task, cachePath(task->info->url));
    }
    HttpTask* start(RequestInfo* info, const std::shared_ptr<TaskLog>& log) {
        HttpTask* task = make(info, log);
        registry.start(task);
        return task;
    }
    // Pauses every transfer and waits until the queue has stopped them: pauseAll only queues the
    // pause, and a paused transfer leaves the running count. False when the task's transfer ended
    // instead of pausing (its outcome came first), or when the queue hung.
    bool pauseAll(const std::shared_ptr<TaskLog>& log) {
        registry.pauseAll();
        return HttpRequest_oc_impl::waitUntilIdle(std::chrono::seconds(60)) && log->finishes() == 0;
    }
    // Waits for the outcome, restarting after redirects; the final result (-1: hung).
    int finish(HttpTask* task, const std::shared_ptr<TaskLog>& log, size_t seen = 0) {
        for (;;) {
            if (!log->waitForFinishes(seen + 1))
                return -1;
            int result;
            {
                std::lock_guard<std::mutex> lock(log->mutex);
                result = log->results[seen];
            }
            ++seen;
            if (result != kResultRestart)
                return result;
            prepare(task);
            registry.start(task);
        }
    }

    HttpRequestRegistry& registry;
    std::string work;
};

inline RequestInfo* getRequest(const std::string& url, uint32_t method = kMethodGet) {
    auto* info = new RequestInfo();
    info->url = url;
    info->method = method;
    return info;
}

}  // namespace velmo::test
