/*
 * Keeps the SDK's requests on one loader made on first use and screens each URL before it is sent.
 * send checks permitsURL first: a permitted request goes straight to the shared loader, while a
 * refused one never reaches it and instead gets a made-up error through the main queue, so callers
 * see the same completion path either way. The refusal log remembers only the last refused server,
 * so alternating between two refused servers logs each time.
 */
#include "sdk/core/net/SdkHTTPClient.h"

#include <optional>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLComponents.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/state/SdkSettings.h"

namespace velmo::sdk {

namespace {

// ASCII-only lowering done by hand, so the result does not depend on the C locale.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

std::unique_ptr<platform::URLDataLoader> makeSdkURLLoader() {
    platform::URLSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = 60;  // the plain transport's; the encoded one sets 10 s
    // The whole-transfer limit comes from the SDK settings, read once when the loader is made.
    configuration.timeoutIntervalForResource = double(SdkSettings::requestDeadlineSeconds());
    return std::make_unique<platform::URLDataLoader>(platform::URLSessionQueue::makeDefault(), configuration,
                                                     SdkSettings::maxReplyBytes());
}

bool SdkHTTPClient::permitsURL(std::string_view url) {
    std::optional<platform::URLComponents> parts = platform::URLComponents::fromString(url);
    if (!parts || !parts->scheme() || !parts->host())
        return false;
    // Scheme and host are compared lowercased, so "HTTPS" passes and "http" to "LOCALHOST" counts
    // as local.
    std::string scheme = lower(*parts->scheme());
    if (scheme == "https")
        return true;
    std::string host = lower(*parts->host());
    // Every other host over http is refused, other loopback forms included, since only these two
    // exact names match.
    return scheme == "http" && (host == "127.0.0.1" || host == "localhost");
}

bool SdkHTTPClient::waitUntilIdle(std::chrono::milliseconds limit) {
    platform::URLDataLoader* loader = Loader::made();
    return !loader || loader->waitUntilIdle(limit);
}

std::string SdkHTTPClient::pathForLog(std::string_view url) {
    return platform::urlPathForLog(url);
}

void SdkHTTPClient::send(platform::URLRequest request, platform::URLDataLoader::Completion completion) {
    if (!permitsURL(request.url)) {
        // One line per server (scheme and host), not one per request.
        static std::string lastRefused;
        size_t scheme = request.url.find("://");
        std::string server = scheme == std::string::npos
                                 ? std::string("(no base URL)")
                                 : request.url.substr(0, request.url.find('/', scheme + 3));
        if (server != lastRefused) {
            lastRefused = server;
            platform::systemLog("SDK: refusing the server %s: the setting %s must be an https URL (http only "
                                "on 127.0.0.1 or localhost)", server.c_str(), SdkApiPathTable::kBaseUrlSetting);
        }
        // Posted rather than called at once, so the completion never runs inside send, just as a
        // real transfer's completion arrives later.
        platform::MainQueue::post([completion = std::move(completion)] {
            platform::URLError error{kRequiresSecureConnection, "the SDK server must be reached over https"};
            if (completion)
                completion(platform::HTTPURLResponse(), nullptr, &error);
        });
        return;
    }
    Loader::get().dataTask(std::move(request), std::move(completion));
}

}  // namespace velmo::sdk
