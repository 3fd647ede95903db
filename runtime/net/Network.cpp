#include "runtime/net/Network.h"

#include <algorithm>
#include <vector>

#include "runtime/context/NativeContext.h"
#include "runtime/context/Seams.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TrustedUrl.h"
#include "runtime/net/HttpRequest_oc_impl.h"
#include "runtime/net/HttpTask.h"
#include "runtime/net/NetworkTaskCallback.h"
#include "runtime/net/RequestText.h"

namespace velmo {

namespace {

// FPS board line type of network failures.
constexpr int kBoardErrorLine = 2;

void addBoardLine(const std::string& text) { seams::fpsBoard().addLog(text, kBoardErrorLine); }

bool isOwnCopyKind(int kind) {
    return kind == ResourceLocation::kPreload || kind == ResourceLocation::kPackage ||
           kind == ResourceLocation::kAssetRoot;
}

}  // namespace

Network::Network(int32_t mode, NativeContext* owner, bool entryPage)
    : owner(owner), locator(mode, cache), entryPage(entryPage) {
    int timeout = Options::shared().getInt("defaultTimeout", 0);
    defaultTimeout = timeout > 0 ? static_cast<uint32_t>(timeout) : 0;
    VELMO_LOGD("Network defaultTimeout: %u", defaultTimeout);
    int deadline = Options::shared().getInt("requestDeadline", 0);
    defaultDeadline = deadline > 0 ? uint64_t(deadline) * 1000 : kDefaultRequestDeadlineMs;
    int syncDeadline = Options::shared().getInt("syncRequestDeadlineMs", 0);
    syncDeadlineMs = syncDeadline > 0 ? uint64_t(syncDeadline) : kDefaultSyncRequestDeadlineMs;
    maxBodyBytes = uint64_t(Options::shared().getCount("responseSizeLimitMiB", int(kDefaultResponseSizeLimitMiB))) << 20;
    maxCachedBodyBytes = uint64_t(Options::shared().getCount("httpCacheEntryLimitMiB", int(kDefaultCacheEntryLimitMiB)))
                         << 20;
}

Network::~Network() { stop(); }

bool Network::init() {
    std::string preload = Options::shared().getString("preloadPath", std::string());
    if (!preload.empty())
        locator.setPreloadPath(preload);
    // Relative URLs resolve against the entry page from the start, before the page arrives.
    locator.setGameUrl(Options::shared().getString("Entry", std::string()));
    stopped = false;
    return registry.init();
}

void Network::stop() {
    stopped = true;
    registry.cancelAll();
    std::set<HttpTask*> local;
    local.swap(localTasks);
    for (HttpTask* task : local)
        delete task;  // its posted step no longer runs; the listener goes without a call
    // The run is over: so is the use of the replies the cache was not to keep.
    for (const std::string& path : uncachedFiles)
        removeFile(path);
    uncachedFiles.clear();
    locator.reset();
}

void Network::addHeaderLines(RequestInfo& info, const std::string& headersJson) {
    parseHeadersJson(info, headersJson);
}

std::string Network::downloadResultJson(const std::string& url, const std::string& path, long code) {
    return makeDownloadResultJson(url, path, code);
}

RequestId Network::requestAsync(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener) {
    return request(std::move(info), std::move(listener), true, false);
}

RequestId Network::requestCode(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener) {
    return request(std::move(info), std::move(listener), true, true);
}

RequestId Network::requestSync(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener) {
    return request(std::move(info), std::move(listener), false, false);
}

bool Network::isOwnCopy(const std::string& url) {
    ResourceLocation location;
    return locator.locate(url, &location, nullptr) && isOwnCopyKind(location.kind);
}

int Network::prepare(HttpTask* task, std::string* redirect) {
    RequestInfo& info = *task->info;
    if (!info.filePath.empty() || !info.keepsBodyInFile())
        return -1;
    ResourceLocation location;
    std::optional<HttpResponseHeader> sideFile;
    if (!locator.locate(info.url, &location, redirect, &sideFile))
        return -1;
    // A first lookup of the URL read the side file for its freshness already.
    if (sideFile)
        HttpTask::addConditionalHeaders(task, location.path, std::move(*sideFile));
    else
        HttpTask::addConditionalHeaders(task, location.path);
    return location.kind;
}

RequestId Network::request(std::unique_ptr<RequestInfo> owned, std::unique_ptr<IUrlRequestListener> listener, bool async,
                     bool code) {
    if (stopped || !registry.isRunning()) {
        VELMO_LOGW("Network: request of %s while the network is stopped; dropped", owned ? owned->url.c_str() : "");
        return -1;
    }
    RequestInfo* info = owned.get();
    if (info->timeout == 0)
        info->timeout = defaultTimeout;
    // A caller's own deadline (a script's time-out) is honoured up to the runtime's: no request
    // outlives that, however long the time-out a game passes.
    if (info->deadline == 0 || info->deadline > defaultDeadline)
        info->deadline = defaultDeadline;
    // Nothing else runs while a synchronous caller waits: it never waits past its own deadline.
    if (!async)
        info->deadline = std::min(info->deadline, syncDeadlineMs);
    if (info->maxBodyBytes == 0)
        info->maxBodyBytes = maxBodyBytes;
    if (info->maxCachedBodyBytes == 0)
        info->maxCachedBodyBytes = maxCachedBodyBytes;
    auto made = std::make_unique<NetworkTaskCallback>(this, async, listener.release(), info->headerLines);
    NetworkTaskCallback* callback = made.get();
    auto* task = new HttpTask(std::move(owned), std::move(made));
    task->code = code;
    callback->bind(task);
    std::string resolved = ResourceLocator::resolveUrl(locator.getBaseUrl(), info->url);

    int result = kResultCompleted;
    bool local = false;
    if (resolved.empty()) {
        // The error's result text names the URL as the caller gave it.
        VELMO_LOGW("Network: the request URL \"%s\" cannot be parsed", info->url.c_str());
        result = kResultError;
        local = true;
    } else {
        info->url = std::move(resolved);
        std::string redirect;
        int kind = prepare(task, &redirect);
        // The application's own copies (preload folder, opened packages, asset root) are code it
        // shipped or opened; anything else must come from a trusted URL.
        if (code && !isOwnCopyKind(kind) && !isTrustedEntryUrl(info->url)) {
            // Code runs with every native binding: from elsewhere it is not even asked for.
            VELMO_LOGW("Network: %s refused: code comes over https, or http from this machine only",
                       info->url.c_str());
            result = kResultError;
            local = true;
        } else if (kind > ResourceLocation::kNotLocal) {
            local = true;
            if (kind == ResourceLocation::kStoredRedirect) {
                info->url = ResourceLocator::resolveUrl(locator.getBaseUrl(), redirect);
                ++task->redirects;
                result = kResultRestart;
            }
        }
    }

    if (async) {
        if (!local) {
            registry.start(task);
            return task->id;
        }
        localTasks.insert(task);
        postHttpTaskStep(task, [this, result](HttpTask* answered) {
            localTasks.erase(answered);
            answerLocally(result, answered);
        });
        return -1;
    }

    if (local && result != kResultRestart) {
        localTasks.insert(task);
        answerLocally(result, task);
        return -1;
    }
    std::unique_lock<std::mutex> lock(waitMutex);
    task->waiting = true;
    if (result == kResultRestart) {
        if (!restart(task))
            task->waiting = false;
    } else {
        registry.start(task);
    }
    result = waitForOutcome(task, lock);
    lock.unlock();
    NetworkTaskCallback::of(task).deliverStoredHeader();
    onTaskFinished(result, task);
    return -1;
}

void Network::answerLocally(int result, HttpTask* task) {
    // A local copy answers as its download did: a 200 with the stored headers, then the body,
    // whether the caller waits for it or not.
    if (result != kResultError)
        NetworkTaskCallback::of(task).deliverHeader(HttpCache::cachedHeadersJson(locator, task->info->url), 200);
    onTaskFinished(result, task);
}

int Network::waitForOutcome(HttpTask* task, std::unique_lock<std::mutex>& lock) {
    for (;;) {
        waitCondition.wait(lock, [task] { return !task->waiting; });
        if (task->result != kResultRestart)
            return task->result;
        task->waiting = true;
        if (!restart(task)) {
            task->waiting = false;
            task->result = kResultError;
        }
    }
}

bool Network::restart(HttpTask* task) {
    if (task->redirects > HttpTask::kMaxRedirects) {
        VELMO_LOGW("Network: more than %d redirects for %s", HttpTask::kMaxRedirects, task->info->url.c_str());
        task->result = kResultError;
        return false;
    }
    if (task->code && !isTrustedEntryUrl(task->info->url)) {
        VELMO_LOGW("Network: redirect to %s refused: code comes over https, or http from this machine only",
                   task->info->url.c_str());
        task->result = kResultError;
        return false;
    }
    // The old URL's validators would ask the new server about a body it never sent.
    task->info->headerLines = NetworkTaskCallback::of(task).callerHeaderLines();
    prepare(task, nullptr);
    registry.start(task);
    return true;
}

void Network::onTaskFinished(int result, HttpTask* task) {
    NetworkTaskCallback& callback = NetworkTaskCallback::of(task);
    RequestInfo& info = *task->info;
    if (result == kResultRestart) {
        if (restart(task))
            return;
        result = kResultError;
    }
    IUrlRequestListener* listener = callback.listener();
    switch (result) {
    case kResultCompleted:
        if (task->status >= 400)
            addBoardLine("Network Error: " + info.url + " Response Code: " + std::to_string(task->status));
        // A local answer never began a transfer: its body is the located file.
        if (!info.keepsBodyInFile() || (task->transfer && task->hasBodyInMemory())) {
            // An error status of a GET arrives here too: its body is no cached copy of the URL.
            // A success the cache does not keep stands for the file a GET's reader would have
            // read as text: its charset and byte order mark are read the same way.
            if (info.keepsBodyInFile() && !info.binary && task->status >= 200 && task->status < 300)
                task->body = FileUtils::shared().decodeText(std::move(task->body), info.url, task->headers.contentCharset());
            listener->onData(info.url, task->body, info.binary);
        } else {
            if (task->isUncachedFile())
                uncachedFiles.insert(task->path);
            else
                uncachedFiles.erase(task->path);  // a kept body took its place
            recordDownloadOrigin(task->path, isOwnCopy(info.url) || isTrustedEntryUrl(info.url));
            locator.markDownloaded(info.url);
            listener->onComplete(info.url, task->path);
        }
        break;
    case kResultTimeout:
        addBoardLine("Network Timeout: " + info.url);
        listener->onTimeout(makeDownloadResultJson(info.url, task->path, task->status, task->failure));
        break;
    case kResultAborted:
        listener->onAbort();
        break;
    default:
        addBoardLine("Network Error: " + info.url + " Response Code: " + std::to_string(task->status));
        listener->onError(makeDownloadResultJson(info.url, task->path, task->status, task->failure));
        break;
    }
    release(task);
}

void Network::release(HttpTask* task) {
    if (localTasks.erase(task) != 0 || !registry.isRunning()) {
        delete task;
        return;
    }
    if (task->transfer)
        registry.remove(task);
    else
        delete task;
}

void Network::abortTask(RequestId id) {
    HttpTask* task = HttpTask::fromId(id);
    if (task && task->transfer && task->transfer->get())
        task->transfer->get()->abort();
}

void Network::abortNetworkTask(RequestId id) {
    abortTask(id);
}

bool Network::resolveLocalFile(const std::string& url, std::string& path, std::string& charset) {
    ResourceLocation location;
    if (!locator.resolve(url, &location))
        return false;
    if (location.kind != ResourceLocation::kCached && location.kind != ResourceLocation::kPreload &&
        !location.downloaded)
        return false;
    path = location.path;
    charset = HttpCache::cachedCharset(locator, url);
    return true;
}

void useNetwork(NativeContextFactories& factories) {
    factories.network = [](NativeContext& context) -> std::unique_ptr<ContextNetwork> {
        return std::make_unique<Network>(static_cast<int32_t>(context.getMode()), &context);
    };
}

void useNetworkWithoutEntryPage(NativeContextFactories& factories) {
    factories.network = [](NativeContext& context) -> std::unique_ptr<ContextNetwork> {
        return std::make_unique<Network>(static_cast<int32_t>(context.getMode()), &context, false);
    };
}

}  // namespace velmo
