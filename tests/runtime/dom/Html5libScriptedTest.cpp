// html5lib's scripted tree-construction cases through the document parser, with a small
// interpreter for the few script forms they use (document.write of joined string literals,
// getElementById(...).id = ..., getElementsByTagName(...)[n].setAttribute(...)).

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "ScriptedDocument.h"
#include "runtime/html/HtmlTestSupport.h"

namespace velmo::test {
namespace {

// Cases whose expected tree differs on purpose, with the reason.
const std::string kCloneAttributes =
    "a formatting element is cloned (and compared by the Noah's Ark rule) with the attributes it "
    "has now, which a script changed, not those of its start tag";
// Keyed by "file:case number" as readDatFile builds test.id; each value is the reason that case's
// tree is expected to differ.
const std::map<std::string, std::string> kDeviations = {
    {"adoption01.dat:1", kCloneAttributes},
    {"ark.dat:1", kCloneAttributes},
};

// A hand-written parser over a string_view with a cursor `at`; each helper skips leading space and
// advances `at` past what it reads. A failed eat leaves `at` unmoved, so statement can try the
// next prefix from the same place.
class MiniScript {
public:
    MiniScript(std::string_view code, DomParser& document) : code(code), document(document) {}

    // False when the text uses a form this interpreter does not know.
    bool run() {
        // The comma first skips space, then stops at the end of the text; the semicolon after a
        // statement is optional.
        while (skipSpace(), at < code.size()) {
            if (!statement())
                return false;
            skipSpace();
            if (at < code.size() && code[at] == ';')
                ++at;
        }
        return true;
    }

private:
    void skipSpace() {
        while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at])))
            ++at;
    }
    bool eat(std::string_view text) {
        skipSpace();
        // substr clamps at the end of the text, so a tail shorter than `text` simply fails the
        // comparison.
        if (code.substr(at, text.size()) != text)
            return false;
        at += text.size();
        return true;
    }
    // Appends to `out` rather than replacing it, with no escape handling; false when the closing
    // quote is missing, and otherwise the quote is consumed.
    bool literal(std::string& out) {
        skipSpace();
        if (at >= code.size() || (code[at] != '"' && code[at] != '\''))
            return false;
        char quote = code[at++];
        for (; at < code.size() && code[at] != quote; ++at)
            out.push_back(code[at]);
        return at++ < code.size();
    }
    // Concatenates literals joined by "+": "a" + 'b' gives "ab".
    bool joined(std::string& out) {
        if (!literal(out))
            return false;
        while (eat("+")) {
            if (!literal(out))
                return false;
        }
        return true;
    }
    // Accumulates into `out`, which must start at zero: "12" gives 1, then 12. False when no digit
    // is present.
    bool number(size_t& out) {
        skipSpace();
        size_t start = at;
        while (at < code.size() && std::isdigit(static_cast<unsigned char>(code[at])))
            out = out * 10 + size_t(code[at++] - '0');
        return at > start;
    }
    bool statement() {
        std::string a, b, c;
        size_t index = 0;
        if (eat("document.write(")) {
            if (!joined(a) || !eat(")"))
                return false;
            document.write(a);
            return true;
        }
        if (eat("document.getElementById(")) {
            if (!literal(a) || !eat(").id") || !eat("=") || !literal(b))
                return false;
            // A missing element is skipped, yet the statement still counts as understood.
            if (Node* node = document.getElementById(a))
                node->setAttribute("id", b);
            return true;
        }
        if (eat("document.getElementsByTagName(")) {
            if (!literal(a) || !eat(")[") || !number(index) || !eat("].setAttribute(") || !literal(b) ||
                !eat(",") || !literal(c) || !eat(")"))
                return false;
            std::vector<Node*> nodes = document.getElementsByTagName(a);
            // An index past the matches is ignored.
            if (index < nodes.size())
                nodes[index]->setAttribute(b, c);
            return true;
        }
        return false;
    }

    std::string_view code;
    DomParser& document;
    size_t at = 0;
};

class MiniScriptHost : public ScriptedHost {
public:
    // The URL and line are not used; any form MiniScript cannot read marks the host unsupported,
    // and the test then fails.
    void evaluateScript(std::string_view code, const std::string&, int) override {
        if (!MiniScript(code, *document).run())
            unsupported = true;
    }
    bool unsupported = false;
};

TEST(Html5libScripted, TreesMatchExceptListedDeviations) {
    std::string dir = html5libDirectory();
    ASSERT_FALSE(dir.empty()) << "html5lib suite not found: it belongs in tests/data/html5lib-tests";
    int passed = 0;
    // Every file in the scripted directory is read, and each case gets a fresh host and document.
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/tree-construction/scripted")) {
        std::string file = entry.path().filename().string();
        for (const TreeCase& test : readDatFile(entry.path().string(), file)) {
            MiniScriptHost host;
            ObjectRef<DomParser> document = ObjectRef<DomParser>::adopt(new DomParser(&host));
            // The host needs the document before loadText, because scripts are evaluated while the
            // page parses.
            host.document = document.get();
            ByteBuffer text;
            text.copy(test.data.data(), test.data.size());
            document->loadText("http://game.test/", std::move(text));
            std::string tree = treeOf(document->parser());
            // The tree is serialised before reset, which tears the document down.
            document->reset();
            auto deviation = kDeviations.find(test.id);
            if (deviation != kDeviations.end()) {
                // A listed case must still differ; once it matches, the test fails and gives the
                // reason, so the list stays accurate.
                EXPECT_NE(tree, test.expected) << test.id << " now matches: " << deviation->second;
                continue;
            }
            EXPECT_FALSE(host.unsupported) << test.id;
            EXPECT_EQ(tree, test.expected) << test.id << "\n" << test.data;
            ++passed;
        }
    }
    // Fails if the directory held no cases that were compared.
    EXPECT_GT(passed, 0);
}

}  // namespace
}  // namespace velmo::test
