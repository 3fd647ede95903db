/*
 * Implements the command-reading host and the document that owns it. The parser reaches the host
 * through loadScript, runScript, evaluateScript and onDocumentLoaded, and each appends a line to
 * `log`. Inline script text, and downloaded scripts whose text is found in `scripts` by URL, pass
 * through runCommands, which reads one command per line and applies it to the document. Elements
 * made by "create" are remembered in `created`, so later "append", "remove" and "set" can reach
 * them before they are in the tree.
 */
#include "ScriptedDocument.h"

#include <sstream>

namespace velmo::test {

namespace {

// Only "\n" and "\/" are translated; any other backslash, including a trailing one, is kept:
// "a\/b" gives "a/b".
std::string unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '/')) {
            out.push_back(text[i + 1] == 'n' ? '\n' : '/');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Splits on whitespace, so runs of spaces never produce empty words.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

}  // namespace

void ScriptedHost::loadScript(const std::string& url, std::unique_ptr<ScriptLoadCallback> callback) {
    log.push_back("load " + url);
    // The callback is stored and not called; the download stays pending until the test completes
    // it.
    downloads.emplace_back(url, std::move(callback));
}

void ScriptedHost::runScript(const std::string& url) {
    log.push_back("run " + url);
    auto script = scripts.find(url);
    // A URL with no text in `scripts` runs nothing, but its "run" line is still logged.
    if (script != scripts.end())
        runCommands(script->second);
}

void ScriptedHost::evaluateScript(std::string_view code, const std::string& url, int line) {
    ++evaluations;
    if (!quiet) {
        // Only the script's first line is logged; when there is no newline, find answers npos and
        // the whole text is used.
        std::string_view first = code.substr(0, code.find('\n'));
        log.push_back("eval " + std::to_string(line) + ": " + std::string(first));
    }
    runCommands(code);
}

void ScriptedHost::onDocumentLoaded() {
    log.push_back("loaded");
}

Node* ScriptedHost::lookup(const std::string& id) {
    // The document is searched first, so an element in the tree wins over a created element with
    // the same id.
    if (Node* node = document->getElementById(id))
        return node;
    auto made = created.find(id);
    return made != created.end() ? made->second : nullptr;
}

void ScriptedHost::runCommands(std::string_view code) {
    // Stops once the document pointer is null.
    while (!code.empty() && document) {
        size_t end = code.find('\n');
        std::string_view line = code.substr(0, end);
        // A last line without a newline takes the rest of the text and ends the loop.
        code = end == std::string_view::npos ? std::string_view() : code.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // "write" is checked before the line is split into words so its text keeps its spacing.
        if (line.rfind("write ", 0) == 0) {
            document->write(unescape(line.substr(6)));
            continue;
        }
        std::vector<std::string> w = words(line);
        if (w.size() == 2 && w[0] == "find") {
            Node* node = document->getElementById(w[1]);
            log.push_back("find " + w[1] + ": " +
                          (node && node->node ? std::to_string(node->node->v.element.tag) : "none"));
        } else if (w.size() == 2 && w[0] == "tags") {
            log.push_back("tags " + w[1] + ": " + std::to_string(document->getElementsByTagName(w[1]).size()));
        } else if (w.size() == 3 && w[0] == "create") {
            // createElement can answer null, for example with no page loaded; nothing is then
            // remembered.
            if (Node* node = document->createElement(w[1])) {
                node->setAttribute("id", w[2]);
                created[w[2]] = node;
            }
        } else if (w.size() == 3 && w[0] == "append") {
            Node* parent = lookup(w[1]);
            Node* child = lookup(w[2]);
            // Unknown ids, and lines with the wrong number of words, are ignored silently.
            if (parent && child)
                parent->appendChild(child);
        } else if (w.size() == 2 && w[0] == "remove") {
            if (Node* node = lookup(w[1])) {
                if (Node* parent = node->parentNode())
                    parent->removeChild(node);
            }
        } else if (w.size() == 4 && w[0] == "set") {
            if (Node* node = lookup(w[1]))
                node->setAttribute(w[2], w[3]);
        }
    }
}

// `host` is declared before `document`, so it already exists when the DomParser receives its
// address.
ScriptedDocument::ScriptedDocument() : document(ObjectRef<DomParser>::adopt(new DomParser(&host))) {
    host.document = document.get();
}

ScriptedDocument::~ScriptedDocument() {
    // The tree is torn down while the host it points at still exists.
    document->reset();
}

void ScriptedDocument::load(std::string_view page) {
    ByteBuffer text;
    text.copy(page.data(), page.size());
    document->loadText("http://game.test/index.html", std::move(text));
}

}  // namespace velmo::test
