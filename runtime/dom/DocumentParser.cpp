#include "runtime/dom/DocumentParser.h"

#include <cstring>

#include "runtime/core/Logger.h"
#include "runtime/dom/Node.h"

namespace velmo {

// ---- Input texts

std::unique_ptr<InputText> InputText::fromBytes(ByteBuffer bytes) {
    auto text = std::make_unique<InputText>();
    text->storage = std::move(bytes);
    text->data = text->storage.isNull() ? "" : text->storage.c_str();
    text->size = text->storage.isNull() ? 0 : text->storage.size();
    return text;
}

std::unique_ptr<InputText> InputText::fromText(std::string_view text) {
    auto input = std::make_unique<InputText>();
    input->append(text);
    return input;
}

void InputText::append(std::string_view text) {
    written.append(text);
    data = written.data();
    size = written.size();
}

// ---- Script downloads

DocumentParser* ScriptLoadCallback::waitingParser() const {
    DocumentParser* owner = parser ? *parser : nullptr;
    return owner && owner->waitingRequest == request ? owner : nullptr;
}

void ScriptLoadCallback::onLoaded(const std::string& url) {
    if (DocumentParser* owner = waitingParser())
        owner->resumeAfterScript(request, &url);
}

void ScriptLoadCallback::onError(const std::string&) {
    if (DocumentParser* owner = waitingParser())
        owner->resumeAfterScript(request, nullptr);
}

void ScriptLoadCallback::onTimeout(const std::string&) {
    if (DocumentParser* owner = waitingParser())
        owner->resumeAfterScript(request, nullptr);
}

void ScriptLoadCallback::onAbort() {
    if (DocumentParser* owner = waitingParser())
        owner->resumeAfterScript(request, nullptr);
}

// ---- The parser

DocumentParser::DocumentParser() : options(kHtmlDefaultOptions), self(std::make_shared<DocumentParser*>(this)) {
    options.allocator = &DocumentParser::allocateInArena;
    options.deallocator = &DocumentParser::deallocateInArena;
    options.userData = this;
    options.detachedSubtree = &DocumentParser::takeDetachedSubtree;
    context.options = &options;
}

DocumentParser::~DocumentParser() {
    *self = nullptr;  // downloads still under way find no parser
    for (HtmlNode* node : wrappedNodes) {
        Node* wrapper = static_cast<Node*>(node->wrapper);
        node->wrapper = nullptr;
        if (wrapper) {
            wrapper->node = nullptr;
            wrapper->release();
        }
    }
    wrappedNodes.clear();
    if (!context.output)
        return;
    // A node the tree builder took back into a tree (the adoption agency moves elements a
    // script may have removed) belongs to that tree now, which may be another detached one:
    // the roots are all found before any is freed, so none is read after its tree went.
    std::vector<HtmlNode*> roots;
    for (HtmlNode* node : detachedNodes) {
        if (!node->parent)
            roots.push_back(node);
    }
    detachedNodes.clear();
    for (HtmlNode* root : roots)
        html_destroy_node(&context, root);
    html_destroy_output(&options, context.output);
    context.output = nullptr;
    if (context.parserState)
        html_parser_state_destroy(&context);
    if (context.tokenizerState)
        html_tokenizer_state_destroy(&context);
}

void* DocumentParser::allocateInArena(void* self, size_t size) {
    return static_cast<DocumentParser*>(self)->arena.allocate(size);
}

void DocumentParser::deallocateInArena(void* self, void* block) {
    static_cast<DocumentParser*>(self)->arena.deallocate(block);
}

void DocumentParser::takeDetachedSubtree(void* self, HtmlNode* subtree) {
    static_cast<DocumentParser*>(self)->detachedNodes.insert(subtree);
}

void DocumentParser::loadInsertedScript(const std::string& url, DocumentParserHost::InsertedScriptDone done) {
    if (host)
        host->loadInsertedScript(url, std::move(done));
    else
        done(false, url);
}

bool DocumentParser::start(const std::string& pageUrl, std::unique_ptr<InputText> text,
                           DocumentParserHost* pageHost) {
    if (context.output || !text)
        return false;  // one page per document
    auto entry = std::make_unique<SavedInput>();
    entry->owner = std::move(text);
    const InputText& page = *entry->owner;
    inputs.push_back(std::move(entry));
    host = pageHost;
    url = pageUrl;
    context.lastElement = nullptr;
    html_output_init(&context);
    html_tokenizer_state_init(&context, page.data, page.size);
    html_parser_state_init(&context);
    if (options.fragmentContext != HtmlTagNone)
        html_fragment_parser_init(&context, options.fragmentContext, options.fragmentNamespace);
    treeState = context.parserState;
    errorSeen = false;
    return parse(true);
}

void DocumentParser::write(std::string_view text) {
    VELMO_LOGI("write:> (%.*s)", int(text.size()), text.data());
    if (!context.tokenizerState) {
        // No tokenizer to hand it to: before the page, or after it was parsed completely (the
        // "onHtmlLoaded" handlers run then).
        VELMO_LOGW("document.write after the page was parsed is ignored: (%.*s)", int(text.size()),
                   text.data());
        return;
    }
    if (pendingWrite)
        pendingWrite->append(text);
    else
        pendingWrite = InputText::fromText(text);
}

bool DocumentParser::pump(bool resume) {
    if (!context.tokenizerState || waitingRequest)
        return waitingRequest != 0;
    if (!resume && !pendingWrite)
        return false;  // a query with nothing written runs no parser
    if (pendingWrite)
        pushPendingWrite();
    return parse(resume);
}

void DocumentParser::onScriptEngineReady() {
    engineReady = true;
    if (pendingScriptUrl.empty())
        return;
    std::string script = std::move(pendingScriptUrl);
    pendingScriptUrl.clear();
    waitingRequest = 0;  // queries inside the script may parse what it writes
    if (host)
        host->runScript(script);
    pump(true);
}

void DocumentParser::resumeAfterScript(uint64_t request, const std::string* loadedUrl) {
    if (loadedUrl && !engineReady) {
        // The page arrived before the built-in scripts: the script waits for them.
        pendingScriptUrl = *loadedUrl;
        return;
    }
    if (waitingRequest == request)
        waitingRequest = 0;  // queries inside the script may parse what it writes
    if (loadedUrl && host)
        host->runScript(*loadedUrl);
    // A host that answered inside loadScript (no network) leaves the resumption to the loop
    // that asked, so failing downloads do not nest.
    if (!startingDownload)
        pump(true);
}

void DocumentParser::pushPendingWrite() {
    if (!inputs.empty())
        saveTokenizer(*inputs.back());
    auto entry = std::make_unique<SavedInput>();
    entry->owner = std::move(pendingWrite);
    const InputText& text = *entry->owner;
    html_input_init(&context, text.data, text.size, &entry->iterator);
    // Positions in written text count from line 0, column 0, offset 0.
    entry->iterator.position = HtmlSourcePosition{};
    entry->tokenStart = text.data;
    entry->tokenStartPosition = entry->iterator.position;
    inputs.push_back(std::move(entry));
    restorePending = true;
}

void DocumentParser::saveTokenizer(SavedInput& input) const {
    const HtmlTokenizerState* t = context.tokenizerState;
    input.iterator = t->input;
    input.tokenStart = t->tokenStart;
    input.tokenStartPosition = t->tokenStartPosition;
}

void DocumentParser::restoreTokenizer(const SavedInput& input) {
    HtmlTokenizerState* t = context.tokenizerState;
    // The whole iterator comes back, so the character in hand needs no second decoding (which
    // would record its decoding error twice).
    t->input = input.iterator;
    t->tokenStart = input.tokenStart;
    t->tokenStartPosition = input.tokenStartPosition;
}

bool DocumentParser::parse(bool resume) {
    // One loop for the whole page: scripts and used-up written texts continue here instead of
    // in nested calls, so the stack stays flat however many of them the page has.
    while (context.tokenizerState && !waitingRequest) {
        if (restorePending) {
            restoreTokenizer(*inputs.back());
            restorePending = false;
        }
        HtmlNode* script = nullptr;
        RunEnd end = runTokens(&script);
        if (end == RunEnd::Script) {
            if (runScriptElement(script))
                return true;
            // What the script wrote comes first; a query inside it may have parsed it already.
            if (pendingWrite && !waitingRequest && context.tokenizerState)
                pushPendingWrite();
            continue;
        }
        if (end == RunEnd::StoppedOnError)
            return false;
        usedTexts.push_back(std::move(inputs.back()->owner));
        inputs.pop_back();
        if (inputs.empty()) {
            finish();
            return false;
        }
        restorePending = true;
        if (!resume)
            return false;
    }
    return waitingRequest != 0;
}

DocumentParser::RunEnd DocumentParser::runTokens(HtmlNode** script) {
    HtmlParser* parser = &context;
    for (;;) {
        bool reprocess = treeState->reprocessCurrentToken;
        if (!html_step_take_token(parser, &token))
            errorSeen = true;
        // The end of a written text is no end of the document: the input below goes on.
        if (!reprocess && token.type == HtmlTokenEof && inputs.size() > 1)
            return RunEnd::InputUsedUp;
        HtmlNode* before = html_get_current_node(parser);
        HtmlStepResult step = html_step_handle_token(parser, &token);
        errorSeen = errorSeen || step.hadError;
        if (html_tag_is(&token, false, HtmlTagScript)) {
            // Only the end tag that closed the script element in hand runs it (an HTML or SVG
            // script alike); any other script end tag is an ordinary token.
            HtmlNode* last = parser->lastElement;
            if (last && last == before && last->type == HtmlNodeElement &&
                last->v.element.tag == HtmlTagScript && html_get_current_node(parser) != before) {
                *script = last;
                return RunEnd::Script;
            }
        }
        if (step.finished)
            return RunEnd::InputUsedUp;
        if (options.stopOnFirstError && errorSeen)
            return RunEnd::StoppedOnError;
    }
}

bool DocumentParser::runScriptElement(HtmlNode* script) {
    if (HtmlAttribute* src = html_get_attribute(&script->v.element.attributes, "src")) {
        waitingRequest = ++lastRequest;
        // The host may answer at once (no network): the callback then finds this request.
        std::unique_ptr<ScriptLoadCallback> callback(new ScriptLoadCallback(self, waitingRequest));
        if (host) {
            startingDownload = true;
            host->loadScript(src->value, std::move(callback));
            startingDownload = false;
        } else {
            waitingRequest = 0;
        }
        return waitingRequest != 0;
    }
    // A script may change its own children while it runs: index and length are read afresh.
    for (uint32_t i = 0; host && i < script->v.element.children.length; ++i) {
        HtmlNode* child = static_cast<HtmlNode*>(script->v.element.children.data[i]);
        if (child->type != HtmlNodeText)
            continue;  // whitespace-only text runs nothing
        const char* code = child->v.text.text;
        host->evaluateScript(std::string_view(code, std::strlen(code)), url,
                             int(child->v.text.startPosition.line));
    }
    return false;
}

void DocumentParser::finish() {
    finished = true;
    html_finish_parsing(&context);
    HtmlDocument& document = context.output->document->v.document;
    for (char** field : {&document.name, &document.publicIdentifier, &document.systemIdentifier}) {
        if (!*field)
            *field = html_copy_stringz(&context, "");
    }
    html_parser_state_destroy(&context);
    html_tokenizer_state_destroy(&context);
    treeState = nullptr;
    pendingWrite.reset();
    if (host)
        host->onDocumentLoaded();
}

// ---- Tree edits

namespace {

bool canHaveChildren(const HtmlNode* node) {
    return node->type == HtmlNodeElement || node->type == HtmlNodeTemplate ||
           node->type == HtmlNodeDocument;
}

}  // namespace

bool DocumentParser::appendChild(HtmlNode* parent, HtmlNode* child) {
    return insertBefore(parent, child, nullptr);
}

bool DocumentParser::insertBefore(HtmlNode* parent, HtmlNode* child, HtmlNode* reference) {
    if (!context.output || !parent || !child || !canHaveChildren(parent) ||
        child->type == HtmlNodeDocument || html_node_is_inside(parent, child))
        return false;
    if (child->parent)
        html_remove_from_parent(&context, child);
    detachedNodes.erase(child);
    int index = reference ? html_vector_index_of(html_node_children(parent), reference) : -1;
    html_insert_node(&context, child, parent, index);
    return true;
}

void DocumentParser::removeChild(HtmlNode* child) {
    if (!context.output || !child || child->type == HtmlNodeDocument)
        return;
    if (child->parent)
        html_remove_from_parent(&context, child);
    detachedNodes.insert(child);
}

void DocumentParser::setAttribute(HtmlNode* element, const char* name, const char* value) {
    if (!context.output || !element || !html_node_is_element(element))
        return;
    HtmlVector* attributes = &element->v.element.attributes;
    if (HtmlAttribute* existing = html_get_attribute(attributes, name)) {
        html_parser_deallocate(&context, existing->value);
        existing->value = html_copy_stringz(&context, value);
        return;
    }
    auto* attribute = static_cast<HtmlAttribute*>(html_parser_allocate(&context, sizeof(HtmlAttribute)));
    std::memset(attribute, 0, sizeof(HtmlAttribute));
    attribute->attributeNamespace = HtmlAttributeNamespaceNone;
    attribute->name = html_copy_stringz(&context, name);
    attribute->value = html_copy_stringz(&context, value);
    html_vector_add(&context, attribute, attributes);
}

void DocumentParser::removeAttribute(HtmlNode* element, const char* name) {
    if (!context.output || !element || !html_node_is_element(element))
        return;
    HtmlVector* attributes = &element->v.element.attributes;
    HtmlAttribute* attribute = html_get_attribute(attributes, name);
    if (!attribute)
        return;
    html_vector_remove(&context, attribute, attributes);
    html_destroy_attribute(&context, attribute);
}

HtmlNode* DocumentParser::createElement(const char* name) {
    if (!context.output)
        return nullptr;
    HtmlNode* node = html_create_node(&context, HtmlNodeElement);
    HtmlElement& element = node->v.element;
    html_vector_init(&context, 1, &element.children);
    html_vector_init(&context, 0, &element.attributes);
    element.tag = html_tag_enum(name);
    element.tagNamespace = HtmlNamespaceHtml;
    detachedNodes.insert(node);
    return node;
}

}  // namespace velmo
