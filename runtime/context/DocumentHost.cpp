/*
 * Forwards the document's script downloads, script runs and page-loaded signal to the context's
 * network manager and script engine. Downloads go through networkFor, which reports failure to the
 * callback at once so the parser never waits on one that cannot start. Runs and evaluations are
 * skipped silently when there is no engine.
 */
#include "runtime/context/DocumentHost.h"

#include "runtime/context/NativeContext.h"
#include "runtime/core/Logger.h"

namespace velmo {

namespace {

// The context's network manager; without one the download fails at once (logged), so nobody
// waits for it.
ContextNetwork* networkFor(NativeContext* context, const std::string& url,
                           const DocumentHost::ScriptLoadCallback& callback) {
    // A null context counts as a missing network.
    ContextNetwork* network = context ? context->getNetwork() : nullptr;
    if (!network) {
        VELMO_LOGE("DocumentHost: no network to load %s", url.c_str());
        if (callback)
            callback(false, url);
    }
    return network;
}

}  // namespace

void DocumentHost::loadScript(const std::string& url, ScriptLoadCallback callback) {
    // The callback is moved only after networkFor returns a network; on failure networkFor has
    // already called it by reference.
    if (ContextNetwork* network = networkFor(context, url, callback))
        network->loadScript(url, std::move(callback));
}

void DocumentHost::loadInsertedScript(const std::string& url, ScriptLoadCallback callback) {
    if (ContextNetwork* network = networkFor(context, url, callback))
        network->loadInsertedScript(url, std::move(callback));
}

void DocumentHost::runScript(const std::string& url) {
    if (ContextScriptEngine* engine = context ? context->getScriptEngine() : nullptr)
        engine->runScriptFile(url);
}

void DocumentHost::evaluateScript(std::string_view code, const std::string& url, int line) {
    if (ContextScriptEngine* engine = context ? context->getScriptEngine() : nullptr)
        engine->evaluate(code, url, line);
}

void DocumentHost::onDocumentLoaded() {
    if (!context)
        return;
    if (ContextScriptEngine* engine = context->getScriptEngine())
        engine->callFunction("onHtmlLoaded", {});
    // The state changes even without an engine, so the page still moves on to starting.
    context->setState(kStateStarting);
}

void DocumentHost::logError(const char* format, const char* argument) {
    // The format comes from the document's own code, never from page content.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    Logger::log(LOG_ERROR, format, argument);
#pragma GCC diagnostic pop
}

}  // namespace velmo
