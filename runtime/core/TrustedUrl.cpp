/*
 * Decides whether a URL may supply code, and keeps a mutex-guarded set of downloaded file paths
 * whose URLs failed that test. recordDownloadOrigin writes the set, isUntrustedDownload reads it,
 * and a reset callback empties it.
 */
#include "runtime/core/TrustedUrl.h"

#include <arpa/inet.h>

#include <mutex>
#include <set>

#include "platform/foundation/ProcessReset.h"

#include "runtime/core/Url.h"

namespace velmo {

bool isTrustedEntryUrl(const std::string& text) {
    Url url(text);
    if (!url.isValid() || !url.host() || !*url.host())
        return false;
    std::string scheme = url.scheme();
    if (scheme == "https")
        return true;
    if (scheme != "http")
        return false;
    // The host part holds user information and port too; what is left after refusing user
    // information is judged exactly: a name, then at most ":" and a port number.
    std::string host = url.host();
    if (host.find_first_of("@\\") != std::string::npos)
        return false;
    // A bracketed IPv6 name runs through its "]", any other name up to the first ":". For
    // "[::1]:8080" nameEnd becomes 5 and the port text is ":8080"; an unclosed "[" leaves the
    // whole host as the name, which then matches nothing below.
    size_t nameEnd = host[0] == '[' ? host.find(']') : host.find(':');
    if (host[0] == '[' && nameEnd != std::string::npos)
        ++nameEnd;
    if (nameEnd == std::string::npos)
        nameEnd = host.size();
    std::string port = host.substr(nameEnd);
    if (!port.empty() && (port[0] != ':' || port.find_first_not_of("0123456789", 1) != std::string::npos))
        return false;
    host.resize(nameEnd);
    if (host == "[::1]" || host == "localhost")
        return true;
    in_addr address;
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

namespace {

std::mutex gOriginMutex;
std::set<std::string> gUntrustedDownloads;
const bool gOriginsReset = platform::ProcessReset::add([] {
    std::lock_guard<std::mutex> lock(gOriginMutex);
    gUntrustedDownloads.clear();
});

}  // namespace

void recordDownloadOrigin(const std::string& path, bool trusted) {
    std::lock_guard<std::mutex> lock(gOriginMutex);
    // Only untrusted paths are stored: a later trusted delivery to the same path lifts the mark,
    // and a path never recorded counts as trusted.
    if (trusted)
        gUntrustedDownloads.erase(path);
    else
        gUntrustedDownloads.insert(path);
}

bool isUntrustedDownload(const std::string& path) {
    std::lock_guard<std::mutex> lock(gOriginMutex);
    return gUntrustedDownloads.count(path) != 0;
}

}  // namespace velmo
