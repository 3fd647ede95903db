#pragma once
// The network manager's callback of its HTTP tasks: it carries a task's events to the caller's
// listener on the main thread (asynchronous requests) or wakes the synchronous caller, keeping
// the headers for it to deliver. It owns the listener: a task freed without an outcome (stop)
// deletes it without a call.
//
// Progress waits for the main thread as one step at most: the transfer hands over a piece as it
// arrives (a fast download, many a frame), and while a progress step is still waiting it only
// takes the newer figures, which the step delivers when it runs. The listener hears the latest
// figures before the outcome, as before, but a transfer that outruns the frames no longer grows
// the main-thread list with steps that each call the game.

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
    // The latest progress figures, from the step that was waiting for them.
    void deliverProgress();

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
    std::mutex progressMutex;  // the progress figures waiting for the main thread
    int64_t progressLoaded = 0;
    int64_t progressTotal = 0;
    bool progressPosted = false;  // a step that delivers them waits in the main-thread list
};

}  // namespace velmo
