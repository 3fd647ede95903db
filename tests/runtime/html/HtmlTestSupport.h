#pragma once
// Helpers shared by the HTML parser's tests: parsing with a counting allocator, the html5lib
// tree serialisation, and the conformance suite's location and expected-failure list.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/html/HtmlParser.h"

namespace velmo::test {

// Counts every block and byte the parser takes through its hooks, and the peak of live bytes.
struct CountingAllocator {
    size_t liveBytes = 0;
    size_t peakBytes = 0;
    size_t allocations = 0;
    size_t frees = 0;

    HtmlParserOptions options(HtmlTag fragmentContext = HtmlTagNone,
                              HtmlNamespace fragmentNamespace = HtmlNamespaceHtml);
};

// A parsed text with its own counting allocator; frees the output and checks nothing leaked.
class ParsedHtml {
public:
    explicit ParsedHtml(std::string_view text, HtmlTag fragmentContext = HtmlTagNone,
                        HtmlNamespace fragmentNamespace = HtmlNamespaceHtml, int32_t maxErrors = -1);
    ~ParsedHtml();
    ParsedHtml(const ParsedHtml&) = delete;
    ParsedHtml& operator=(const ParsedHtml&) = delete;

    HtmlParseOutput* output() const { return parsed; }
    const HtmlDocument& document() const { return parsed->document->v.document; }
    // The html5lib serialisation of the result.
    std::string tree() const;
    // The nth element of the tag in document order (any namespace), or null.
    HtmlNode* find(HtmlTag tag, int nth = 0) const;
    // Errors of one type, in the order recorded.
    std::vector<const HtmlParseError*> errorsOfType(HtmlErrorType type) const;
    const CountingAllocator& memory() const { return counter; }

private:
    std::string source;
    CountingAllocator counter;
    HtmlParserOptions options;
    HtmlParseOutput* parsed;
    bool fragment;
};

// A parser context set up by hand, as the document parser does: output, tokenizer and, when
// asked, the tree builder, over a text it keeps. Frees what is left and checks for leaks.
class ManualParser {
public:
    explicit ManualParser(std::string text, bool withTreeBuilder = false);
    ~ManualParser();
    ManualParser(const ManualParser&) = delete;
    ManualParser& operator=(const ManualParser&) = delete;

    HtmlParser* get() { return &parser; }
    HtmlTokenizerState* tokenizer() { return parser.tokenizerState; }
    // Steps the tree builder to the end of file (html_parse_step), then html_finish_parsing.
    void parseToEnd();
    // Frees the tokenizer and tree-builder states; the output stays for the caller, who frees
    // it with options().
    HtmlParseOutput* releaseOutput();
    const HtmlParserOptions* options() const { return &parserOptions; }
    std::vector<HtmlParseError> errors() const;  // copies; their pointers are not followed

private:
    std::string source;
    CountingAllocator counter;
    HtmlParserOptions parserOptions;
    HtmlParser parser{};
    bool released = false;
};

// The child at index of a document, element or template.
HtmlNode* childAt(const HtmlNode* node, uint32_t index);
uint32_t childCount(const HtmlNode* node);

// The document (or, for a fragment, the root's children) as html5lib's tree tests print it:
// one "| "-prefixed line per node, two spaces of indent per level, attributes sorted.
std::string serializeHtml5libTree(const HtmlParseOutput* output, bool fragment);

// The element's name as the DOM would show it: the table name, else the start tag's name
// lower-cased (ASCII), since unknown names live only in the source text.
std::string elementName(const HtmlNode* node);

// The html5lib suite folder, kept in the repository with its licence:
// $VELMO_TEST_DATA/html5lib-tests. Empty when it does not exist, which fails the conformance cases.
std::string html5libDirectory();

// Case key -> deviation name, from tests/runtime/html/html5lib-expected-failures.txt.
std::map<std::string, std::string> loadExpectedFailures();

// The key of an html5lib case in that list: "<kind>:" and a hash of what the case is (its input,
// its initial state or fragment context, its expected output), not where it stands, so a
// renumbered or newer edition of the suite keeps the list's meaning.
std::string html5libCaseKey(std::string_view kind, std::string_view input, std::string_view start,
                            std::string_view expected);

std::string readFile(const std::string& path);

// One case of an html5lib tree-construction file.
struct TreeCase {
    std::string id;  // file name and case number
    std::string data;
    std::string fragmentContext;  // empty for a whole document
    bool scriptOn = false;
    std::string expected;
    uint32_t expectedErrors = 0;
};

// The cases of a .dat file, in order.
std::vector<TreeCase> readDatFile(const std::string& path, const std::string& fileName);

}  // namespace velmo::test
