#pragma once
// A URL session queue that loads nothing: for tests that inject faults the network cannot
// produce on demand (a response cut at an exact byte, a transfer that ends while it is being
// paused, an error of any kind) and that want every step in a known order.
//
// The test's own thread is the queue: operations wait until runPending runs them, and the test
// plays the server for each started transfer (respond, send, finish), which reaches the
// delegate at once, as if the loader delivered it. A transfer the session stopped (cancel,
// invalidate) refuses further deliveries. Single-threaded: only the test thread may use it.

#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/foundation/URLSession.h"

namespace velmo::platform {

class FakeURLSessionQueue final : public URLSessionQueue {
public:
    static std::shared_ptr<FakeURLSessionQueue> make();

    void addOperation(std::function<void()> fn) override;
    bool isCurrent() const override { return true; }

    // Runs queued operations, also those they queue, until none is left; returns how many ran.
    size_t runPending();
    size_t pendingCount() const { return operations.size(); }

    // Transfers in the order they started (resumed data tasks).
    size_t transferCount() const { return transfers.size(); }
    const URLRequest& request(size_t index) const;
    // Started and neither stopped nor finished.
    bool isActive(size_t index) const;

    // Deliveries to transfer `index`; false when it is not active (nothing delivered) or the
    // delivery ended it. Content-Length among the fields sets the expected length.
    bool respond(size_t index, long status, const HTTPHeaderFields& fields = {});
    bool send(size_t index, std::string_view bytes);
    // Ends the transfer: normally (null error) or with the error.
    void finish(size_t index, const URLError* error = nullptr);
    void fail(size_t index, long code) {
        URLError error{code, "injected"};
        finish(index, &error);
    }

protected:
    void startTransfer(const std::shared_ptr<URLSessionDataTask>& task) override;
    void stopTransfer(URLSessionDataTask& task) override;

private:
    struct Transfer {
        std::shared_ptr<URLSessionDataTask> task;
        URLRequest request;
        bool active = true;
    };
    Transfer* live(size_t index);

    std::deque<std::function<void()>> operations;
    std::vector<Transfer> transfers;
};

}  // namespace velmo::platform
