#pragma once
// The record of one resource request, filled by its caller and handed to the network manager;
// from then on it belongs to the request's HttpTask and dies with it.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/ByteBuffer.h"

namespace velmo {

// A running request's id as scripts hold it: counted up from 1 for the whole run and never
// handed out twice, so an abort of a finished request's id cannot reach a later one. -1: none.
using RequestId = int64_t;

inline constexpr uint64_t kDefaultRequestDeadlineMs = 120000;
// A synchronous request holds the game's only script thread: no frame runs while it waits, so
// it gets far less time than the script turn limit (10 s) would allow.
inline constexpr uint64_t kDefaultSyncRequestDeadlineMs = 5000;
// Larger than any single resource a game ships (packages included), small enough that a
// server's endless or highly compressed reply cannot exhaust the device's memory or storage.
// Held as a text the game parses as JSON, a reply costs over three times its size
// (reply_peak_bench): at 128 MiB some 430 MiB, a third of what a 3 GB phone lets a game hold.
inline constexpr uint64_t kDefaultResponseSizeLimitMiB = 128;
// The largest body the HTTP cache keeps: as browsers keep no entry past some tens of megabytes
// (Firefox 50 MiB), a larger reply is a one-off the cache would only carry from run to run.
inline constexpr uint64_t kDefaultCacheEntryLimitMiB = 64;

// Method codes. Codes 0 and 1 keep their response body in a file (the cache's or filePath);
// every other code keeps it in memory.
enum RequestMethod : uint32_t {
    kMethodGet = 0,          // GET; may be answered from a local copy
    kMethodDownload = 1,     // GET of a file download
    kMethodGetNoCache = 2,   // GET that always goes to the network
    kMethodHead = 3,
    kMethodPost = 4,
    kMethodUpload = 5,       // the file at filePath as the form field formFieldName (POST)
    kMethodPut = 6,
    kMethodOther = 7,        // methodName
};

struct RequestInfo {
    std::string url;
    uint32_t method = kMethodGet;
    // The method as the caller named it, sent for code 7 ("DELETE" stays DELETE); GET when empty.
    std::string methodName;
    std::vector<std::string> headerLines;  // each "name: value"
    ByteBuffer body;                        // sent with every method but GET and HEAD
    bool binary = false;                    // results in memory: bytes (true) or text
    uint64_t timeout = 0;                   // milliseconds without progress; 0: the default
    // Milliseconds the whole request may take, its restarts included, however steadily its bytes
    // move; 0: the default (the option "requestDeadline" through the network manager, else
    // kDefaultRequestDeadlineMs), which also caps any longer value.
    uint64_t deadline = 0;
    // Bytes the response body may hold once decoded (a gzip body counts inflated); past it the
    // request fails. 0: no bound here (the network manager fills in the option
    // "responseSizeLimitMiB").
    uint64_t maxBodyBytes = 0;
    // The largest body the HTTP cache keeps, decoded; 0: no limit here (the network manager fills
    // in the option "httpCacheEntryLimitMiB").
    uint64_t maxCachedBodyBytes = 0;
    // A GET whose reply the cache does not keep (no-store, or past maxCachedBodyBytes) hands its
    // body over by onData rather than as a file: for a caller that reads the body once and at
    // once (XMLHttpRequest), nothing then lies on disk at all.
    bool uncachedBodyInMemory = false;
    std::string filePath;                   // download target or upload source; no cache then
    std::string formFieldName;

    bool keepsBodyInFile() const { return method == kMethodGet || method == kMethodDownload; }
    // A script's time-out bounds the request as a browser's does: its idle time and its whole
    // time (a server that drips its body never lets the idle time run out), up to the network
    // manager's deadline. 0 leaves both to the defaults.
    void setScriptTimeout(uint64_t milliseconds) {
        timeout = milliseconds;
        deadline = milliseconds;
    }
};

}  // namespace velmo
