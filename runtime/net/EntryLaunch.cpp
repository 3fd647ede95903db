/*
 * Runs a page game's launch. startLaunch builds a GET of the "Entry" option, using
 * "loadingTimeout", and hands a LaunchListener to the network manager. onHeader records the
 * status, and only a 200 reaching onComplete launches the game. Data, errors, timeouts and any
 * other status all end in reportLaunchFailure, which sets the owner context's state to
 * kStateLoadFailed with the result text.
 */
#include "runtime/net/EntryLaunch.h"

#include <rapidjson/document.h>

#include "platform/foundation/JsonDocument.h"
#include "runtime/context/NativeContext.h"
#include "runtime/context/Seams.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/net/Network.h"
#include "runtime/net/RequestText.h"

namespace velmo {

void LaunchListener::onComplete(const std::string& url, const std::string& path) {
    // A local copy is announced with 200 before it completes.
    if (status != 200) {
        onError(makeDownloadResultJson(url, path, status));
        return;
    }
    NativeContext* context = network.getOwner();
    // Nothing happens when the context is already gone.
    if (!context)
        return;
    if (ContextScriptEngine* engine = context->getScriptEngine())
        engine->callFunctionWithString("launch", url);
    if (context->isDebugMode())
        Logger::log(LOG_INFO, "game url: %s", url.c_str());
    // The locator and the storage already point at the game when the document loads the page.
    setupGameUrl(network.getLocator(), url.c_str());
    if (ContextDocument* document = context->getDocument())
        document->load(url, path);
}

void LaunchListener::onData(const std::string& url, ByteBuffer&, bool) {
    // No path is given for a body that arrives as data.
    onError(makeDownloadResultJson(url, std::string(), status));
}

void LaunchListener::onError(const std::string& result) {
    rapidjson::Document parsed;
    std::string url;
    int code = 0;
    // The parse serves only the log line. Text that is not a JSON object logs an empty URL and
    // code 0, and the report always passes the text unchanged.
    if (platform::parseJsonDocument(result, parsed) && parsed.IsObject()) {
        auto member = parsed.FindMember("url");
        if (member != parsed.MemberEnd() && member->value.IsString())
            url = member->value.GetString();
        member = parsed.FindMember("code");
        if (member != parsed.MemberEnd() && member->value.IsInt())
            code = member->value.GetInt();
    }
    Logger::log(LOG_ERROR, "Downloading %s FAILED. errorCode: %d", url.c_str(), code);
    reportLaunchFailure(network, result);
}

void LaunchListener::onTimeout(const std::string& result) {
    reportLaunchFailure(network, result);
}

void reportLaunchFailure(Network& network, const std::string& result) {
    if (NativeContext* context = network.getOwner())
        context->setState(kStateLoadFailed, result);
}

RequestId startLaunch(Network& network) {
    Options& options = Options::shared();
    if (!options.has("Entry")) {
        Logger::log(LOG_ERROR, "launch: no entry page (the option \"Entry\" is not set)");
        reportLaunchFailure(network, makeDownloadResultJson(std::string(), std::string(), 0));
        return -1;
    }
    auto info = std::make_unique<RequestInfo>();
    info->url = options.getString("Entry", std::string());
    info->method = kMethodGet;
    int timeout = options.getInt("loadingTimeout", 0);
    // A missing, zero or negative option gives 0. For example, -5 gives 0.
    info->timeout = timeout > 0 ? uint64_t(timeout) : 0;
    return network.requestCode(std::move(info), std::make_unique<LaunchListener>(network));
}

void setupGameUrl(ResourceLocator& locator, const char* url) {
    locator.setGameUrl(url);
    seams::storage().selectLocalStorage(url);
}

void Network::loadEntryPage() {
    // The request id is not kept.
    if (entryPage)
        startLaunch(*this);
}

}  // namespace velmo
