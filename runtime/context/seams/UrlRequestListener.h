#pragma once
// What a caller of the network manager implements to hear its request: headers and progress
// (asynchronous requests), then exactly one outcome. The manager owns the listener from the
// request on and deletes it right after the outcome; a listener whose request is cancelled by
// stop() is deleted without any call. Every call runs on the main thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

class IUrlRequestListener {
public:
    virtual ~IUrlRequestListener() = default;
    // Success of a request that keeps its body in a file (method codes 0 and 1).
    virtual void onComplete(const std::string& url, const std::string& path) = 0;
    // Success of every other method code, of a cache request answered with an error status, and
    // of one whose reply the cache does not keep when the request asked for it in memory: the
    // body. The listener may take the block (ByteBuffer::release); it is freed after the call.
    virtual void onData(const std::string& url, ByteBuffer& body, bool binary) {}
    // The transfer failed; result is the download result JSON (makeDownloadResultJson).
    virtual void onError(const std::string& result) = 0;
    virtual void onTimeout(const std::string& result) = 0;
    // The response headers as a JSON object and the status, before the outcome.
    virtual void onHeader(const std::string& headersJson, int status) = 0;
    // Bytes written to the result file so far and the expected length (asynchronous only).
    virtual void onProgress(int64_t loaded, int64_t total) {}
    virtual void onAbort() {}
};

}  // namespace velmo
