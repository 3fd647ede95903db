#pragma once
// Stands for Foundation's URL loading (NSURLSession with a delegate and a delegate queue,
// NSMutableURLRequest, NSHTTPURLResponse, NSURLErrorDomain codes), as the runtime's HTTP
// transfer uses it: one session per transfer, data tasks that are resumed and cancelled, and
// delegate callbacks (response head, body pieces, completion) that all run on one queue.
//
// A URLSessionQueue is that delegate queue together with the loading machinery behind it.
// makeDefault() gives the libcurl one: one worker thread runs a curl multi handle; calls from
// other threads reach it through a locked list of operations and a wake-up of the multi handle's
// poll, so every delegate callback and every operation runs on that thread, in order. FakeURLSession.h
// has a queue that tests drive by hand.
//
// What the libcurl queue does as the platform did, made explicit: only http and https (also for
// redirects); redirects are not followed (the 3xx reaches the delegate, as when the delegate
// declines the redirection); server certificates and host names are verified; gzip and deflate
// bodies are decoded; cookies are kept for the process in one shared store; the request
// time-out is an idle time-out (no byte for that long, or no connection within it), not a limit
// on the whole transfer. Response headers of the same name are joined with ", " as
// allHeaderFields joined them; informational (1xx) heads are skipped.
//
// Left out: the platform's memory and disk URL cache (the runtime keeps its own), background
// sessions, upload and download tasks (a data task sends its body or form), authentication
// challenges (a server that asks gets no credentials), HTTP pipelining settings, the session's
// didBecomeInvalid callback, and error texts in the user's language.
//
// Lifetimes: a session keeps its running tasks; the delegate is not owned and must stay alive
// until invalidateAndCancel has returned, which it does only once the queue no longer runs, and
// will never run, anything of that session. Sessions keep their queue alive. Each session has a
// gate (a lock) that the queue holds while it runs the session's delegate calls and operations;
// invalidation takes it, so it waits at most for one call to end and needs no trip through the
// queue.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo::platform {

// ---- values ------------------------------------------------------------------------------------

// One part of a multipart/form-data body: a file (filePath set) or a text value (data).
struct URLFormPart {
    std::string name;
    std::string data;
    std::string filePath;
    std::string fileName;     // sent as the part's file name; the path's last segment when empty
    std::string contentType;  // empty: the loader's default
};

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// The path of a URL for log lines: no scheme, host, query or fragment (where tokens may be);
// "/" when there is none.
std::string urlPathForLog(std::string_view url);

struct URLRequest {
    std::string url;  // sent as given: percent-encoding is the caller's
    std::string httpMethod = "GET";
    HTTPHeaderFields headerFields;
    std::string httpBody;  // sent with every method but GET and HEAD
    // When not empty, the body is multipart/form-data of these parts (httpBody is not sent).
    std::vector<URLFormPart> formParts;
    // Seconds without progress (or without a connection) before the request times out. 0 or
    // less takes the session configuration's; 0 there too means 86,400 s.
    double timeoutInterval = 0;

    // setValue:forHTTPHeaderField: a later value replaces an earlier one of the same name (any
    // case). Refuses (false, nothing set) a name that is not an HTTP token or a value holding CR,
    // LF or NUL: such text would split the request.
    bool setValue(std::string_view value, std::string_view field);
    std::string valueForHTTPHeaderField(std::string_view field) const;
    void removeHTTPHeaderField(std::string_view field);

    // RFC 9110 tokens: one or more of the letters, digits and !#$%&'*+-.^_`|~.
    static bool isToken(std::string_view text);
    static bool isSafeFieldValue(std::string_view text);
    // A method the loader may send: a token other than CONNECT, TRACE and TRACK.
    static bool isSendableMethod(std::string_view method);
};

struct HTTPURLResponse {
    long statusCode = 0;
    int64_t expectedContentLength = -1;  // the Content-Length value; -1 when unknown
    HTTPHeaderFields allHeaderFields;    // arrival order; same names joined with ", "

    // Appends a field, or joins its value to an earlier one of the same name (any case).
    void addHeaderField(std::string_view name, std::string_view value);
};

// NSURLErrorDomain codes that this layer reports.
enum URLErrorCode : long {
    URLErrorUnknown = -1,
    URLErrorCancelled = -999,
    URLErrorBadURL = -1000,
    URLErrorTimedOut = -1001,
    URLErrorUnsupportedURL = -1002,
    URLErrorCannotFindHost = -1003,
    URLErrorCannotConnectToHost = -1004,
    URLErrorNetworkConnectionLost = -1005,
    URLErrorBadServerResponse = -1011,
    URLErrorCannotDecodeContentData = -1016,
    URLErrorDataLengthExceedsMaximum = -1103,
    URLErrorSecureConnectionFailed = -1200,
    URLErrorServerCertificateUntrusted = -1202,
};

struct URLError {
    long code = URLErrorUnknown;
    std::string description;  // the loader's own text, for logs
};

struct URLSessionConfiguration {
    double timeoutIntervalForRequest = 60;  // for requests without their own; 0: 86,400 s
    // The longest one data task may take from its start to its end, however steadily its bytes
    // move (a server dripping a byte a second never meets the idle time-out above); past it the
    // task ends with URLErrorTimedOut. 7 days when 0 or less, as the platform's default.
    double timeoutIntervalForResource = 7 * 86400;
};

class URLSession;
class URLSessionDataTask;
class URLSessionQueue;

// Called on the session's queue only.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;
    // The response is the loader's and not read again after the call: the delegate may move
    // out of it what it keeps.
    virtual void didReceiveResponse(URLSessionDataTask& task, HTTPURLResponse& response) = 0;
    virtual void didReceiveData(URLSessionDataTask& task, const char* bytes, size_t size) = 0;
    // Exactly once per resumed task unless its session is invalidated first; error is null for a
    // transfer that ended normally (whatever its status).
    virtual void didCompleteWithError(URLSessionDataTask& task, const URLError* error) = 0;
};

// ---- data tasks and sessions ------------------------------------------------------------------

class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
    // Only a session makes tasks; the key lets it do so with make_shared (one allocation).
    struct Key {
        explicit Key() = default;
    };

public:
    URLSessionDataTask(Key, std::shared_ptr<URLSession> session, URLRequest request, uint64_t id);

    uint64_t taskIdentifier() const { return identifier; }
    const URLRequest& currentRequest() const { return request; }
    // The session configuration's resource time-out, in seconds (always above 0).
    double timeoutIntervalForResource() const { return resourceTimeout; }

    // Starts the transfer; a second call, or one after cancel, does nothing. Any thread.
    void resume();
    // Stops the transfer. Unless it completed already, the delegate later hears
    // didCompleteWithError with URLErrorCancelled. On the queue's thread no further response or
    // data of this task reaches the delegate after the call; from another thread some may still
    // arrive before the cancellation is handled. Any thread.
    void cancel();

    // For the loading machinery (queue thread): hand what arrived to the delegate. Each returns
    // false once the task is over (cancelled, completed, its session invalidated): the loader
    // then stops the transfer.
    bool deliverResponse(HTTPURLResponse& response);
    bool deliverData(const char* bytes, size_t size);
    void deliverCompletion(const URLError* error);

    // Loader state of this task (queue thread only).
    void* loaderData = nullptr;

private:
    friend class URLSession;
    void cancelOnQueue();
    bool live() const;

    std::shared_ptr<URLSession> session;
    URLRequest request;
    uint64_t identifier;
    double resourceTimeout = 7 * 86400;
    // Queue thread only.
    bool started = false;
    bool finished = false;
};

class URLSession : public std::enable_shared_from_this<URLSession> {
    // Sessions come from make only; the key lets it use make_shared (one allocation).
    struct Key {
        explicit Key() = default;
    };

public:
    URLSession(Key, const URLSessionConfiguration& configuration, URLSessionDelegate* delegate,
               std::shared_ptr<URLSessionQueue> queue);
    // sessionWithConfiguration:delegate:delegateQueue:. The delegate is not owned.
    static std::shared_ptr<URLSession> make(const URLSessionConfiguration& configuration,
                                            URLSessionDelegate* delegate,
                                            std::shared_ptr<URLSessionQueue> queue);
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // A suspended task for the request (resume starts it). A request without its own time-out
    // takes the configuration's. Any thread.
    std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(URLRequest request);
    // Runs fn on the queue after what is queued before it, unless the session has been
    // invalidated by then. Any thread.
    void addOperation(std::function<void()> fn);
    // Cancels every task without telling the delegate and forgets the delegate. Returns once the
    // queue runs nothing of this session any more (it waits for a delegate call or operation of
    // the session that runs at that moment). Any thread; further calls do nothing.
    void invalidateAndCancel();

    URLSessionQueue& queue() const { return *delegateQueue; }

private:
    friend class URLSessionDataTask;
    void stopTasksOnQueue();

    URLSessionConfiguration configuration;
    std::shared_ptr<URLSessionQueue> delegateQueue;
    // Held around every delegate call and operation of the session (recursive: a delegate may
    // invalidate its own session).
    std::recursive_mutex gate;
    URLSessionDelegate* delegate;  // guarded by gate
    std::atomic<bool> invalid{false};  // set under gate
    // Started and not yet finished; changed on the queue, read by invalidation (guarded by gate).
    std::vector<std::shared_ptr<URLSessionDataTask>> running;
};

// The delegate queue and the loader behind it.
class URLSessionQueue {
public:
    // The libcurl queue with its own worker thread (named "VelmoURLSession").
    static std::shared_ptr<URLSessionQueue> makeDefault();

    virtual ~URLSessionQueue() = default;
    // Runs fn on the queue's thread after everything queued before it. Any thread.
    virtual void addOperation(std::function<void()> fn) = 0;
    // Whether the calling thread is the queue's.
    virtual bool isCurrent() const = 0;

protected:
    friend class URLSession;
    friend class URLSessionDataTask;
    // Loader hooks, queue thread only. startTransfer begins loading the task's request and later
    // delivers through the task. stopTransfer ends it: after the call nothing more is delivered,
    // and the loader lets go of the task.
    virtual void startTransfer(const std::shared_ptr<URLSessionDataTask>& task) = 0;
    virtual void stopTransfer(URLSessionDataTask& task) = 0;
};

}  // namespace velmo::platform
