#pragma once
// One HTTP exchange of an HttpTask over the platform's URL session: one session per transfer,
// whose delegate this object is, on the registry's queue. It builds the request from the task's
// record, hands the response head, body and end to the task, maps failures to result codes
// (time-out 2, abort 4, anything else 3) and offers pause, resume, cancel and abort.
//
// The request: the URL percent-encoded once (bytes outside the URL characters become %XX, a
// valid "%XX" stays, the fragment is not sent); the method by code, or the caller's method name
// for code 7; the body with every method but GET and HEAD; an upload (code 5) as a
// multipart/form-data POST of the file; header lines split at the first ":" and trimmed, a
// later line replacing an earlier one of the same name, and a line holding CR, LF or NUL (or a
// name that is no token) refused with a log line. The time-out is idle time: the record's
// milliseconds, 0 meaning 86,400 s. Beside it the whole request has a deadline, set as its first
// transfer starts (the record's deadline, kDefaultRequestDeadlineMs for 0): each transfer,
// restarts included, gets what is left of it, so a server dripping bytes cannot hold a request
// past it.
//
// Pause cancels the data task without an outcome. Resume continues from the bytes received
// with "Range: bytes=N-" and "If-Range" (the first response's strong ETag, else its
// Last-Modified); without a validator, or after a compressed response, it starts over. A 206
// that does not start at the bytes held is dropped and the resource fetched whole; a 200
// starts the body over. So a resource that changed while paused is never spliced. An abort
// ends a running transfer as soon as its cancellation is handled, a paused one at once, both
// with 4.
//
// Threads: download, resume and clean run on the main thread; pause, cancel and abort may be
// called there too. All but download and clean act on the session's queue, where every delegate
// callback also runs, so the transfer's state has one owner and needs no lock.
//
// Every transfer counts as running from its download (or resume) until its outcome has been
// posted to the main thread, or it is paused or cleaned; waitUntilIdle waits for that count to
// reach none, so a host that steps its frames can answer a request sent on one frame on the next.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/URLSession.h"

namespace velmo {

class HttpTask;
struct RequestInfo;

class HttpRequest_oc_impl final : public platform::URLSessionDelegate {
public:
    HttpRequest_oc_impl() = default;
    ~HttpRequest_oc_impl() override;
    HttpRequest_oc_impl(const HttpRequest_oc_impl&) = delete;
    HttpRequest_oc_impl& operator=(const HttpRequest_oc_impl&) = delete;

    // Builds the request and the session and starts the data task. Main thread.
    void download(HttpTask* task, const std::shared_ptr<platform::URLSessionQueue>& queue);
    void pause();
    void resume();
    void cancel();
    void abort();
    // The expected length of the latest response while a data task exists, else 0. Queue thread.
    int64_t getTotalLength() const;
    // Invalidates the session (see URLSession::invalidateAndCancel); nothing of this transfer
    // runs after it returns. Main thread; also run by the destructor.
    void clean();
    // Waits until no transfer of any session runs (see the top of the file); false when `limit`
    // passes first. Any thread but a session queue's.
    static bool waitUntilIdle(std::chrono::milliseconds limit);
    // How many transfers run now (see the top of the file). Any thread.
    static int64_t running();

    void didReceiveResponse(platform::URLSessionDataTask& dataTask,
                            platform::HTTPURLResponse& response) override;
    void didReceiveData(platform::URLSessionDataTask& dataTask, const char* bytes, size_t size) override;
    void didCompleteWithError(platform::URLSessionDataTask& dataTask, const platform::URLError* error) override;

    // The request a record asks for (exposed for tests): URL, method, body, header fields.
    static platform::URLRequest buildRequest(const RequestInfo& info);
    // The URL as it is sent: see the top of the file.
    static std::string encodeUrl(const std::string& url);

private:
    // Runs fn on the session's queue (nothing once the session is invalidated).
    void onQueue(std::function<void()> fn);
    void startDataTask(bool continueBody);
    void finish(int result);
    // Joins (true) or leaves (false) the running count; once each way, from any thread.
    void countAsRunning(bool running);
    bool isCurrent(const platform::URLSessionDataTask& dataTask) const { return currentTask.get() == &dataTask; }

    std::shared_ptr<platform::URLSession> session;
    std::shared_ptr<platform::URLSessionDataTask> currentTask;
    // The first data task; its request, as built from the record, starts every later one (kept
    // there, not copied beside it).
    std::shared_ptr<platform::URLSessionDataTask> firstTask;
    bool cleaned = false;  // main thread
    // Queue thread only (after download).
    HttpTask* task = nullptr;  // null once the transfer has finished
    int64_t loadedLength = 0;
    int64_t contentLength = -1;
    int64_t code = 0;
    bool isAbort = false;
    bool paused = false;
    bool refused = false;         // the task could not keep the body
    int64_t rangeStart = 0;       // the start a resumed 206 must have; 0 when none was asked
    std::string resumeValidator;  // If-Range of a resume
    bool compressed = false;      // the first response was content-coded: bytes do not resume
    std::atomic<bool> counted{false};  // in the running count
};

}  // namespace velmo
