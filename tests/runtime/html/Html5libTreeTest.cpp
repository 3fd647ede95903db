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

struct TreeCase {
    std::string id;
    std::string data;
    std::string fragmentContext;  // empty for a whole document
    bool scriptOn = false;
    std::string expected;
    uint32_t expectedErrors = 0;
};

std::vector<TreeCase> readDatFile(const std::string& path, const std::string& fileName) {
    std::vector<TreeCase> cases;
    std::istringstream in(readFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    size_t i = 0;
    while (i < lines.size()) {
        if (lines[i] != "#data") {
            ++i;
            continue;
        }
        TreeCase test;
        test.id = fileName + ":" + std::to_string(cases.size() + 1);
        std::string section = "#data";
        std::vector<std::string> data, document;
        for (++i; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line == "#data" && section == "#document" && !document.empty() && document.back().empty())
                break;
            if (section != "#data" && !line.empty() && line[0] == '#' &&
                (line == "#errors" || line == "#new-errors" || line == "#document-fragment" || line == "#document" || line == "#script-on" ||
                 line == "#script-off")) {
                section = line;
                if (line == "#script-on")
                    test.scriptOn = true;
                continue;
            }
            if (section == "#data" && line == "#errors") {
                section = line;
                continue;
            }
            if (section == "#data")
                data.push_back(line);
            else if (section == "#errors")
                ++test.expectedErrors;
            else if (section == "#document-fragment")
                test.fragmentContext = line;
            else if (section == "#document")
                document.push_back(line);
        }
        while (!document.empty() && document.back().empty())
            document.pop_back();
        for (size_t k = 0; k < data.size(); ++k)
            test.data += (k ? "\n" : "") + data[k];
        for (const std::string& line : document)
            test.expected += line + "\n";
        cases.push_back(std::move(test));
    }
    return cases;
}

struct TreeResult {
    std::string tree;
    uint32_t errors;
};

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
    if (dir.empty())
        GTEST_SKIP() << "html5lib suite not found (set VELMO_HTML5LIB_DIR or place it at ../shared/testdata)";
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
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/tree-construction/scripted", ec)) {
        if (entry.path().extension() == ".dat")
            skipped += static_cast<int>(readDatFile(entry.path().string(), entry.path().filename().string()).size());
    }
    std::printf("html5lib tree construction: %d passed, %d failed, %d skipped (need scripts); error counts equal in %d\n",
                passed, failed, skipped, errorCountsMatching);
    for (const std::string& line : unexpected)
        ADD_FAILURE() << line;
}

}  // namespace
}  // namespace velmo::test
