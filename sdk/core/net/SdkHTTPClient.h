#pragma once
// What both SDK transports share: one URL loader (the platform URL session's libcurl queue, its
// completions on the main queue), made on first use and replaceable by a test, and the check that
// every request goes to the server over https. The encoded body is scrambling, not encryption,
// and carries passwords, identity-card and phone numbers, so plain http is allowed only to
// 127.0.0.1 and localhost (tests, a developer's loopback server). A request to any other http URL
// is refused (said once in the log per server) and fails as a transport failure
// (kRequiresSecureConnection), as it would on a device that enforces secure connections.
// Request fields and replies are never logged. Main thread.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/InstalledService.h"
#include "platform/foundation/URLDataLoader.h"

namespace velmo::sdk {

std::unique_ptr<platform::URLDataLoader> makeSdkURLLoader();

class SdkHTTPClient {
public:
    // The platform's error code for a connection refused as not secure.
    static constexpr long kRequiresSecureConnection = -1022;

    using Loader = platform::InstalledService<platform::URLDataLoader, &makeSdkURLLoader>;

    // Whether requests may go to the URL: https, or http to 127.0.0.1 or localhost.
    static bool permitsURL(std::string_view url);
    // Sends the request on the shared loader, or, when the URL is refused, hands the completion
    // the refusal through the main queue without sending anything.
    static void send(platform::URLRequest request, platform::URLDataLoader::Completion completion);
    // Waits until no request of the shared loader is in flight (each completion is then on the
    // main queue); true at once when no request was ever sent. False when `limit` passes first.
    static bool waitUntilIdle(std::chrono::milliseconds limit);
    // The path part of a URL for log lines: no scheme, host or query.
    static std::string pathForLog(std::string_view url);
};

}  // namespace velmo::sdk
