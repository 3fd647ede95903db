#pragma once
// Stands for NSURLSession's data tasks with a completion handler (dataTaskWithRequest:
// completionHandler:) on a session whose delegate queue hands its work to the main queue: the body
// is gathered on the loading queue's thread (URLSession.h) and the handler runs on the main
// thread (MainQueue) with the response and the whole body, or with the error. As on the platform,
// a transfer that ended without an error hands over a body (maybe empty) whatever its status, and
// one that failed hands over none.
//
// The loader owns one session on the queue it is given. Destroying it cancels what still runs;
// handlers of cancelled transfers never run. Requests may be made from any thread.
//
// A body may be capped: the transfer whose body would pass the cap is cancelled, what it had is
// dropped at once, a log line names its URL's path, and the handler hears the failure
// URLErrorDataLengthExceedsMaximum. A server cannot make the process hold a body of its choosing.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/URLSession.h"

namespace velmo::platform {

class URLDataLoader {
public:
    // data is null exactly when error is not.
    using Completion =
        std::function<void(const HTTPURLResponse& response, const std::string* data, const URLError* error)>;

    // Loads on `queue`; without one every request fails (URLErrorUnknown) through the main queue.
    // `maxBodyBytes` caps each body (none by default).
    explicit URLDataLoader(std::shared_ptr<URLSessionQueue> queue, URLSessionConfiguration configuration = {},
                           size_t maxBodyBytes = SIZE_MAX);
    ~URLDataLoader();
    URLDataLoader(const URLDataLoader&) = delete;
    URLDataLoader& operator=(const URLDataLoader&) = delete;

    // Starts the request at once; the completion goes to the main queue.
    void dataTask(URLRequest request, Completion completion);
    // Transfers started and not yet handed to the main queue.
    size_t inFlight() const;
    // Waits until every started transfer has handed its completion to the main queue (which then
    // still has to be drained); false when `limit` passes first. For tests and shutdown.
    bool waitUntilIdle(std::chrono::milliseconds limit) const;

private:
    class Delegate;
    std::unique_ptr<Delegate> delegate;
    std::shared_ptr<URLSession> session;
};

}  // namespace velmo::platform
