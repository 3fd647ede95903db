#pragma once
// The network manager's callback of its HTTP tasks: it carries a task's events to the caller's
// listener on the main thread (asynchronous requests) or wakes the synchronous caller, keeping
// the headers for it to deliver. It owns the listener: a task freed without an outcome (stop)
// deletes it without a call.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/net/HttpTask.h"
#include "runtime/context/seams/UrlRequestListener.h"

namespace velmo {

class Network;

class NetworkTaskCallback final : public IUrlTaskCallback {
public:
    NetworkTaskCallback(Network* network, bool async, IUrlRequestListener* listener,
                        std::vector<std::string> callerHeaderLines);

    // -- IUrlTaskCallback (queue thread)
    void onHeader(const char* headersJson, int status) override;
    void saveHeaders(const std::string& path, const HttpResponseHeader& headers, int status,
                     const HttpResponseHeader& stored) override;
    void onProgress(int64_t loaded, int64_t total) override;
    void onFinished(int result, HttpTask* task) override;

    // The callback of a task the manager made.
    static NetworkTaskCallback& of(HttpTask* task) { return *static_cast<NetworkTaskCallback*>(task->callback.get()); }

    // Main thread.
    // The task this callback belongs to, set once it is made.
    void bind(HttpTask* owner) { task = owner; }
    IUrlRequestListener* listener() const { return owned.get(); }
    void deliverHeader(const std::string& headersJson, int status) { owned->onHeader(headersJson, status); }
    // A synchronous request's latest response headers, if any arrived.
    void deliverStoredHeader();
    // The header lines the caller gave, before any validators.
    const std::vector<std::string>& callerHeaderLines() const { return callerLines; }

private:
    Network* network;
    HttpTask* task = nullptr;
    bool async;
    std::unique_ptr<IUrlRequestListener> owned;
    std::vector<std::string> callerLines;
    std::mutex headerMutex;  // the stored headers of a synchronous request
    std::string storedHeaders;
    int storedStatus = 0;
    bool headerStored = false;
};

}  // namespace velmo
