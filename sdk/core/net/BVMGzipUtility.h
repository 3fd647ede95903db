#pragma once
// gzip compression and decompression of the SDK's encoded bodies, on zlib. Log texts are the
// device build's. Stateless; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace velmo::sdk {

class BVMGzipUtility {
public:
    // One gzip member (zlib's default level, a 15-bit window). None, logged, for empty data or a
    // zlib failure. The output buffer is sized by deflateBound, so any input fits (the device
    // build's fixed buffer failed on incompressible input).
    static std::optional<std::string> gzipData(std::string_view data);
    // The inflated bytes of gzip or zlib data (bytes after the first member are ignored); empty
    // data comes back as it is; none for data that does not inflate to its end or would inflate
    // past 64 MiB. Logs nothing.
    static std::optional<std::string> uncompressZippedData(std::string_view data);
};

}  // namespace velmo::sdk
