#pragma once
// The document behind the native context's document seam: the DomParser (runtime/dom), joined
// to the runtime through the context's DocumentHost (script downloads, the script engine, the
// end of the page load) and the network manager (the charset of the page's cached copy).
// Main thread only.

#include "runtime/context/NativeContextFactories.h"
#include "runtime/dom/DomParser.h"

namespace velmo {

class DocumentHost;
class NativeContext;

class DocumentSystem final : public ContextDocument {
public:
    DocumentSystem(NativeContext& context, DocumentHost& host);
    ~DocumentSystem() override;

    // The page text is decoded with the charset the HTTP cache recorded for the URL.
    void load(const std::string& url, const std::string& path) override;
    void onScriptEngineReady() override;
    void reset() override;
    CoreObject* scriptObject() override { return document.get(); }

    DomParser* domParser() const { return document.get(); }

private:
    class Bridge final : public DocumentParserHost {
    public:
        explicit Bridge(DocumentHost& host) : host(host) {}
        void loadScript(const std::string& url, std::unique_ptr<ScriptLoadCallback> callback) override;
        void loadInsertedScript(const std::string& url, InsertedScriptDone done) override;
        void runScript(const std::string& url) override;
        void evaluateScript(std::string_view code, const std::string& url, int line) override;
        void onDocumentLoaded() override;

    private:
        DocumentHost& host;
    };

    NativeContext& context;
    Bridge bridge;
    ObjectRef<DomParser> document;
};

// The document joins the native context (its factory). The one start-up place calls it.
void useDocument(NativeContextFactories& factories);

}  // namespace velmo
