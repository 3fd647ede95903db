#include "runtime/net/HttpTask.h"

#include <unistd.h>

#include <unordered_map>

#include "platform/foundation/Clock.h"
#include "platform/foundation/ProcessReset.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TaskPool.h"
#include "runtime/net/HttpCache.h"
#include "runtime/net/HttpRequestRegistry.h"
#include "runtime/net/HttpRequest_oc_impl.h"
#include "runtime/net/ResourceLocator.h"

namespace velmo {

namespace {

bool isSuccess(int status) { return status >= 200 && status < 300; }

// The body of a finished error answer: the temporary file's bytes (the file is removed).
ByteBuffer takeFileBytes(const std::string& path) {
    ByteBuffer bytes = readWholeFile(path);
    removeFile(path);
    return bytes;
}

}  // namespace

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

namespace {

// The live tasks by id. Ids only count up (a 64-bit count outlasts any run), so a script that
// aborts a long-finished request's id finds nothing instead of a later request.
struct LiveTasks {
    std::unordered_map<RequestId, HttpTask*> byId;
    RequestId lastId = 0;
};

LiveTasks& liveTasks() {
    static LiveTasks live;
    // Ids start at 1 again when the application runs again in this process, as in a new one.
    static const bool registered = platform::ProcessReset::add([] { live = LiveTasks(); });
    (void)registered;
    return live;
}

}  // namespace

HttpTask::HttpTask(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlTaskCallback> callback)
    : info(std::move(info)), callback(std::move(callback)) {
    LiveTasks& live = liveTasks();
    id = ++live.lastId;
    live.byId.emplace(id, this);
    if (!this->info->filePath.empty())
        path = this->info->filePath;
}

HttpTask::~HttpTask() {
    gone->store(true);
    liveTasks().byId.erase(id);
    if (file >= 0) {  // freed before its transfer ended (cancelAll): nothing half-written stays
        close(file);
        discardTemporaryFile();
    }
}

HttpTask* HttpTask::fromId(RequestId id) {
    const LiveTasks& live = liveTasks();
    auto found = live.byId.find(id);
    return found == live.byId.end() ? nullptr : found->second;
}

void postHttpTaskStep(HttpTask* task, std::function<void(HttpTask*)> step) {
    TaskPool::postToMainThread([gone = task->gone, task, step = std::move(step)] {
        if (!gone->load())
            step(task);
    });
}

void HttpTask::addConditionalHeaders(HttpTask* task, const std::string& bodyPath) {
    if (task->info->filePath.empty())
        addConditionalHeaders(task, bodyPath, HttpCache::readStoredHeaders(bodyPath));
}

void HttpTask::addConditionalHeaders(HttpTask* task, const std::string& bodyPath, HttpResponseHeader stored) {
    if (!task->info->filePath.empty())
        return;
    task->path = bodyPath;
    task->storedHeaders = std::move(stored);
    HttpValidators validators = HttpCache::validatorsOf(task->storedHeaders);
    if (!validators.lastModified.empty())
        task->info->headerLines.push_back("If-Modified-Since: " + validators.lastModified);
    if (!validators.etag.empty())
        task->info->headerLines.push_back("If-None-Match: " + validators.etag);
}

void HttpTask::beginTransfer(HttpRequestHandle* handle) {
    transfer = handle;
    status = 0;
    loaded = 0;
    fileFailed = false;
    temporaryMade = false;
    memoryBody = true;
    uncachedFile = false;
    tempPath.clear();
    if (!info->keepsBodyInFile() || path.empty())
        return;
    memoryBody = false;
    // Named and made with the first byte: a 304 or a redirect, the usual answers of a
    // revalidation, need no file at all.
}

bool HttpTask::temporaryFileExists() {
    if (temporaryMade)
        return true;
    // An empty body makes its (empty) file only now.
    if (!openTemporaryFile())
        return false;
    bool closed = close(file) == 0;
    file = -1;
    return closed;
}

bool HttpTask::openTemporaryFile() {
    if (tempPath.empty())
        tempPath = HttpCache::temporaryPath(path);
    file = openFileForWriting(tempPath);
    if (file < 0) {
        VELMO_LOGE("Could not create file: %s", tempPath.c_str());
        fileFailed = true;
    }
    temporaryMade = file >= 0;
    return temporaryMade;
}

// A 304 or a redirect, most answers of a revalidation, made no file: nothing to remove.
void HttpTask::discardTemporaryFile() {
    if (temporaryMade)
        removeFile(tempPath);
    temporaryMade = false;
}

void HttpTask::onResponse(int newStatus) {
    if (newStatus == 206) {
        // A resumed transfer keeps the first response's status, headers and bytes.
        if (status == 0)
            status = 206;
        return;
    }
    status = newStatus;
    headers.clear();
    if (file < 0) {
        body.clear();
    } else if (loaded > 0) {
        // The server sent the whole body again: start the file over.
        loaded = 0;
        fileFailed = ftruncate(file, 0) != 0 || lseek(file, 0, SEEK_SET) != 0;
    }
}

size_t HttpTask::onData(const char* bytes, size_t size, size_t count) {
    if (!headerSent && callback && !isRedirectStatus(status)) {
        headerSent = true;
        callback->onHeader(headers.toJson().c_str(), status);
        total = transfer && transfer->get() ? transfer->get()->getTotalLength() : 0;
    }
    if (isRedirectStatus(status))
        return size * count;  // a redirect's own body is of no use
    // A reply known at its first byte not to be kept never touches the disk when the caller
    // takes it in memory.
    if (!memoryBody && file < 0 && !temporaryMade && info->uncachedBodyInMemory && isCacheReply() &&
        !cacheKeeps(total > 0 ? uint64_t(total) : 0))
        memoryBody = true;
    if (fileFailed || (!memoryBody && file < 0 && !openTemporaryFile()))
        return 0;
    if (info->maxBodyBytes > 0) {
        // The transfer hands over decoded bytes: a small compressed body that inflates past the
        // bound is stopped here too, before it fills memory or storage.
        uint64_t held = file >= 0 ? uint64_t(loaded) : uint64_t(body.size());
        if (held + size * count > info->maxBodyBytes) {
            VELMO_LOGW("HTTP: the response of %s passes %llu bytes; the request fails", info->url.c_str(),
                       static_cast<unsigned long long>(info->maxBodyBytes));
            return 0;
        }
    }
    if (file >= 0) {
        // Straight to the file: curl hands over what one receive brought, so a buffer of ours
        // would seldom merge two pieces.
        if (!writeAllBytes(file, bytes, size * count)) {
            fileFailed = true;
            return 0;
        }
        loaded += int64_t(size * count);
        if (total >= 1 && callback)
            callback->onProgress(loaded, total);
        return size * count;
    }
    if (!body.append(bytes, size * count)) {
        VELMO_LOGE("HTTP: no memory for the response of %s", info->url.c_str());
        return 0;
    }
    return size * count;
}

void HttpTask::onFinished(int code) {
    if (!headerSent && callback && status != 0 && !isRedirectStatus(status)) {
        headerSent = true;
        callback->onHeader(headers.toJson().c_str(), status == 304 ? 200 : status);
        total = transfer && transfer->get() ? transfer->get()->getTotalLength() : 0;
    }
    bool flushed = true;
    if (file >= 0) {
        flushed = close(file) == 0;
        file = -1;
    }
    int outcome = code;
    if (code == kResultCompleted) {
        if (!flushed) {
            VELMO_LOGE("Could not write file: %s", tempPath.c_str());
            discardTemporaryFile();
            outcome = kResultError;
        } else {
            outcome = finishExchange();
        }
    } else {
        discardTemporaryFile();
    }
    if (callback) {
        result = outcome;
        callback->onFinished(outcome, this);
    }
}

// A transfer that ended normally: commit or keep the body, stamp the list, store the side file.
int HttpTask::finishExchange() {
    headers.removeWithPrefix("Velmo-");
    int outcome = kResultCompleted;
    bool keep = true;  // the side file is written
    if (isRedirectStatus(status)) {
        outcome = followRedirect();
        discardTemporaryFile();
    } else if (status == 304) {
        discardTemporaryFile();
    } else if (isCacheReply() && !cacheKeeps(memoryBody ? body.size() : uint64_t(loaded))) {
        keep = false;
        outcome = settleUncachedReply();
    } else if (memoryBody) {
        // In memory already (or nowhere to keep it).
    } else if (fileFailed || !temporaryFileExists()) {
        discardTemporaryFile();
        return kResultError;
    } else if (!info->filePath.empty() || isSuccess(status)) {
        // rename alone replaces: there is never a moment without a body at path.
        if (!renameFilePath(tempPath, path)) {
            VELMO_LOGE("Could not move %s to %s", tempPath.c_str(), path.c_str());
            discardTemporaryFile();
            return kResultError;
        }
        temporaryMade = false;
    } else {
        // An error answer never replaces a cached body: the caller gets it in memory.
        body = takeFileBytes(tempPath);
        temporaryMade = false;
        memoryBody = true;
    }
    if (outcome != kResultCompleted && outcome != kResultRestart)
        return outcome;
    std::string now = std::to_string(int64_t(platform::Clock::calendar().wallNow().tv_sec));
    headers.set("Velmo-Response-Time", std::string_view(now));
    headers.set("Velmo-Save-Time", std::string_view(now));
    if (info->filePath.empty() && callback && keep)
        callback->saveHeaders(path, headers, status, storedHeaders);
    return outcome;
}

bool HttpTask::isCacheReply() const {
    return info->filePath.empty() && info->keepsBodyInFile() && !path.empty() && isSuccess(status);
}

bool HttpTask::cacheKeeps(uint64_t bytes) const {
    CacheControl control;
    headers.cacheControl(control);
    if (control.flags & CacheControl::NoStore)
        return false;
    return info->maxCachedBodyBytes == 0 || bytes <= info->maxCachedBodyBytes;
}

// The server said not to keep the reply, or it is larger than the cache keeps: the copy stored
// for the URL is no longer its answer and goes with its side file.
int HttpTask::settleUncachedReply() {
    removeFile(HttpCache::sideFilePath(path));
    if (memoryBody) {
        removeFile(path);
        return kResultCompleted;
    }
    if (fileFailed || !temporaryFileExists()) {
        discardTemporaryFile();
        return kResultError;
    }
    if (info->uncachedBodyInMemory) {
        removeFile(path);
        body = takeFileBytes(tempPath);
        temporaryMade = false;
        memoryBody = true;
        return kResultCompleted;
    }
    if (!renameFilePath(tempPath, path)) {
        VELMO_LOGE("Could not move %s to %s", tempPath.c_str(), path.c_str());
        discardTemporaryFile();
        return kResultError;
    }
    temporaryMade = false;
    uncachedFile = true;
    return kResultCompleted;
}

int HttpTask::followRedirect() {
    std::string location = headers.location();
    if (location.empty()) {
        VELMO_LOGW("HTTP %d without Location: %s", status, info->url.c_str());
        return kResultError;
    }
    if (++redirects > kMaxRedirects) {
        VELMO_LOGW("More than %d redirects: %s", kMaxRedirects, info->url.c_str());
        return kResultError;
    }
    std::string target = ResourceLocator::resolveUrl(info->url, location);
    if (target.empty()) {
        VELMO_LOGW("HTTP %d to an unusable Location \"%s\": %s", status, location.c_str(), info->url.c_str());
        return kResultError;
    }
    info->url = target;
    if (status == 303 && info->method != kMethodHead && info->method != kMethodGet &&
        info->method != kMethodDownload && info->method != kMethodGetNoCache) {
        // See other: fetch the answer with GET, whatever was sent.
        info->method = kMethodGetNoCache;
        info->methodName.clear();
        info->body.clear();
    }
    if (status == 301) {
        // Stored for later runs, where the page's base is not this request's URL.
        headers.set("Location", std::string_view(target));
        headers.set("Velmo-Response-Code", "301");
    }
    return kResultRestart;
}

}  // namespace velmo
