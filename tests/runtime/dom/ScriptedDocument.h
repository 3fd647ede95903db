#pragma once
// A document without a script engine, for the document parser's tests, its fuzzer and its
// benchmark: the host reads each script's text as commands, one per line, so scripts can write,
// query and edit while the page parses.
//
//   write TEXT           document.write of the rest of the line ("\n" a line feed, "\/" a "/")
//   find ID              logs "find ID: TAG" (the tag number) or "find ID: none"
//   tags NAME            logs "tags NAME: COUNT" (getElementsByTagName)
//   create TAG ID        createElement, its "id" set; remembered under ID
//   append PARENT CHILD  PARENT.appendChild(CHILD); ids are looked up in the document, then
//                        among created elements
//   remove ID            the node's parent's removeChild
//   set ID NAME VALUE    setAttribute
//
// Every other line is ignored. Downloads wait until the test completes them.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dom/DomParser.h"

namespace velmo::test {

class ScriptedHost : public DocumentParserHost {
public:
    void loadScript(const std::string& url, std::unique_ptr<ScriptLoadCallback> callback) override;
    void runScript(const std::string& url) override;
    void evaluateScript(std::string_view code, const std::string& url, int line) override;
    void onDocumentLoaded() override;

    // Runs the commands of one script text.
    void runCommands(std::string_view code);

    DomParser* document = nullptr;
    std::vector<std::string> log;
    // Downloads in the order asked, each with its URL; a finished one is null.
    std::vector<std::pair<std::string, std::unique_ptr<ScriptLoadCallback>>> downloads;
    // The text of each downloadable script by URL (runScript runs it as commands).
    std::map<std::string, std::string> scripts;
    std::map<std::string, Node*> created;
    // Script text evaluated at once when true; the 10,000-script page only counts.
    bool quiet = false;
    size_t evaluations = 0;

private:
    Node* lookup(const std::string& id);
};

// A document over the host, torn down (and checked) at the end of the test.
class ScriptedDocument {
public:
    ScriptedDocument();
    ~ScriptedDocument();

    // Loads the page text under "http://game.test/index.html".
    void load(std::string_view page);
    // The tree as html5lib's tests print it (ScriptedDocumentTree.cpp).
    std::string tree() const;

    ScriptedHost host;
    ObjectRef<DomParser> document;
};

// html5lib's serialisation of a document parser's tree.
std::string treeOf(DocumentParser* parser);

}  // namespace velmo::test
