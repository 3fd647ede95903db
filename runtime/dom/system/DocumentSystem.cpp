/*
 * Links the native context's document seam to a DomParser. The system holds the parser through an
 * adopted reference, and a Bridge forwards the parser's script downloads, script runs, evaluations
 * and end-of-load notice to the DocumentHost. load passes the charset the network layer cached for
 * the URL, or an empty string when the context has no network.
 */
#include "runtime/dom/system/DocumentSystem.h"

#include "runtime/context/DocumentHost.h"
#include "runtime/context/NativeContext.h"

namespace velmo {

DocumentSystem::DocumentSystem(NativeContext& context, DocumentHost& host)
    : context(context), bridge(host), document(ObjectRef<DomParser>::adopt(new DomParser(&bridge))) {}

DocumentSystem::~DocumentSystem() {
    // The parser is reset while this system and its bridge still exist.
    reset();
}

void DocumentSystem::load(const std::string& url, const std::string& path) {
    ContextNetwork* network = context.getNetwork();
    document->load(url, path, network ? network->cachedCharset(url) : std::string());
}

void DocumentSystem::onScriptEngineReady() {
    document->onScriptEngineReady();
}

void DocumentSystem::reset() {
    document->reset();
}

void DocumentSystem::Bridge::loadScript(const std::string& url, std::unique_ptr<ScriptLoadCallback> callback) {
    // The download's listener owns the callback: it goes with the request.
    std::shared_ptr<ScriptLoadCallback> owned(std::move(callback));
    host.loadScript(url, [owned](bool ok, const std::string& urlOrResult) {
        if (ok)
            owned->onLoaded(urlOrResult);
        else
            owned->onError(urlOrResult);
    });
}

void DocumentSystem::Bridge::loadInsertedScript(const std::string& url, InsertedScriptDone done) {
    host.loadInsertedScript(url, std::move(done));
}

void DocumentSystem::Bridge::runScript(const std::string& url) {
    host.runScript(url);
}

void DocumentSystem::Bridge::evaluateScript(std::string_view code, const std::string& url, int line) {
    host.evaluateScript(code, url, line);
}

void DocumentSystem::Bridge::onDocumentLoaded() {
    host.onDocumentLoaded();
}

void useDocument(NativeContextFactories& factories) {
    // The factory builds one DocumentSystem per native context from that context and its host.
    factories.document = [](NativeContext& context, DocumentHost& host) -> std::unique_ptr<ContextDocument> {
        return std::make_unique<DocumentSystem>(context, host);
    };
}

}  // namespace velmo
