#include "runtime/net/NetworkTaskCallback.h"

#include "runtime/net/HttpCache.h"
#include "runtime/net/Network.h"

namespace velmo {

NetworkTaskCallback::NetworkTaskCallback(Network* network, bool async, IUrlRequestListener* listener,
                                         std::vector<std::string> callerHeaderLines)
    : network(network), async(async), owned(listener), callerLines(std::move(callerHeaderLines)) {}

void NetworkTaskCallback::onHeader(const char* headersJson, int status) {
    if (!async) {
        // The caller is blocked until the outcome; it delivers these itself, first.
        std::lock_guard<std::mutex> lock(headerMutex);
        storedHeaders = headersJson;
        storedStatus = status;
        headerStored = true;
        return;
    }
    postHttpTaskStep(task, [text = std::string(headersJson), status](HttpTask* live) {
        NetworkTaskCallback::of(live).deliverHeader(text, status);
    });
}

void NetworkTaskCallback::deliverStoredHeader() {
    std::string text;
    int status = 0;
    {
        std::lock_guard<std::mutex> lock(headerMutex);
        if (!headerStored)
            return;
        text.swap(storedHeaders);
        status = storedStatus;
        headerStored = false;
    }
    owned->onHeader(text, status);
}

void NetworkTaskCallback::saveHeaders(const std::string& path, const HttpResponseHeader& headers, int status,
                                      const HttpResponseHeader& stored) {
    HttpCache::saveHeaders(path, headers, status, stored);
}

void NetworkTaskCallback::onProgress(int64_t loaded, int64_t total) {
    if (!async)
        return;
    {
        std::lock_guard<std::mutex> lock(progressMutex);
        progressLoaded = loaded;
        progressTotal = total;
        if (progressPosted)
            return;
        progressPosted = true;
    }
    postHttpTaskStep(task, [](HttpTask* live) { NetworkTaskCallback::of(live).deliverProgress(); });
}

void NetworkTaskCallback::deliverProgress() {
    int64_t loaded, total;
    {
        std::lock_guard<std::mutex> lock(progressMutex);
        loaded = progressLoaded;
        total = progressTotal;
        progressPosted = false;
    }
    owned->onProgress(loaded, total);
}

void NetworkTaskCallback::onFinished(int result, HttpTask* finished) {
    if (!async) {
        Network* manager = network;
        {
            std::lock_guard<std::mutex> lock(manager->waitMutex);
            finished->result = result;
            finished->waiting = false;
        }
        // Told after the unlock: a caller woken under the lock would only sleep on it again. The
        // manager outlives its blocked caller, and the task waits for this call to return before
        // it can be freed (the session's gate).
        manager->waitCondition.notify_all();
        return;
    }
    Network* manager = network;
    postHttpTaskStep(finished, [manager, result](HttpTask* live) { manager->onTaskFinished(result, live); });
}

}  // namespace velmo
