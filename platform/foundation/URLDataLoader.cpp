/*
 * Turns a URL session's delegate callbacks into one completion per request, which runs on the main
 * queue. dataTask registers the completion under the task's identifier and then resumes the task.
 * On the loading queue, the nested delegate gathers each transfer's response head and body under
 * one mutex. finish posts the result, then drops the entry and wakes any waitUntilIdle caller. A
 * body past maxBodyBytes ends its transfer early with a size error, and a loader built without a
 * queue fails every request through the main queue.
 */
#include "platform/foundation/URLDataLoader.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

class URLDataLoader::Delegate final : public URLSessionDelegate {
public:
    explicit Delegate(size_t maxBodyBytes) : maxBodyBytes(maxBodyBytes) {}

    // Must run before the task resumes, as dataTask does; callbacks that arrive for an identifier
    // with no entry are ignored.
    void add(uint64_t id, Completion completion) {
        std::lock_guard<std::mutex> lock(mutex);
        pending[id].completion = std::move(completion);
    }

    void didReceiveResponse(URLSessionDataTask& task, HTTPURLResponse& response) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = pending.find(task.taskIdentifier());
        if (it != pending.end()) {
            // A later head replaces the earlier one and drops the body bytes gathered so far.
            it->second.response = std::move(response);
            it->second.body.clear();
        }
    }

    void didReceiveData(URLSessionDataTask& task, const char* bytes, size_t size) override {
        Transfer stopped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = pending.find(task.taskIdentifier());
            if (it == pending.end())
                return;
            Transfer& transfer = it->second;
            // The room left is computed without wrapping: with maxBodyBytes 100 and 90 bytes held,
            // a 10-byte piece fits (10 <= 10) and an 11-byte one stops the transfer; with the
            // default SIZE_MAX the subtraction never underflows.
            if (size <= maxBodyBytes - std::min(maxBodyBytes, transfer.body.size())) {
                transfer.body.append(bytes, size);
                return;
            }
            // The entry stays in pending until finish erases it, so inFlight still counts this
            // transfer while its failure is being posted.
            stopped = std::move(transfer);
        }
        // Swapping with an empty string releases the buffer's capacity, which clear would keep.
        std::string().swap(stopped.body);
        systemLog("URL loading: the body from %s passed %zu bytes; the transfer is stopped",
                  urlPathForLog(task.currentRequest().url).c_str(), maxBodyBytes);
        // A cancelled transfer's completion never runs, so the failure is told from here.
        finish(task.taskIdentifier(), std::move(stopped),
               URLError{URLErrorDataLengthExceedsMaximum, "the body passed the largest size accepted"});
        // Cancelled only after finish has erased the entry, so the cancellation's later
        // didCompleteWithError finds no entry and returns.
        task.cancel();
    }

    void didCompleteWithError(URLSessionDataTask& task, const URLError* error) override {
        Transfer done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = pending.find(task.taskIdentifier());
            if (it == pending.end())
                return;
            done = std::move(it->second);
        }
        // A null error means the transfer succeeded, and the completion then gets the body,
        // possibly empty, whatever the status.
        finish(task.taskIdentifier(), std::move(done), error ? std::optional<URLError>(*error) : std::nullopt);
    }

    size_t count() const {
        std::lock_guard<std::mutex> lock(mutex);
        return pending.size();
    }

    bool waitUntilIdle(std::chrono::milliseconds limit) const {
        std::unique_lock<std::mutex> lock(mutex);
        // True when pending became empty before limit passed.
        return idle.wait_for(lock, limit, [&] { return pending.empty(); });
    }

private:
    struct Transfer {
        HTTPURLResponse response;
        std::string body;
        Completion completion;
    };

    // Posts the completion, then lets the transfer go: posted while the transfer still counts
    // as in flight, so that a waiter that wakes up finds the completion on the main queue.
    void finish(uint64_t id, Transfer done, std::optional<URLError> failure) {
        MainQueue::post([done = std::move(done), failure = std::move(failure)] {
            if (!done.completion)
                return;
            if (failure)
                done.completion(done.response, nullptr, &*failure);
            else
                done.completion(done.response, &done.body, nullptr);
        });
        std::lock_guard<std::mutex> lock(mutex);
        pending.erase(id);
        idle.notify_all();
    }

    const size_t maxBodyBytes;
    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    std::unordered_map<uint64_t, Transfer> pending;
};

URLDataLoader::URLDataLoader(std::shared_ptr<URLSessionQueue> queue, URLSessionConfiguration configuration,
                             size_t maxBodyBytes)
    : delegate(std::make_unique<Delegate>(maxBodyBytes)) {
    // With no session, every dataTask takes the failing branch.
    if (queue)
        session = URLSession::make(configuration, delegate.get(), std::move(queue));
}

URLDataLoader::~URLDataLoader() {
    // Returns only once the queue runs nothing more of the session, so the delegate, destroyed
    // afterwards with the members, is no longer called.
    if (session)
        session->invalidateAndCancel();
}

void URLDataLoader::dataTask(URLRequest request, Completion completion) {
    if (!session) {
        MainQueue::post([completion = std::move(completion)] {
            URLError error{URLErrorUnknown, "no URL loading is available"};
            if (completion)
                completion(HTTPURLResponse(), nullptr, &error);
        });
        return;
    }
    std::shared_ptr<URLSessionDataTask> task = session->dataTaskWithRequest(std::move(request));
    delegate->add(task->taskIdentifier(), std::move(completion));
    task->resume();
}

size_t URLDataLoader::inFlight() const { return delegate->count(); }

bool URLDataLoader::waitUntilIdle(std::chrono::milliseconds limit) const { return delegate->waitUntilIdle(limit); }

}  // namespace velmo::platform
