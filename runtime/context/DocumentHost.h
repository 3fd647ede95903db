#pragma once
// What the document and its HTML parser reach of the runtime: the script downloads, the script
// engine and the state change that ends the page load. The document does not know the engine,
// the network or the shell; the native context makes one host with each document and the
// document calls it while it parses. Announcing the loaded page is what moves a page game to the
// starting state and tells the shell. Main thread only.

#include <functional>
#include <string>
#include <string_view>

namespace velmo {

class NativeContext;

class DocumentHost {
public:
    using ScriptLoadCallback = std::function<void(bool ok, const std::string& url)>;

    explicit DocumentHost(NativeContext* context) : context(context) {}
    virtual ~DocumentHost() = default;
    DocumentHost(const DocumentHost&) = delete;
    DocumentHost& operator=(const DocumentHost&) = delete;

    // Downloads a <script src> through the network manager and reports to `callback`. Without a
    // network manager the download fails at once (logged), so the parser does not wait forever.
    virtual void loadScript(const std::string& url, ScriptLoadCallback callback);
    // The same for a script a page script inserted (ContextNetwork::loadInsertedScript).
    virtual void loadInsertedScript(const std::string& url, ScriptLoadCallback callback);
    // Runs the local file of a downloaded or packaged script (the engine logs a missing or empty
    // file and evaluates nothing).
    virtual void runScript(const std::string& url);
    // Evaluates an inline script; errors are the engine's to report.
    virtual void evaluateScript(std::string_view code, const std::string& url, int line);
    // The page is parsed: "onHtmlLoaded" to the scripts, then the starting state and its
    // "@onState" to the shell.
    virtual void onDocumentLoaded();
    // Logs the formatted text at ERROR.
    virtual void logError(const char* format, const char* argument);

    NativeContext* getContext() const { return context; }

private:
    NativeContext* context;
};

}  // namespace velmo
