#pragma once
// What the native context and the native API's request group need of the network manager: the
// entry page and page scripts, pausing and stopping the requests, the scripts' resource
// requests, and the lookup of a URL's local copy. runtime/net implements it. Without a network
// manager nothing is downloaded: a page script fails at once, requests answer -1 and call
// nothing back, and a script URL is taken as a path as it stands. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/context/seams/RequestInfo.h"
#include "runtime/context/seams/UrlRequestListener.h"
#include "runtime/script/ScriptValue.h"

namespace velmo {

class CoreObject;

class ContextNetwork {
public:
    using ScriptLoadCallback = std::function<void(bool ok, const std::string& url)>;

    virtual ~ContextNetwork() = default;
    virtual bool init() { return true; }
    // Starts the download of the entry page (the option "Entry"); its completion comes later.
    virtual void loadEntryPage() {}
    // Downloads a page script (GET, the default time-out) and reports the local file to `done`;
    // a failure also goes to the shell as "@onError". Without a manager the download fails at
    // once, so the parser does not wait forever.
    virtual void loadScript(const std::string& url, ScriptLoadCallback done) { done(false, url); }
    // The same for a script that a page script inserted: code under the same trust rule, on
    // every redirect too; a failure is its element's, not reported to the shell.
    virtual void loadInsertedScript(const std::string& url, ScriptLoadCallback done) { done(false, url); }
    virtual void pauseRequests() {}
    virtual void resumeRequests() {}
    // Cancels and frees every request and resets the resource locator.
    virtual void stop() {}

    // The local file a URL resolves to (preload folder, opened packages, asset root, a fresh
    // cached copy) and the charset the HTTP cache recorded for it (empty when none). False when
    // the URL has no local copy.
    virtual bool resolveLocalFile(const std::string& url, std::string& path, std::string& charset) {
        return false;
    }
    // The charset the HTTP cache recorded for the URL's copy; empty when none (read as UTF-8).
    virtual std::string cachedCharset(const std::string& url) { return std::string(); }

    // ---- The native API's resource requests, arguments as scripts pass them.
    virtual void loadResource(const std::string& url, CoreObject* callbacks) {}
    // The request id, or -1 when no download runs (answered locally, or nothing was made).
    virtual RequestId loadResourceEx(const std::string& url, const std::string& method,
                                     const std::string& headersJson, const ScriptValue& body,
                                     bool binary, CoreObject* callbacks, uint32_t timeout) {
        return -1;
    }
    virtual void loadResourceSync(const std::string& url, const std::string& method,
                                  const std::string& headersJson, const ScriptValue& body,
                                  bool binary, CoreObject* callbacks, uint32_t timeout) {}
    virtual RequestId httpRequest(const std::string& url, const std::string& method,
                                  const std::string& headersJson, const ScriptValue& body,
                                  bool binary, CoreObject* callbacks, uint32_t timeout) {
        return -1;
    }
    // An id of no running request (finished, never given, -1) does nothing.
    virtual void abortNetworkTask(RequestId id) {}

    // One "name: value" line per member of a script's header JSON object (none for a text that
    // is no object); lines that would split the request are dropped.
    virtual void addHeaderLines(RequestInfo& info, const std::string& headersJson) {}
    // The result text failures carry: {"url":…,"path":…,"code":…}.
    virtual std::string downloadResultJson(const std::string& url, const std::string& path, long code) {
        return std::string();
    }
    // A request of another system (the script file system's downloads and uploads): the request
    // id, or -1. Without a manager the listener hears onError at once, so no caller waits for an
    // answer that cannot come.
    virtual RequestId requestAsync(std::unique_ptr<RequestInfo> info, std::unique_ptr<IUrlRequestListener> listener) {
        listener->onError("{\"url\":\"\",\"path\":\"\",\"code\":-1}");
        return -1;
    }
    virtual void readResource(const std::string& url, CoreObject* callbacks, int32_t binary,
                              bool async) {}
};

}  // namespace velmo
