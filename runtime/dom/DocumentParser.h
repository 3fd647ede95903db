#pragma once
// The document's HTML parser: it drives the HTML5 parser (runtime/html) one token at a time so
// that every script element of the page runs in document order while parsing waits, and parses
// the text scripts write ahead of the rest of the page.
//
// How a page goes through it:
// - start() pushes the page text on the input stack and runs the token loop.
// - A script end tag that closed the script element in hand pauses the loop. An inline script's
//   text children are evaluated through the host, then the loop goes on by itself (an
//   iterative loop: a page of thousands of inline scripts runs in constant stack). A script
//   with "src" is downloaded through the host; the loop waits until its callback resumes it
//   (a failed, timed-out or aborted download resumes it too, skipping the script).
// - write() collects text; pump() pushes it above the interrupted input, so it is parsed next.
//   When a written text runs out, tree construction does not see an end of file: the input
//   below goes on in the tokenizer's state, as where a browser's insertion point leaves it. A
//   written text that ends inside a tag loses that tag (the tokenizer's end-of-input rule),
//   where browsers would continue it with the page.
// - Every DOM query and tree edit pumps first (resume false: only the written text), so a
//   script that writes markup and then looks for it finds it. Queries inside scripts are the
//   only nesting: one nested run per query while written text is pending.
// - When the page input is used up, finish() closes the tree and tells the host, which sends
//   "onHtmlLoaded" to the scripts. Text written from then on is dropped with a WARNING.
//
// Ownership: the parse output owns the tree; detachedNodes owns the nodes outside it (made by
// createElement, taken out by removeChild, or a body that a frameset replaced); a node moves
// between the two as the edits below insert and remove it. Input texts are kept until teardown,
// because the nodes' source pieces point into them. Teardown clears every wrapper's node,
// releases the document's reference on it, and frees the nodes and texts.
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "runtime/core/ByteBuffer.h"
#include "runtime/html/HtmlArena.h"
#include "runtime/html/HtmlParser.h"

namespace velmo {

class DocumentParser;
class Node;

// A text the tokenizer reads: a page's bytes, or text that scripts wrote (kept whole: a NUL in
// it is a character like any other).
struct InputText {
    const char* data = nullptr;
    uint64_t size = 0;
    ByteBuffer storage;   // a page's bytes
    std::string written;  // a written text's bytes

    static std::unique_ptr<InputText> fromBytes(ByteBuffer bytes);
    static std::unique_ptr<InputText> fromText(std::string_view text);
    // Appends to a written text that the tokenizer does not read yet.
    void append(std::string_view text);
};

// One entry of the input stack: a text and, for an input that written text interrupted, the
// tokenizer's reading position in it.
struct SavedInput {
    std::unique_ptr<InputText> owner;
    HtmlInputIterator iterator{};
    const char* tokenStart = nullptr;
    HtmlSourcePosition tokenStartPosition{};
};

// One external script's download. The host owns it from loadScript on and calls exactly one of
// its operations when the download ends (none when the runtime stops first). A callback that
// outlives its parser, or that the parser no longer waits for, does nothing.
class ScriptLoadCallback {
public:
    void onLoaded(const std::string& url);
    // The host has reported the failure; the script is skipped and parsing goes on.
    void onError(const std::string& result);
    void onTimeout(const std::string& result);
    // The runtime itself never aborts a page script; when it happens, parsing goes on as after
    // an error instead of waiting for ever.
    void onAbort();

private:
    friend class DocumentParser;
    ScriptLoadCallback(std::shared_ptr<DocumentParser*> parser, uint64_t request)
        : parser(std::move(parser)), request(request) {}
    DocumentParser* waitingParser() const;

    std::shared_ptr<DocumentParser*> parser;  // null inside once the parser is gone
    uint64_t request;
};

// What the parser reaches of the runtime. The native context's document host stands behind it
// in the program; tests record the calls.
class DocumentParserHost {
public:
    virtual ~DocumentParserHost() = default;
    // Downloads a script element's "src" (the value as written: the network manager resolves it
    // against the page) and reports to the callback, which it owns from now on.
    virtual void loadScript(const std::string& url, std::unique_ptr<ScriptLoadCallback> callback) = 0;
    // Downloads the source of a script element a page script inserted, under the same trust
    // rule, and reports whether it arrived with its URL, or the failure's result text. A host
    // without downloads fails it at once.
    using InsertedScriptDone = std::function<void(bool ok, const std::string& urlOrResult)>;
    virtual void loadInsertedScript(const std::string& url, InsertedScriptDone done) { done(false, url); }
    // Evaluates the local copy of a downloaded script under its URL.
    virtual void runScript(const std::string& url) = 0;
    // Evaluates an inline script; `line` is the line of its text (from 1 in the page, from 0 in
    // written text).
    virtual void evaluateScript(std::string_view code, const std::string& url, int line) = 0;
    // The whole page is parsed.
    virtual void onDocumentLoaded() = 0;
};

class DocumentParser {
public:
    DocumentParser();
    // The teardown: wrappers lose their nodes, then the nodes, the tree and the texts go.
    ~DocumentParser();
    DocumentParser(const DocumentParser&) = delete;
    DocumentParser& operator=(const DocumentParser&) = delete;

    // Starts the page: its text (an empty one parses as an empty document) under `url`, the
    // source name of inline scripts. The host must outlive the parser. True when the first run
    // stopped at a script being downloaded.
    bool start(const std::string& url, std::unique_ptr<InputText> text, DocumentParserHost* host);
    // An inserted script's source through the host (DocumentParserHost::loadInsertedScript);
    // fails at once before the page started.
    void loadInsertedScript(const std::string& url, DocumentParserHost::InsertedScriptDone done);
    // Collects written text; parsed at the next pump. Dropped with a WARNING once the page is
    // finished (or before it started).
    void write(std::string_view text);
    // Parses pending written text ahead of the rest; with resume, goes on with the interrupted
    // inputs when it is used up. True when parsing stopped at a script being downloaded.
    bool pump(bool resume);
    // The built-in scripts are in: a script that was downloaded before runs now, then parsing
    // goes on.
    void onScriptEngineReady();

    // A page has been started (the tree exists).
    bool hasPage() const { return context.output != nullptr; }
    bool isFinished() const { return finished; }
    bool isWaitingForScript() const { return waitingRequest != 0; }
    bool hasError() const { return errorSeen; }
    HtmlParser* htmlParser() { return &context; }
    HtmlParseOutput* output() const { return context.output; }
    const std::string& pageUrl() const { return url; }

    // ---- Tree edits (the DOM's; callers pump first). Each refuses what would break the tree:
    // a parent that cannot have children (text, comment), a child that is the parent itself or
    // one of its ancestors, or a document node as child. False when refused.
    bool appendChild(HtmlNode* parent, HtmlNode* child);
    // A reference that is not a child of the parent appends.
    bool insertBefore(HtmlNode* parent, HtmlNode* child, HtmlNode* reference);
    // Takes the node out of whatever parent it has; the document keeps it.
    void removeChild(HtmlNode* child);
    // The attribute of that name (ASCII case ignored) gets a copy of value, or a new one is
    // appended. Nothing for a node that is not an element.
    void setAttribute(HtmlNode* element, const char* name, const char* value);
    // Removes the first attribute of that name (ASCII case ignored); nothing when none.
    void removeAttribute(HtmlNode* element, const char* name);
    // A new detached HTML element of the tag named (an unknown name gives tag 150, whose name is
    // not kept); null without a page.
    HtmlNode* createElement(const char* name);

    // The node has a wrapper now: teardown clears it and releases the document's reference.
    void addWrapped(HtmlNode* node) { wrappedNodes.insert(node); }
    const std::unordered_set<HtmlNode*>& detached() const { return detachedNodes; }

private:
    enum class RunEnd { Script, InputUsedUp, StoppedOnError };

    bool parse(bool resume);
    RunEnd runTokens(HtmlNode** script);
    // Inline: evaluates the text children and answers false. External: starts the download
    // and answers true (parsing waits).
    bool runScriptElement(HtmlNode* script);
    void pushPendingWrite();
    void saveTokenizer(SavedInput& input) const;
    void restoreTokenizer(const SavedInput& input);
    void finish();
    void resumeAfterScript(uint64_t request, const std::string* loadedUrl);
    static void takeDetachedSubtree(void* self, HtmlNode* subtree);
    // The parser's and the DOM's memory for this document: its arena (the options' user data
    // is the parser, for the detached-subtree hook).
    static void* allocateInArena(void* self, size_t size);
    static void deallocateInArena(void* self, void* block);

    friend class ScriptLoadCallback;

    DocumentParserHost* host = nullptr;
    HtmlArena arena;  // every node, attribute, text and record of the document; goes with it
    HtmlParserOptions options;
    HtmlParser context{};
    HtmlParserState* treeState = nullptr;
    HtmlToken token{};
    bool errorSeen = false;
    bool engineReady = false;
    bool finished = false;
    std::string pendingScriptUrl;
    std::string url;
    std::unique_ptr<InputText> pendingWrite;
    std::deque<std::unique_ptr<SavedInput>> inputs;
    std::vector<std::unique_ptr<InputText>> usedTexts;
    bool restorePending = false;
    uint64_t waitingRequest = 0;  // the download parsing waits for; 0 when none
    uint64_t lastRequest = 0;
    bool startingDownload = false;  // inside the host's loadScript
    std::shared_ptr<DocumentParser*> self;
    std::unordered_set<HtmlNode*> detachedNodes;
    std::unordered_set<HtmlNode*> wrappedNodes;
};

}  // namespace velmo
