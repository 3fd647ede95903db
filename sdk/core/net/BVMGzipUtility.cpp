#include "sdk/core/net/BVMGzipUtility.h"

#include <zlib.h>

#include <algorithm>

#include "platform/foundation/SystemLog.h"

namespace velmo::sdk {

namespace {

constexpr const char* kGzipMethod = "+[BVMGzipUtility gzipData:]";

const char* initErrorText(int code) {
    switch (code) {
    case Z_VERSION_ERROR:
        return "The version of zlib.h and the version of the library linked do not match.";
    case Z_MEM_ERROR:
        return "Insufficient memory.";
    case Z_STREAM_ERROR:
        return "Invalid parameter passed in to function.";
    default:
        return "Unknown error code.";
    }
}

const char* deflateErrorText(int code) {
    switch (code) {
    case Z_VERSION_ERROR:
        return "The version of zlib.h and the version of the library linked do not match.";
    case Z_BUF_ERROR:
        return "Ran out of output buffer for writing compressed bytes.";
    case Z_MEM_ERROR:
        return "Memory could not be allocated for processing.";
    case Z_DATA_ERROR:
        return "The deflate data was invalid or incomplete.";
    case Z_STREAM_ERROR:
        return "The stream state was inconsistent (e.g., next_in or next_out was NULL).";
    case Z_ERRNO:
        return "Error occured while reading file.";
    default:
        return "Unknown error code.";
    }
}

// Bodies are a few kilobytes; zlib counts in 32-bit units, so anything near that is refused.
constexpr size_t kMaxInput = size_t(1) << 30;
// A body that inflates past this is refused: a few kilobytes of crafted deflate data could
// otherwise make gigabytes.
constexpr size_t kMaxInflated = size_t(64) << 20;

const char* zlibMessage(const z_stream& stream) {
    return stream.msg ? stream.msg : "(null)";
}

}  // namespace

std::optional<std::string> BVMGzipUtility::gzipData(std::string_view data) {
    if (data.empty()) {
        platform::systemLog("%s: Error: Can't compress an empty or nil NSData object", kGzipMethod);
        return std::nullopt;
    }
    if (data.size() > kMaxInput) {
        platform::systemLog("%s: Error: %zu bytes are more than one body can hold", kGzipMethod, data.size());
        return std::nullopt;
    }
    z_stream stream{};
    // Window bits 31: a 15-bit window with a gzip header and trailer.
    int init = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    if (init != Z_OK) {
        platform::systemLog("initError的值 = %d --- %s:deflateInit2() Error: \"%s\" Message: \"%s\"", init,
                            kGzipMethod, initErrorText(init), zlibMessage(stream));
        return std::nullopt;
    }
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    int status;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = uInt(out.size() - stream.total_out);
        status = deflate(&stream, Z_FINISH);
    } while (status == Z_OK);
    if (status != Z_STREAM_END) {
        platform::systemLog("%s:zlib error while attempting compression: \"%s\" Message: \"%s\"", kGzipMethod,
                            deflateErrorText(status), zlibMessage(stream));
        deflateEnd(&stream);
        return std::nullopt;
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::optional<std::string> BVMGzipUtility::uncompressZippedData(std::string_view data) {
    if (data.empty())
        return std::string();
    if (data.size() + data.size() / 2 > kMaxInflated)
        return std::nullopt;
    z_stream stream{};
    // Window bits 47: a 15-bit window, the zlib or gzip header recognised by itself.
    if (inflateInit2(&stream, 47) != Z_OK)
        return std::nullopt;
    // The buffer starts at 1.5 times the input and grows by half the input at least (none for a
    // 1-byte input), doubling when that is more, so large texts take few steps.
    const size_t growth = data.size() / 2;
    std::string out(data.size() + growth, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    int status;
    do {
        // With no growth (1-byte data) a full buffer stays full, and inflate answers Z_BUF_ERROR
        // rather than looping.
        if (stream.total_out >= out.size()) {
            size_t step = growth == 0 ? 0 : std::min(std::max(growth, out.size()), kMaxInflated - out.size());
            if (growth != 0 && step == 0)
                break;  // past the limit
            out.resize(out.size() + step);
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = uInt(std::min<size_t>(out.size() - stream.total_out, kMaxInput));
        status = inflate(&stream, Z_SYNC_FLUSH);
    } while (status == Z_OK);
    bool ended = inflateEnd(&stream) == Z_OK;
    if (status != Z_STREAM_END || !ended)
        return std::nullopt;
    out.resize(stream.total_out);
    return out;
}

}  // namespace velmo::sdk
