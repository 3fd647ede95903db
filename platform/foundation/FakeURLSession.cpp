/*
 * Runs operations and plays transfers entirely on the calling thread. Each started task gets its
 * position in transfers plus one, stored in its loaderData, so 0 means it has no transfer here.
 * stopTransfer and finish use that number to mark the transfer inactive and drop the vector's
 * reference to the task. A delivery reaches the task only while its transfer is active, and it
 * holds its own shared pointer to the task while the delegate runs.
 */
#include "platform/foundation/FakeURLSession.h"

#include <cstdlib>

#include "platform/foundation/AsciiText.h"

namespace velmo::platform {

std::shared_ptr<FakeURLSessionQueue> FakeURLSessionQueue::make() {
    return std::make_shared<FakeURLSessionQueue>();
}

void FakeURLSessionQueue::addOperation(std::function<void()> fn) {
    if (fn)
        operations.push_back(std::move(fn));
}

size_t FakeURLSessionQueue::runPending() {
    size_t ran = 0;
    // Operations queued by a running operation are appended and run in this same call. Each is
    // moved out and popped before it runs, so queuing more does not disturb the one in progress.
    while (!operations.empty()) {
        std::function<void()> fn = std::move(operations.front());
        operations.pop_front();
        fn();
        ++ran;
    }
    return ran;
}

const URLRequest& FakeURLSessionQueue::request(size_t index) const {
    static const URLRequest none;
    // An out-of-range index gives one shared default request rather than failing.
    return index < transfers.size() ? transfers[index].request : none;
}

bool FakeURLSessionQueue::isActive(size_t index) const {
    return index < transfers.size() && transfers[index].active;
}

FakeURLSessionQueue::Transfer* FakeURLSessionQueue::live(size_t index) {
    return isActive(index) ? &transfers[index] : nullptr;
}

void FakeURLSessionQueue::startTransfer(const std::shared_ptr<URLSessionDataTask>& task) {
    // For example, the first transfer stores 1 and is found at transfers[0].
    task->loaderData = reinterpret_cast<void*>(transfers.size() + 1);
    transfers.push_back(Transfer{task, task->currentRequest(), true});
}

void FakeURLSessionQueue::stopTransfer(URLSessionDataTask& task) {
    size_t number = reinterpret_cast<size_t>(task.loaderData);
    // Tasks never started here, or already stopped, carry 0 and are ignored.
    if (number == 0 || number > transfers.size())
        return;
    transfers[number - 1].active = false;
    transfers[number - 1].task.reset();
    task.loaderData = nullptr;
}

bool FakeURLSessionQueue::respond(size_t index, long status, const HTTPHeaderFields& fields) {
    Transfer* t = live(index);
    if (!t)
        return false;
    HTTPURLResponse response;
    response.statusCode = status;
    for (const auto& [name, value] : fields) {
        response.addHeaderField(name, value);
        if (equalsIgnoringAsciiCase(name, "Content-Length"))
            response.expectedContentLength = strtoll(value.c_str(), nullptr, 10);
    }
    std::shared_ptr<URLSessionDataTask> task = t->task;
    // The result is read through the index, not through t: the delegate may stop this transfer or
    // start another, and a push_back can move the vector's elements away from t.
    return task->deliverResponse(response) && isActive(index);
}

bool FakeURLSessionQueue::send(size_t index, std::string_view bytes) {
    Transfer* t = live(index);
    if (!t)
        return false;
    std::shared_ptr<URLSessionDataTask> task = t->task;
    return task->deliverData(bytes.data(), bytes.size()) && isActive(index);
}

void FakeURLSessionQueue::finish(size_t index, const URLError* error) {
    Transfer* t = live(index);
    if (!t)
        return;
    std::shared_ptr<URLSessionDataTask> task = t->task;
    // The transfer is marked done before the completion is delivered, so the delegate sees it
    // inactive and any later delivery to it is refused.
    t->active = false;
    t->task.reset();
    task->loaderData = nullptr;
    task->deliverCompletion(error);
}

}  // namespace velmo::platform
