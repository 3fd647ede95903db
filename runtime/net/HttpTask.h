#pragma once
// One HTTP request in flight. The task owns the request record, receives the response head,
// the body pieces and the end from its URL-session transfer (HttpRequest_oc_impl), keeps the
// body in a temporary file (method codes 0 and 1) or in memory, commits a finished body, turns
// redirects into restarts and reports through its IUrlTaskCallback.
//
// What a finished exchange does (code 0 from the transfer):
//  - 2xx: a cache body (no filePath) replaces the cached file by rename, the side file is
//    replaced; a download (filePath) is moved to filePath whatever its status.
//  - 304: the cached body stays; the side file is merged; the headers reach the callback as 200.
//  - 301, 302, 303, 307, 308: the URL becomes the Location resolved against the request URL and
//    the result is 1 (restart): 303 turns the request into a GET without body (HEAD stays
//    HEAD), the others keep method and body; only a 301 stores a side file (a permanent
//    redirect). No Location, or a 21st redirect, ends with 3.
//  - any other status of a cache request: body and side file stay as they were; the answer's
//    body is kept in memory (hasBodyInMemory) for the caller to deliver as data.
//  - a 2xx of a cache request that the cache must not keep (no-store, or a decoded body past
//    the record's maxCachedBodyBytes): the stored copy and its side file go, no side file is
//    written, and the body is kept in memory when the record asks for it
//    (uncachedBodyInMemory), else put at path for this run only (isUncachedFile: the network
//    manager removes it when it stops).
// A server's own "Velmo-" headers are dropped before the runtime stamps the list (time of the
// response and of the save). Time-outs (2), errors (3) and aborts (4) discard the temporary
// file and touch nothing cached. A temporary file that cannot be made (a name segment over 255
// bytes) ends the transfer with 3 and keeps the cached body.
//
// Threads: the constructor, beginTransfer, addConditionalHeaders and the destructor run on the
// main thread; onResponse, onData and onFinished run on the registry's queue between the start
// of a transfer and its end, when only the queue touches the task. Steps the callback posts to
// the main thread go through postHttpTaskStep, which drops them once the task is gone.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/net/HttpResponseHeader.h"
#include "runtime/context/seams/RequestInfo.h"

namespace velmo {

class HttpRequestHandle;
class HttpTask;

// Result codes with which a task finishes.
enum HttpTaskResult : int32_t {
    kResultCompleted = 0,  // any HTTP status
    kResultRestart = 1,    // the URL changed: start again
    kResultTimeout = 2,
    kResultError = 3,
    kResultAborted = 4,
};

class IUrlTaskCallback {
public:
    virtual ~IUrlTaskCallback() = default;
    // The response headers as a JSON object, once per task, before any progress.
    virtual void onHeader(const char* headersJson, int status) = 0;
    // Writes the cache side file of a finished response (queue thread); `stored` is the side
    // file as it was when the request took its validators (HttpCache::saveHeaders).
    virtual void saveHeaders(const std::string& path, const HttpResponseHeader& headers, int status,
                             const HttpResponseHeader& stored) = 0;
    virtual void onProgress(int64_t loaded, int64_t total) = 0;
    // The transfer is over with this result; from here the task belongs to the main thread.
    virtual void onFinished(int result, HttpTask* task) = 0;
};

class HttpTask {
public:
    // Takes the next request id.
    HttpTask(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlTaskCallback> callback);
    // Releases the id, deletes the request and the callback, discards an unfinished temporary
    // file. Steps posted for the task no longer run. The transfer handle is the registry's.
    ~HttpTask();
    HttpTask(const HttpTask&) = delete;
    HttpTask& operator=(const HttpTask&) = delete;

    // The task's request id (1 or more), or null for an id that names no live task. Main thread.
    static HttpTask* fromId(RequestId id);

    // A transfer starts: the body goes to a new temporary file (codes 0 and 1 with a path) or
    // to memory.
    void beginTransfer(HttpRequestHandle* handle);
    // Before a lookup request starts or is answered: path becomes bodyPath, and the cached
    // copy's validators join the header lines (If-Modified-Since, then If-None-Match). A
    // request with a filePath is left alone.
    static void addConditionalHeaders(HttpTask* task, const std::string& bodyPath);
    // The same with the body's side file already read (HttpCache::readStoredHeaders).
    static void addConditionalHeaders(HttpTask* task, const std::string& bodyPath, HttpResponseHeader stored);

    // Queue thread (see the top of the file).
    void onResponse(int status);
    // Returns the bytes taken: fewer than size * count when the body cannot be kept, or would
    // pass the record's maxBodyBytes (the transfer then ends with 3).
    size_t onData(const char* bytes, size_t size, size_t count);
    void onFinished(int code);

    // The response body is in `body` (every code but 0 and 1, and a cache request answered
    // with an error status) rather than at `path`.
    bool hasBodyInMemory() const { return memoryBody; }
    // The body at path is a reply the cache does not keep (see the top of the file).
    bool isUncachedFile() const { return uncachedFile; }

    static constexpr int kMaxRedirects = 20;

    // ---- the record (see the threads note at the top) ----
    std::unique_ptr<RequestInfo> info;
    std::string path;     // filePath, or the cache body file the lookup chose
    int32_t status = 0;   // of the latest response head
    std::string failure;  // the transfer's own words when it failed, set before it finishes
    ByteBuffer body;      // the body kept in memory; NUL after its last byte
    int64_t loaded = 0;   // bytes in the temporary file
    int64_t total = 0;    // expected length, when the headers were delivered
    bool waiting = false; // a synchronous caller waits (guarded by its manager's mutex)
    int32_t result = 0;
    RequestId id = 0;
    bool headerSent = false;
    HttpRequestHandle* transfer = nullptr;
    HttpResponseHeader headers;
    // The cached copy's side file as read for the validators; a 304 is merged into it.
    HttpResponseHeader storedHeaders;
    std::unique_ptr<IUrlTaskCallback> callback;
    std::string tempPath;
    int file = -1;          // the open temporary file
    int32_t redirects = 0;  // restarts so far, kind-6 restarts of the manager included
    bool code = false;      // the body is code to run: every URL it moves to must be trusted
    // When the request must be over, set as its first transfer starts (info->deadline from then).
    std::chrono::steady_clock::time_point deadline{};

private:
    friend void postHttpTaskStep(HttpTask* task, std::function<void(HttpTask*)> step);
    int finishExchange();
    int followRedirect();
    // A 2xx of a request for a cache body (no filePath).
    bool isCacheReply() const;
    // Whether the cache may keep this reply: not no-store, and within maxCachedBodyBytes
    // (`bytes` so far, or the expected length while it arrives).
    bool cacheKeeps(uint64_t bytes) const;
    int settleUncachedReply();
    bool openTemporaryFile();
    bool temporaryFileExists();
    void discardTemporaryFile();

    bool memoryBody = true;
    bool uncachedFile = false;
    bool fileFailed = false;
    bool temporaryMade = false;  // this transfer made tempPath
    // Raised when the task dies; steps posted for it check it on the main thread.
    std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
};

// Appends step to the main-thread completion list; it runs there with the task only while the
// task has not been deleted (removed, or freed by cancelAll) by then. Any thread.
void postHttpTaskStep(HttpTask* task, std::function<void(HttpTask*)> step);


// 301, 302, 303, 307 and 308: statuses that restart the task elsewhere.
bool isRedirectStatus(int status);

}  // namespace velmo
