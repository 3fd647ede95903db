#pragma once
// The launch of a page game: the entry page (the option "Entry") is downloaded, and on a 200 the
// scripts hear "launch" with its URL, the resource lookup and the game's storage turn to the
// game, and the document parses the page. Any other outcome is reported to the shell as a load
// failure (state 1, "@onError"), after which the shell keeps its loading image. Main thread.

#include <cstdint>
#include <string>

#include "runtime/context/seams/RequestInfo.h"
#include "runtime/context/seams/UrlRequestListener.h"

namespace velmo {

class Network;
class ResourceLocator;

// Hears the entry page's one outcome; the network manager deletes it afterwards.
class LaunchListener final : public IUrlRequestListener {
public:
    // The manager that carries the request; it deletes the listener before it goes.
    explicit LaunchListener(Network& network) : network(network) {}
    void onComplete(const std::string& url, const std::string& path) override;
    // An error status of the page arrives here (the network manager hands error bodies over as
    // data): it is a failed launch, not a page.
    void onData(const std::string& url, ByteBuffer& body, bool binary) override;
    void onError(const std::string& result) override;
    void onTimeout(const std::string& result) override;
    void onHeader(const std::string& headersJson, int code) override { status = code; }

private:
    Network& network;
    int32_t status = 0;
};

// Starts the entry page's download through the manager: the request id, or -1 when it is
// answered locally (or failed at once). Without "Entry" the launch fails at once: logged, and
// reported with an empty URL and code 0.
RequestId startLaunch(Network& network);

// Points the resource lookup (relative URLs, the game's cache folder) and the game's storage at
// the game's URL.
void setupGameUrl(ResourceLocator& locator, const char* url);

// The failure report of a launch to the network's context: state 1 with the download result
// text, which the shell hears as "@onError".
void reportLaunchFailure(Network& network, const std::string& result);

}  // namespace velmo
