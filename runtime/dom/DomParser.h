#pragma once
// The document: one per native context, seen by scripts as velmo_native.DomParser (the built-in
// browser script builds window.document on it). It owns the page's DocumentParser and answers
// the scripts' document queries over the parser's tree.
//
// Queries search the descendants of the html element (never the html element itself) in
// document order, descend into elements only (not into template contents), first parse text
// that scripts wrote and that is still pending, and answer the nodes' wrappers. Before a page
// has been loaded, and after the teardown, they answer empty.
//
// Kept on purpose, as the game scripts this runtime serves expect (see docs/LIMITS.md):
// getElementsByClassName compares the whole class value; querySelectorAll takes ".class" only
// (anything else logs an ERROR and answers empty); querySelector is getElementById with its
// argument taken as written ("#a" looks for the id "#a"); createElement of a name the parser
// does not know makes an element of the unknown tag, whose name is not kept.
//
// Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/ByteBuffer.h"
#include "runtime/dom/DocumentParser.h"
#include "runtime/dom/Node.h"
#include "runtime/script/ScriptClass.h"

namespace velmo {

class DomParser : public ScriptClass<DomParser> {
    VELMO_NATIVE_CLASS(DomParser, CoreObject)

    // The host (not owned) must outlive the page: reset() before it goes.
    explicit DomParser(DocumentParserHost* host);
    ~DomParser() override;

    // The script class "DomParser"; registerDomParserClass installs it.
    static JSClassRef scriptClass();

    // Parses the downloaded page at `path`, decoded from `charset` ("" for UTF-8; a byte-order
    // mark is dropped). An unreadable or empty file parses as an empty document, which still
    // loads. Only the first page of a document is taken.
    void load(const std::string& url, const std::string& path, const std::string& charset);
    // The same over text in hand (tests and the benchmarks).
    void loadText(const std::string& url, ByteBuffer text);
    // document.write: logged at INFO, then parsed at the next step of the parser, ahead of the
    // rest of the page. Dropped with a WARNING after the page finished.
    void write(std::string_view text);
    void onScriptEngineReady();
    // The teardown (the context's stop): wrappers lose their nodes, the tree and the parser go,
    // the host is forgotten. Queries answer empty afterwards.
    void reset();

    std::vector<Node*> getElementsByTagName(const std::string& name);
    std::vector<Node*> getElementsByName(const std::string& value);
    std::vector<Node*> getElementsByClassName(const std::string& value);
    std::vector<Node*> querySelectorAll(const std::string& selector);
    Node* querySelector(const std::string& selector);
    Node* getElementById(const std::string& value);
    // A new detached element's wrapper (not in the document until appended); null without a
    // page.
    Node* createElement(const std::string& name);
    // Whether the node is in the tree (pending written text parsed first).
    bool isInDocument(HtmlNode* node);
    // The source of a script element a page script inserted, downloaded as the page's own are
    // (only from a trusted URL, on every redirect too): `callbacks` hears "onSuccess" with the
    // URL whose local copy to run, or "onError" with the failure's result text. Nothing without
    // callbacks.
    void loadScript(const std::string& url, CoreObject* callbacks);

    // Null after reset.
    DocumentParser* parser() const { return documentParser.get(); }

private:
    // Pumps, then the root element to search from; null without a page or root.
    HtmlNode* searchRoot(bool pumpFirst);

    std::unique_ptr<DocumentParser> documentParser;
    DocumentParserHost* host;
};

}  // namespace velmo
