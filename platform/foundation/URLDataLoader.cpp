#include "platform/foundation/URLDataLoader.h"

#include <optional>
#include <utility>

#include "platform/foundation/MainQueue.h"

namespace velmo::platform {

class URLDataLoader::Delegate final : public URLSessionDelegate {
public:
    void add(uint64_t id, Completion completion) {
        std::lock_guard<std::mutex> lock(mutex);
        pending[id].completion = std::move(completion);
    }

    void didReceiveResponse(URLSessionDataTask& task, HTTPURLResponse& response) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = pending.find(task.taskIdentifier());
        if (it != pending.end()) {
            it->second.response = std::move(response);
            it->second.body.clear();
        }
    }

    void didReceiveData(URLSessionDataTask& task, const char* bytes, size_t size) override {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = pending.find(task.taskIdentifier());
        if (it != pending.end())
            it->second.body.append(bytes, size);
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
        std::optional<URLError> failure;
        if (error)
            failure = *error;
        // Posted while the transfer still counts as in flight, so that a waiter that wakes up
        // finds the completion on the main queue.
        MainQueue::post([done = std::move(done), failure = std::move(failure)] {
            if (!done.completion)
                return;
            if (failure)
                done.completion(done.response, nullptr, &*failure);
            else
                done.completion(done.response, &done.body, nullptr);
        });
        std::lock_guard<std::mutex> lock(mutex);
        pending.erase(task.taskIdentifier());
        idle.notify_all();
    }

    size_t count() const {
        std::lock_guard<std::mutex> lock(mutex);
        return pending.size();
    }

    bool waitUntilIdle(std::chrono::milliseconds limit) const {
        std::unique_lock<std::mutex> lock(mutex);
        return idle.wait_for(lock, limit, [&] { return pending.empty(); });
    }

private:
    struct Transfer {
        HTTPURLResponse response;
        std::string body;
        Completion completion;
    };
    mutable std::mutex mutex;
    mutable std::condition_variable idle;
    std::unordered_map<uint64_t, Transfer> pending;
};

URLDataLoader::URLDataLoader(std::shared_ptr<URLSessionQueue> queue, URLSessionConfiguration configuration)
    : delegate(std::make_unique<Delegate>()) {
    if (queue)
        session = URLSession::make(configuration, delegate.get(), std::move(queue));
}

URLDataLoader::~URLDataLoader() {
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
