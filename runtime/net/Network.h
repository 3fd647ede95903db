#pragma once
// The network manager: every resource request of the runtime passes through it. A caller fills
// a RequestInfo, supplies an IUrlRequestListener and calls requestAsync or requestSync. The URL
// is resolved against the page; a GET (codes 0 and 1 without filePath) may be answered from a
// local copy (preload folder, opened package, asset root, fresh cache copy, stored permanent
// redirect), anything else goes over HTTP through the request registry and, for GETs, into the
// HTTP response cache. Exactly one outcome reaches the listener: a file, bytes, an error, a
// time-out or an abort.
//
// Asynchronous requests call their listener from the main-thread completion list; synchronous
// ones block the calling (main) thread until the exchange, redirects included, is over, and then
// deliver the headers and the outcome on it.
//
// What this manager does beyond the plain fetch, on purpose:
//  - a restart (a redirect, or a stored permanent one) sends the caller's own header lines plus
//    the new URL's validators only, never the old URL's;
//  - restarts of stored redirects count toward the task's redirect limit;
//  - a GET answered with an error status delivers that body by onData and leaves the cache and
//    the lookup memo alone, so the next request asks the server again;
//  - a synchronous request hears onHeader too, before its outcome;
//  - stop() frees every request without a listener call; a request made after it is refused;
//  - a GET reply the cache does not keep (no-store, or past the cache's entry limit) is no
//    cached copy: it is the body itself for a request that asked for it so, otherwise a file at
//    the URL's cache path, without side file, that stop() removes (HttpTask.h).
// Main thread only, except where a comment says otherwise.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "runtime/context/NativeContextFactories.h"
#include "runtime/net/HttpCache.h"
#include "runtime/net/HttpRequestRegistry.h"
#include "runtime/context/seams/RequestInfo.h"
#include "runtime/net/ResourceLocator.h"
#include "runtime/context/seams/UrlRequestListener.h"

namespace velmo {

class HttpTask;
class NetworkTaskCallback;

class Network final : public ContextNetwork {
public:
    // Reads the options "defaultTimeout" (milliseconds without progress, 0 when absent) and
    // "requestDeadline" (seconds a whole request may take, 120 when absent: a download of a few
    // tens of megabytes on a slow line still fits, and no server holds a request longer; a
    // caller's longer deadline is cut to it),
    // "syncRequestDeadlineMs" (milliseconds a synchronous request may take, 5,000 when absent:
    // the game shows no frame while it waits), "responseSizeLimitMiB" (the decoded bytes a
    // response may hold, 128 when absent, 0 for no bound) and "httpCacheEntryLimitMiB" (the
    // largest body the cache keeps, 64 when absent, 0 for no limit). Not running until init.
    // `owner` is the context that made it (null in tests of the network alone): the launch
    // reports to it. entryPage false: loadEntryPage does nothing (a host that stands in for the
    // page).
    explicit Network(int32_t mode, NativeContext* owner = nullptr, bool entryPage = true);
    // Frees what stop did not.
    ~Network() override;
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // -- ContextNetwork
    // Takes the option "preloadPath" and starts the registry's queue.
    bool init() override;
    // The launch: the entry page's download (EntryLaunch.h).
    void loadEntryPage() override;
    void loadScript(const std::string& url, ScriptLoadCallback done) override;
    void loadInsertedScript(const std::string& url, ScriptLoadCallback done) override;
    void pauseRequests() override { registry.pauseAll(); }
    void resumeRequests() override { registry.resumeAll(); }
    void stop() override;
    bool resolveLocalFile(const std::string& url, std::string& path, std::string& charset) override;
    std::string cachedCharset(const std::string& url) override {
        return HttpCache::cachedCharset(locator, url);
    }
    // The native API's requests (NetworkScriptRequests.cpp).
    void loadResource(const std::string& url, CoreObject* callbacks) override;
    RequestId loadResourceEx(const std::string& url, const std::string& method,
                             const std::string& headersJson, const ScriptValue& body, bool binary,
                             CoreObject* callbacks, uint32_t timeout) override;
    void loadResourceSync(const std::string& url, const std::string& method,
                          const std::string& headersJson, const ScriptValue& body, bool binary,
                          CoreObject* callbacks, uint32_t timeout) override;
    RequestId httpRequest(const std::string& url, const std::string& method,
                          const std::string& headersJson, const ScriptValue& body, bool binary,
                          CoreObject* callbacks, uint32_t timeout) override;
    void abortNetworkTask(RequestId id) override;
    void readResource(const std::string& url, CoreObject* callbacks, int32_t binary,
                      bool async) override;

    // The request id of a started transfer, or -1 (answered locally,
    // refused, or failed at once; the listener still hears its outcome later, unless refused
    // after stop).
    RequestId requestAsync(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener) override;
    void addHeaderLines(RequestInfo& info, const std::string& headersJson) override;
    std::string downloadResultJson(const std::string& url, const std::string& path, long code) override;
    // requestAsync of code to run: unless the application's own copy answers it (preload folder,
    // opened package, asset root), the URL, resolved against the page, must be trusted
    // (isTrustedEntryUrl), else the request fails as a download with code 0 and connects nowhere.
    RequestId requestCode(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener);
    // Returns -1 once the listener has received its outcome.
    RequestId requestSync(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener);
    // Aborts the started transfer of a request id; any other id does nothing.
    void abortTask(RequestId id);
    // Delivers a task's result to its listener, or restarts the task for result 1.
    void onTaskFinished(int result, HttpTask* task);
    // The answer of a task that a local copy (or a refusal) settled.
    void answerLocally(int result, HttpTask* task);

    ResourceLocator& getLocator() { return locator; }
    NativeContext* getOwner() const { return owner; }
    uint32_t getDefaultTimeout() const { return defaultTimeout; }
    // Requests made and not yet delivered or cancelled.
    size_t requestCount() const { return registry.taskCount() + localTasks.size(); }

private:
    friend class NetworkTaskCallback;

    // code: the body is code to run (the entry page, page scripts); an untrusted URL then fails
    // as a download with code 0 in a later tick, without a connection.
    RequestId request(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener, bool async, bool code);
    // Looks the task's URL up and gives it its result path and validators, on top of the
    // caller's own header lines. The location's kind, or -1 when it does not look (not a GET).
    int prepare(HttpTask* task, std::string* redirect);
    // The URL is answered by a copy the application shipped or opened (preload folder, opened
    // package, asset root).
    bool isOwnCopy(const std::string& url);
    // Result 1: the next URL's lookup and transfer. False when the redirect limit is passed.
    bool restart(HttpTask* task);
    // Waits (waitMutex held by `lock`) until the task's transfer, and every restart, is over.
    int waitForOutcome(HttpTask* task, std::unique_lock<std::mutex>& lock);
    void release(HttpTask* task);

    NativeContext* owner;
    HttpCache cache;
    ResourceLocator locator;
    HttpRequestRegistry registry;
    std::mutex waitMutex;
    std::condition_variable waitCondition;
    std::set<HttpTask*> localTasks;  // answered locally or failed at once, delivery pending
    uint32_t defaultTimeout = 0;
    uint64_t defaultDeadline = kDefaultRequestDeadlineMs;
    uint64_t syncDeadlineMs = kDefaultSyncRequestDeadlineMs;
    uint64_t maxBodyBytes = kDefaultResponseSizeLimitMiB << 20;  // 0: no bound
    uint64_t maxCachedBodyBytes = kDefaultCacheEntryLimitMiB << 20;  // 0: no limit
    // Bodies of this run that the cache does not keep, left at their cache paths for the
    // resources that read them (a page's scripts, pictures, sounds, packages).
    std::set<std::string> uncachedFiles;
    bool stopped = false;
    bool entryPage = true;
};

// The network manager behind the context's network seam. The one start-up place calls it.
void useNetwork(NativeContextFactories& factories);
// The same without the entry page's download: for a host whose own script stands for the page.
void useNetworkWithoutEntryPage(NativeContextFactories& factories);

}  // namespace velmo
