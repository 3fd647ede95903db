// The html5lib tree-construction suite: every *.dat case with scripting off (fragment cases with
// their context element, template cases included), serialised the suite's way and compared.
// Cases that fail must be exactly those in html5lib-expected-failures.txt, found by content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "HtmlTestSupport.h"

namespace velmo::test {
namespace {

// Each case read by readDatFile goes through runCase, which parses its data, with a context
// element for fragment cases, and returns the suite-style tree and the parser's error count. The
// test compares that tree with the expected text, only tallies equal error counts, and checks
// every result against the expected-failure list by a key made from data, context and expected
// tree. Cases with scripting on, and every case in the scripted folder, only add to the skipped
// count.
struct TreeResult {
    std::string tree;
    uint32_t errors;
};

// The context string may carry a namespace prefix: "svg path" parses in the SVG namespace with the
// tag of "path", "td" in the HTML namespace; an empty context leaves HtmlTagNone.
TreeResult runCase(const TreeCase& test) {
    HtmlTag context = HtmlTagNone;
    HtmlNamespace ns = HtmlNamespaceHtml;
    if (!test.fragmentContext.empty()) {
        std::string name = test.fragmentContext;
        if (name.rfind("svg ", 0) == 0) {
            ns = HtmlNamespaceSvg;
            name = name.substr(4);
        } else if (name.rfind("math ", 0) == 0) {
            ns = HtmlNamespaceMathml;
            name = name.substr(5);
        }
        context = html_tag_enum(name.c_str());
    }
    ParsedHtml parsed(test.data, context, ns);
    return {parsed.tree(), parsed.output()->errors.length};
}

TEST(Html5libTree, MatchesTheSuiteExceptListedDeviations) {
    std::string dir = html5libDirectory();
    ASSERT_FALSE(dir.empty()) << "html5lib suite not found: it belongs in tests/data/html5lib-tests";
    auto expectedFailures = loadExpectedFailures();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/tree-construction")) {
        if (entry.path().extension() == ".dat")
            files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());

    int passed = 0, failed = 0, skipped = 0, errorCountsMatching = 0;
    std::vector<std::string> unexpected;
    for (const std::string& file : files) {
        int filePassed = passed, fileFailed = failed;
        for (const TreeCase& test : readDatFile(dir + "/tree-construction/" + file, file)) {
            if (test.scriptOn) {  // needs a script engine
                ++skipped;
                continue;
            }
            TreeResult result = runCase(test);
            const std::string& actual = result.tree;
            bool pass = actual == test.expected;
            if (result.errors == test.expectedErrors)
                ++errorCountsMatching;
            pass ? ++passed : ++failed;
            // Keyed by content, as in the tokenizer suite, so the key does not depend on the
            // case's id or position.
            std::string key = html5libCaseKey("tree", test.data, test.fragmentContext, test.expected);
            bool listed = expectedFailures.count(key) > 0;
            if (!pass && !listed)
                unexpected.push_back("FAIL " + key + " (" + test.id + ")\n#data\n" + test.data + "\n#context " +
                                     test.fragmentContext + "\n#expected\n" + test.expected + "#actual\n" + actual);
            if (pass && listed)
                unexpected.push_back("PASS (listed as failing) " + key + " (" + test.id + ")");
        }
        std::printf("  %s: %d passed, %d failed\n", file.c_str(), passed - filePassed, failed - fileFailed);
    }
    // The scripted/ folder runs scripts while parsing; those cases need the document parser.
    std::error_code ec;
    // The error_code overload lets a missing scripted folder end the loop without throwing; its
    // cases are read only to count them as skipped.
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/tree-construction/scripted", ec)) {
        if (entry.path().extension() == ".dat")
            skipped += static_cast<int>(readDatFile(entry.path().string(), entry.path().filename().string()).size());
    }
    std::printf("html5lib tree construction: %d passed, %d failed, %d skipped (need scripts); error counts equal in %d\n",
                passed, failed, skipped, errorCountsMatching);
    // Unexpected results are reported only after the totals are printed, so one run lists all of
    // them.
    for (const std::string& line : unexpected)
        ADD_FAILURE() << line;
}

}  // namespace
}  // namespace velmo::test
