#pragma once
// What the native context and the script engine need of the script-visible document and its
// HTML parser (runtime modes with the browser environment). The document reaches the runtime
// through the DocumentHost the context makes with it. Main thread only.

#include <string>

namespace velmo {

class CoreObject;

class ContextDocument {
public:
    virtual ~ContextDocument() = default;
    // Parses the downloaded entry page at `path` (its URL is the source name of inline scripts
    // and the base of its script downloads).
    virtual void load(const std::string& url, const std::string& path) {}
    // The built-in scripts are in: run a page script that arrived meanwhile and resume parsing.
    virtual void onScriptEngineReady() {}
    // Drops the parser and the host.
    virtual void reset() {}
    // The document's native, set on velmo_native as "DomParser"; null when it has none.
    virtual CoreObject* scriptObject() { return nullptr; }
};

}  // namespace velmo
