// Bad input at scale: tens of thousands of unclosed elements, stray end tags, attributes or
// nesting levels parse with memory and allocations that grow linearly with the input. Time is
// bounded by this program's CTest time-out, not measured here (figures are in bench/runtime/html).

#include <gtest/gtest.h>

#include "HtmlTestSupport.h"

namespace velmo::test {
namespace {

std::string repeat(const std::string& piece, int count) {
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

constexpr size_t kMegabyte = 1000 * 1000;

TEST(HtmlLimits, FiftyThousandUnclosedDivs) {
    constexpr int kCount = 50000;
    ParsedHtml parsed(repeat("<div>", kCount));
    EXPECT_LT(parsed.memory().peakBytes, 100 * kMegabyte);
    EXPECT_LT(parsed.memory().allocations, 10u * kCount);
    // Missing DOCTYPE, and one error (not one per element) for what is open at the end.
    EXPECT_EQ(parsed.errorsOfType(HtmlErrorParser).size(), 2u);
    int depth = 0;
    for (HtmlNode* node = childAt(parsed.find(HtmlTagBody), 0); node; node = childAt(node, 0)) {
        EXPECT_TRUE(html_node_is(node, HtmlTagDiv));
        EXPECT_NE(node->parseFlags & HtmlFlagImplicitEndTag, 0u);
        ++depth;
    }
    EXPECT_EQ(depth, kCount);
}

TEST(HtmlLimits, StrayEndTagsUnderDeepNestingKeepErrorsSmall) {
    constexpr int kCount = 20000;
    ParsedHtml parsed(repeat("<div>", kCount) + repeat("</x></span>", kCount));
    // Every stray end tag is an error; each keeps only the top of the stack.
    auto errors = parsed.errorsOfType(HtmlErrorParser);
    EXPECT_EQ(errors.size(), 2u * kCount + 2u);
    EXPECT_EQ(errors.back()->v.parser.tagStack.length, kHtmlErrorTagStackLimit);
    EXPECT_LT(parsed.memory().peakBytes, 100 * kMegabyte);
}

// End tags of names nothing open carries, under elements whose tag alone does not tell them
// apart: each end tag's search for its element must not walk the whole stack (a walk per end tag
// made these pages quadratic: the time-out catches it).
TEST(HtmlLimits, StrayEndTagsUnderUnknownAndForeignElements) {
    constexpr int kCount = 80000;
    struct Case {
        const char* prefix;
        const char* open;
        HtmlNamespace ns;  // of the innermost element
    };
    const Case cases[] = {
        {"", "<x>", HtmlNamespaceHtml},
        {"<svg>", "<g>", HtmlNamespaceSvg},
        {"<table>", "<x>", HtmlNamespaceHtml},  // foster-parented out of the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + c.open);
        ParsedHtml parsed(c.prefix + repeat(c.open, kCount) + repeat("</y>", kCount) + c.open + "</" +
                          std::string(c.open + 1));
        // Every stray end tag is an error and changes nothing: the last element opened is the
        // current node and its own end tag closes it.
        EXPECT_GE(parsed.errorsOfType(HtmlErrorParser).size(), static_cast<size_t>(kCount));
        EXPECT_LT(parsed.memory().peakBytes, 300 * kMegabyte);
        HtmlNode* node = parsed.find(HtmlTagBody);
        int depth = 0;
        for (HtmlNode* child = childAt(node, 0); child && child->type == HtmlNodeElement; child = childAt(child, 0)) {
            node = child;
            ++depth;
        }
        EXPECT_GE(depth, kCount);
        EXPECT_EQ(node->v.element.tagNamespace, c.ns);
        EXPECT_EQ(node->v.element.children.length, 0u);
    }
}

TEST(HtmlLimits, DeepTreesAreFreedWithoutRecursion) {
    constexpr int kCount = 200000;
    ParsedHtml parsed(repeat("<span>x", kCount));
    EXPECT_LT(parsed.memory().peakBytes, 200 * kMegabyte);
    // ~ParsedHtml frees the 400,000-node chain and checks nothing is left.
}

TEST(HtmlLimits, ManyAttributesOnOneTag) {
    constexpr int kCount = 100000;
    std::string tag = "<div";
    for (int i = 0; i < kCount; ++i)
        tag += " a" + std::to_string(i);
    tag += " a0 a99999>";
    ParsedHtml parsed(tag);
    HtmlNode* div = parsed.find(HtmlTagDiv);
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(div->v.element.attributes.length, static_cast<uint32_t>(kCount));
    EXPECT_EQ(parsed.errorsOfType(HtmlErrorDuplicateAttr).size(), 2u);
}

TEST(HtmlLimits, FormattingElementsUnderManyBlocks) {
    constexpr int kCount = 20000;
    ParsedHtml parsed("<b>" + repeat("<div>x", kCount) + repeat("<p>y</b>", 100));
    EXPECT_LT(parsed.memory().peakBytes, 100 * kMegabyte);
    EXPECT_LT(parsed.memory().allocations, 20u * kCount);
}

}  // namespace
}  // namespace velmo::test
