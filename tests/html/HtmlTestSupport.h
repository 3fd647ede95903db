#pragma once
// Helpers shared by the HTML parser's tests: parsing with a counting allocator, the html5lib
// tree serialisation, and the conformance suite's location and expected-failure list.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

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

// The document (or, for a fragment, the root's children) as html5lib's tree tests print it:
// one "| "-prefixed line per node, two spaces of indent per level, attributes sorted.
std::string serializeHtml5libTree(const HtmlParseOutput* output, bool fragment);

// The element's name as the DOM would show it: the table name, else the start tag's name
// lower-cased (ASCII), since unknown names live only in the source text.
std::string elementName(const HtmlNode* node);

// The html5lib suite folder: $VELMO_HTML5LIB_DIR, else <repo>/../shared/testdata/html5lib-tests.
// Empty when it does not exist.
std::string html5libDirectory();

// Case id -> deviation name, from tests/html/html5lib-expected-failures.txt.
std::map<std::string, std::string> loadExpectedFailures();

std::string readFile(const std::string& path);

}  // namespace velmo::test
