// The native API's resource requests and reads, and the page's script downloads, as the network
// manager serves them.

#include <memory>

#include "runtime/context/NativeContext.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/PendingTaskCount.h"
#include "runtime/core/TaskPool.h"
#include "runtime/net/Network.h"
#include "runtime/net/NetworkRequestListener.h"
#include "runtime/net/RequestText.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo {

namespace {

// The listener of a script's download: the script-load callback hears the outcome, and a page
// script's failure also reaches the shell as "@onError". Either failure is one the game's start
// may be told by (NativeContext::noteStartFailure).
class ScriptDownloadListener final : public IUrlRequestListener {
public:
    ScriptDownloadListener(Network& network, ContextNetwork::ScriptLoadCallback done, bool pageScript)
        : network(network), done(std::move(done)), pageScript(pageScript) {}
    void onHeader(const std::string&, int code) override { status = code; }
    void onComplete(const std::string& url, const std::string&) override {
        if (status == 200 || status == 0)
            done(true, url);
        else
            onError(makeDownloadResultJson(url, std::string(), status));
    }
    // An error status of the script's URL: its body is no script.
    void onData(const std::string& url, ByteBuffer&, bool) override {
        onError(makeDownloadResultJson(url, std::string(), status));
    }
    void onError(const std::string& result) override { fail(result); }
    void onTimeout(const std::string& result) override { fail(result); }
    // Page scripts are never aborted by the runtime; if one is, the document must not wait for
    // ever: it goes on as after a failure.
    void onAbort() override { done(false, std::string()); }

private:
    void fail(const std::string& result) {
        if (pageScript)
            ExternalInterface::notifyLoadError(result);
        if (NativeContext* context = network.getOwner()) {
            std::string url;
            std::string why = downloadFailureText(result, url);
            context->noteStartFailure("the script " + url + " did not load: " + why, url);
        }
        done(false, result);
    }
    Network& network;
    ContextNetwork::ScriptLoadCallback done;
    bool pageScript;
    int status = 0;
};

// Builds the request record of a script's request; null (and the listener told) when the method
// cannot be sent.
RequestInfo* makeScriptRequest(const std::string& url, const std::string& method,
                               const std::string& headersJson, const ScriptValue& body, bool binary,
                               uint32_t timeout, bool alwaysFetch, bool readOnce, IUrlRequestListener& listener) {
    auto info = std::make_unique<RequestInfo>();
    info->url = url;
    if (!setRequestMethod(*info, method, alwaysFetch)) {
        VELMO_LOGW("request of %s with the method \"%s\" refused", url.c_str(), method.c_str());
        listener.onError(makeDownloadResultJson(url, std::string(), 0));
        return nullptr;
    }
    parseHeadersJson(*info, headersJson);
    if (body.text())
        info->body.copy(body.text(), body.count());  // its full length: a NUL is no end here
    else if (body.bytes())
        info->body.copy(body.bytes(), body.byteLength());
    info->binary = binary;
    info->uncachedBodyInMemory = readOnce;
    info->setScriptTimeout(timeout);
    return info.release();
}

// readOnce: the caller reads a GET's result once and at once (XMLHttpRequest), so a reply the
// cache does not keep comes as the body itself (a third argument true to "onSuccess" says so)
// rather than as a file left for it.
RequestId scriptRequest(Network& network, const std::string& url, const std::string& method,
                        const std::string& headersJson, const ScriptValue& body, bool binary,
                        CoreObject* callbacks, uint32_t timeout, bool alwaysFetch, bool async, bool readOnce) {
    if (!callbacks)
        return -1;
    auto listener = std::make_unique<NetworkRequestListener>(callbacks);
    std::unique_ptr<RequestInfo> info(
        makeScriptRequest(url, method, headersJson, body, binary, timeout, alwaysFetch, readOnce, *listener));
    if (!info)
        return -1;
    return async ? network.requestAsync(std::move(info), std::move(listener))
                 : network.requestSync(std::move(info), std::move(listener));
}

// One readResource call: read on a worker (or at once), delivered on the main thread.
struct ReadResourceTask {
    bool found = false;
    ByteBuffer content;
    ScriptRef<CoreObject> callbacks;
    std::string path;
    int32_t kind = 0;  // 0 text, 1 binary
    std::string charset;
    PendingTask pending;

    void read() {
        FileUtils& files = FileUtils::shared();
        found = !path.empty() && files.exists(path);
        if (found)
            content = files.readFileWithCharset(path, kind == 1, kind == 1 ? std::string() : charset);
    }
    void deliver() {
        if (!found) {
            ScriptValue empty = ScriptValue::fromString(std::string_view());
            callScriptMethodById(callbacks.get(), kScriptUndefined, kScriptNameOnError, 1, &empty);
            return;
        }
        // The read block itself becomes the script's value: a large file is held once.
        ScriptValue value = kind != 1 && content.isNull() ? ScriptValue::null() : takeBodyAsScriptValue(content, kind == 1);
        callScriptMethodByIdTakingArgs(callbacks.get(), kScriptUndefined, kScriptNameOnSuccess, 1, &value);
    }
};

}  // namespace

void Network::loadScript(const std::string& url, ScriptLoadCallback done) {
    auto info = std::make_unique<RequestInfo>();
    info->url = url;
    requestCode(std::move(info), std::make_unique<ScriptDownloadListener>(*this, std::move(done), true));
}

void Network::loadInsertedScript(const std::string& url, ScriptLoadCallback done) {
    auto info = std::make_unique<RequestInfo>();
    info->url = url;
    requestCode(std::move(info), std::make_unique<ScriptDownloadListener>(*this, std::move(done), false));
}

// The short form serves images, sounds and packages, which read the file later (or keep it).
void Network::loadResource(const std::string& url, CoreObject* callbacks) {
    scriptRequest(*this, url, "get", std::string(), ScriptValue(), false, callbacks, 0, false, true, false);
}

RequestId Network::loadResourceEx(const std::string& url, const std::string& method,
                                  const std::string& headersJson, const ScriptValue& body, bool binary,
                                  CoreObject* callbacks, uint32_t timeout) {
    return scriptRequest(*this, url, method, headersJson, body, binary, callbacks, timeout, false, true, true);
}

void Network::loadResourceSync(const std::string& url, const std::string& method,
                               const std::string& headersJson, const ScriptValue& body, bool binary,
                               CoreObject* callbacks, uint32_t timeout) {
    scriptRequest(*this, url, method, headersJson, body, binary, callbacks, timeout, false, false, true);
}

RequestId Network::httpRequest(const std::string& url, const std::string& method,
                               const std::string& headersJson, const ScriptValue& body, bool binary,
                               CoreObject* callbacks, uint32_t timeout) {
    return scriptRequest(*this, url, method, headersJson, body, binary, callbacks, timeout, true, true, true);
}

void Network::readResource(const std::string& url, CoreObject* callbacks, int32_t binary, bool async) {
    if (!callbacks)
        return;
    auto* task = new ReadResourceTask();
    task->callbacks = callbacks;
    task->kind = binary == 1 ? 1 : 0;
    ResourceLocation location;
    if (locator.resolve(url, &location))
        task->path = location.path;
    task->charset = HttpCache::cachedCharset(locator, url);
    if (!async) {
        task->read();
        task->deliver();
        delete task;
        return;
    }
    // The worker touches only the task's own fields; the main thread delivers and deletes it,
    // so the script reference is dropped there.
    TaskPool::post([task](uint64_t) { task->deliver(); delete task; }, 0, [task] { task->read(); });
}

}  // namespace velmo
