#include "platform/foundation/URLSession.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/foundation/AsciiText.h"

namespace velmo::platform {

namespace {

bool sameFieldName(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(a, b); }

// Without its own time-out a request takes the configuration's; without that, a day.
constexpr double kDefaultTimeoutSeconds = 86400;

std::atomic<uint64_t> nextTaskIdentifier{1};

// How often an invalidation gives the processor away before it sleeps on a held gate.
constexpr int kGateYields = 16;

}  // namespace

// ---- URLRequest ----------------------------------------------------------------------------------

std::string urlPathForLog(std::string_view url) {
    size_t start = url.find("://");
    start = start == std::string_view::npos ? 0 : url.find('/', start + 3);
    if (start == std::string_view::npos)
        return "/";
    std::string_view path = url.substr(start);
    return std::string(path.substr(0, path.find_first_of("?#")));
}

bool URLRequest::isToken(std::string_view text) {
    static constexpr AsciiSet kTokenCharacters("!#$%&'*+-.^_`|~");
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return kTokenCharacters.contains(c); });
}

bool URLRequest::isSafeFieldValue(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == 0; });
}

bool URLRequest::isSendableMethod(std::string_view method) {
    return isToken(method) && !sameFieldName(method, "CONNECT") &&
           !sameFieldName(method, "TRACE") && !sameFieldName(method, "TRACK");
}

bool URLRequest::setValue(std::string_view value, std::string_view field) {
    if (!isToken(field) || !isSafeFieldValue(value))
        return false;
    for (auto& entry : headerFields) {
        if (sameFieldName(entry.first, field)) {
            entry.second = std::string(value);
            return true;
        }
    }
    headerFields.emplace_back(std::string(field), std::string(value));
    return true;
}

std::string URLRequest::valueForHTTPHeaderField(std::string_view field) const {
    for (const auto& entry : headerFields)
        if (sameFieldName(entry.first, field))
            return entry.second;
    return std::string();
}

void URLRequest::removeHTTPHeaderField(std::string_view field) {
    for (auto it = headerFields.begin(); it != headerFields.end(); ++it) {
        if (sameFieldName(it->first, field)) {
            headerFields.erase(it);
            return;
        }
    }
}

void HTTPURLResponse::addHeaderField(std::string_view name, std::string_view value) {
    for (auto& entry : allHeaderFields) {
        if (sameFieldName(entry.first, name)) {
            entry.second += ", ";
            entry.second += value;
            return;
        }
    }
    allHeaderFields.emplace_back(name, value);
}

// ---- URLSessionDataTask --------------------------------------------------------------------------

URLSessionDataTask::URLSessionDataTask(Key, std::shared_ptr<URLSession> session, URLRequest request,
                                       uint64_t id)
    : session(std::move(session)), request(std::move(request)), identifier(id) {}

void URLSessionDataTask::resume() {
    std::shared_ptr<URLSessionDataTask> self = shared_from_this();
    session->delegateQueue->addOperation([self] {
        URLSession& s = *self->session;
        // Under the gate: an invalidation either comes first (nothing starts) or finds the task
        // in running and has it stopped.
        std::lock_guard<std::recursive_mutex> gate(s.gate);
        if (self->started || self->finished || s.invalid)
            return;
        self->started = true;
        s.running.push_back(self);
        s.delegateQueue->startTransfer(self);
    });
}

void URLSessionDataTask::cancel() {
    if (session->delegateQueue->isCurrent()) {
        cancelOnQueue();
        return;
    }
    std::shared_ptr<URLSessionDataTask> self = shared_from_this();
    session->delegateQueue->addOperation([self] { self->cancelOnQueue(); });
}

void URLSessionDataTask::cancelOnQueue() {
    if (finished || session->invalid)
        return;
    std::shared_ptr<URLSessionDataTask> self = shared_from_this();
    finished = true;
    if (started)
        session->delegateQueue->stopTransfer(*this);
    {
        std::lock_guard<std::recursive_mutex> gate(session->gate);
        std::erase(session->running, self);
    }
    // Told in an operation of its own, never from inside the caller's code.
    session->delegateQueue->addOperation([self] {
        URLSession& s = *self->session;
        std::lock_guard<std::recursive_mutex> gate(s.gate);
        if (s.invalid || !s.delegate)
            return;
        URLError error{URLErrorCancelled, "cancelled"};
        s.delegate->didCompleteWithError(*self, &error);
    });
}

bool URLSessionDataTask::live() const {
    return !finished && !session->invalid && session->delegate;
}

bool URLSessionDataTask::deliverResponse(HTTPURLResponse& response) {
    std::lock_guard<std::recursive_mutex> gate(session->gate);
    if (!live())
        return false;
    session->delegate->didReceiveResponse(*this, response);
    return live();
}

bool URLSessionDataTask::deliverData(const char* bytes, size_t size) {
    std::lock_guard<std::recursive_mutex> gate(session->gate);
    if (!live())
        return false;
    session->delegate->didReceiveData(*this, bytes, size);
    return live();
}

void URLSessionDataTask::deliverCompletion(const URLError* error) {
    if (finished)
        return;
    std::shared_ptr<URLSessionDataTask> self = shared_from_this();
    finished = true;
    std::lock_guard<std::recursive_mutex> gate(session->gate);
    std::erase(session->running, self);
    if (!session->invalid && session->delegate)
        session->delegate->didCompleteWithError(*this, error);
}

// ---- URLSession ----------------------------------------------------------------------------------

std::shared_ptr<URLSession> URLSession::make(const URLSessionConfiguration& configuration,
                                             URLSessionDelegate* delegate,
                                             std::shared_ptr<URLSessionQueue> queue) {
    if (!queue)
        return nullptr;
    return std::make_shared<URLSession>(Key(), configuration, delegate, std::move(queue));
}

URLSession::URLSession(Key, const URLSessionConfiguration& configuration, URLSessionDelegate* delegate,
                       std::shared_ptr<URLSessionQueue> queue)
    : configuration(configuration), delegateQueue(std::move(queue)), delegate(delegate) {}

URLSession::~URLSession() = default;

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(URLRequest request) {
    if (request.timeoutInterval <= 0)
        request.timeoutInterval = configuration.timeoutIntervalForRequest > 0
                                      ? configuration.timeoutIntervalForRequest
                                      : kDefaultTimeoutSeconds;
    auto task = std::make_shared<URLSessionDataTask>(URLSessionDataTask::Key(), shared_from_this(),
                                                     std::move(request), nextTaskIdentifier++);
    if (configuration.timeoutIntervalForResource > 0)
        task->resourceTimeout = configuration.timeoutIntervalForResource;
    return task;
}

void URLSession::addOperation(std::function<void()> fn) {
    std::shared_ptr<URLSession> self = shared_from_this();
    delegateQueue->addOperation([self, fn = std::move(fn)] {
        std::lock_guard<std::recursive_mutex> gate(self->gate);
        if (!self->invalid)
            fn();
    });
}

void URLSession::invalidateAndCancel() {
    {
        // The usual caller has just heard of a transfer's end from inside the delegate's last
        // call, which still holds the gate for the moment the queue's thread takes to return.
        // Sleeping on the lock would have that thread wake this one a second time (on another
        // core, an interrupt); giving the processor away a few times waits it out instead.
        std::unique_lock<std::recursive_mutex> lock(gate, std::defer_lock);
        for (int i = 0; i < kGateYields && !lock.try_lock(); ++i)
            std::this_thread::yield();
        if (!lock.owns_lock())
            lock.lock();
        if (invalid)
            return;
        invalid = true;
        delegate = nullptr;
        // The usual case, a session whose transfers have all ended, needs no trip through the
        // queue: waking its thread costs more than the request itself on a busy machine.
        if (running.empty())
            return;
    }
    // From here nothing reaches the delegate; the loader lets go of the transfers on the queue.
    if (delegateQueue->isCurrent()) {
        stopTasksOnQueue();
        return;
    }
    std::shared_ptr<URLSession> self = shared_from_this();
    delegateQueue->addOperation([self] { self->stopTasksOnQueue(); });
}

void URLSession::stopTasksOnQueue() {
    std::vector<std::shared_ptr<URLSessionDataTask>> tasks;
    {
        std::lock_guard<std::recursive_mutex> lock(gate);
        tasks.swap(running);
    }
    for (auto& task : tasks) {
        if (task->finished)
            continue;
        task->finished = true;
        delegateQueue->stopTransfer(*task);
    }
}

}  // namespace velmo::platform
