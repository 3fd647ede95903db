// The insertion modes: DOCTYPE and quirks, and the rules where this parser settles or differs
// from the standard (isindex, image, formatting end tags, applet/marquee/object scope,
// framesets, templates).

#include <gtest/gtest.h>

#include "HtmlTestSupport.h"

namespace velmo::test {
namespace {

TEST(HtmlInsertionModes, DoctypeDecidesTheQuirksMode) {
    struct Case {
        const char* doctype;
        HtmlQuirksMode mode;
        bool error;  // a tree-construction error
    };
    // No doctype means quirks mode plus an error. Public identifiers match regardless of case.
    // HTML 4.01 Transitional is quirks without a system identifier but limited quirks with one.
    // XHTML 1.0 Strict is no-quirks either way, but it is error-free only with its system
    // identifier.
    const Case cases[] = {
        {"", HtmlQuirks, true},
        {"<!DOCTYPE html>", HtmlNoQuirks, false},
        {"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", HtmlNoQuirks, false},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", HtmlQuirks, true},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
         HtmlLimitedQuirks, true},
        {"<!DOCTYPE html PUBLIC \"-//w3c//dtd html 4.01 transitional//en\">", HtmlQuirks, true},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x\">", HtmlLimitedQuirks, true},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", HtmlNoQuirks, false},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">", HtmlNoQuirks, true},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
         HtmlNoQuirks, false},
        {"<!DOCTYPE html PUBLIC \"HTML\">", HtmlQuirks, true},
        {"<!DOCTYPE svg>", HtmlQuirks, true},
        {"<!DOCTYPE html PUBLIC x>", HtmlQuirks, false},  // the tokenizer reported it
    };
    for (const Case& c : cases) {
        // "<p>x" is appended so tree construction runs on past the doctype.
        ParsedHtml parsed(std::string(c.doctype) + "<p>x");
        EXPECT_EQ(parsed.document().quirksMode, c.mode) << c.doctype;
        // Only tree-construction errors are counted, so a doctype already reported by the
        // tokenizer (the last case) expects none here.
        EXPECT_EQ(parsed.errorsOfType(HtmlErrorParser).empty(), !c.error) << c.doctype;
    }
    // The doctype's name and both identifiers are stored on the document node.
    ParsedHtml named("<!DOCTYPE html PUBLIC \"p\" \"s\">");
    EXPECT_TRUE(named.document().hasDoctype);
    EXPECT_STREQ(named.document().name, "html");
    EXPECT_STREQ(named.document().publicIdentifier, "p");
    EXPECT_STREQ(named.document().systemIdentifier, "s");
}

TEST(HtmlInsertionModes, TableClosesAParagraphExceptInQuirksMode) {
    ParsedHtml standard("<!DOCTYPE html><p><table>");
    EXPECT_EQ(standard.find(HtmlTagTable)->parent, standard.find(HtmlTagBody));
    // Without a doctype the page is in quirks mode, so the p stays open and the table nests inside
    // it.
    ParsedHtml quirks("<p><table>");
    EXPECT_EQ(quirks.find(HtmlTagTable)->parent, quirks.find(HtmlTagP));
}

TEST(HtmlInsertionModes, IsindexExpandsToASearchForm) {
    // Per the expected tree, isindex becomes a form with the action, then hr, a label holding the
    // prompt and an input, then hr. The input keeps class, its name is replaced by "isindex", and
    // the prompt attribute is not copied. The explicit <form> that follows still makes a second
    // form.
    ParsedHtml parsed("<!DOCTYPE html><isindex prompt=\"Find:\" action=/s name=n class=c><form>");
    EXPECT_EQ(parsed.tree(),
              "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     <form>\n|       action=\"/s\"\n"
              "|       <hr>\n|       <label>\n|         \"Find:\"\n|         <input>\n|           class=\"c\"\n"
              "|           name=\"isindex\"\n|       <hr>\n|     <form>\n");
    HtmlNode* form = parsed.find(HtmlTagForm);
    EXPECT_EQ(form->parseFlags & (HtmlFlagByParser | HtmlFlagFromIsindex), HtmlFlagByParser | HtmlFlagFromIsindex);
    // Without a prompt attribute, the label gets the default text checked below.
    ParsedHtml plain("<isindex>");
    EXPECT_STREQ(childAt(plain.find(HtmlTagLabel), 0)->v.text.text,
                 "This is a searchable index. Enter search keywords: ");
}

TEST(HtmlInsertionModes, ImageStartTagMakesAnImg) {
    // The image start tag is renamed to img and flagged HtmlFlagFromImage, so no node with
    // HtmlTagImage remains.
    ParsedHtml parsed("<image src=a>");
    HtmlNode* img = parsed.find(HtmlTagImg);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->parseFlags & HtmlFlagFromImage, static_cast<uint32_t>(HtmlFlagFromImage));
    EXPECT_EQ(parsed.find(HtmlTagImage), nullptr);
}

TEST(HtmlInsertionModes, FormattingEndTagHiddenByACellMarkerIsIgnored) {
    // The </b> inside the cell is ignored, so x and y merge into one "xy" text node. The b stays
    // open through the table, which is why "z" ends up as its last child.
    ParsedHtml parsed("<b><table><tr><td>x</b>y</td></tr></table>z");
    HtmlNode* td = parsed.find(HtmlTagTd);
    EXPECT_STREQ(childAt(td, 0)->v.text.text, "xy");
    HtmlNode* b = parsed.find(HtmlTagB);
    HtmlNode* last = childAt(b, childCount(b) - 1);
    EXPECT_STREQ(last->v.text.text, "z");  // the b stayed open around the table
}

TEST(HtmlInsertionModes, MarqueeEndTagSearchesTableScope) {
    // </marquee> closes the marquee through the still-open object, with an error, so "y" lands in
    // body as its second child.
    ParsedHtml parsed("<marquee><object>x</marquee>y");
    HtmlNode* marquee = parsed.find(HtmlTagMarquee);
    HtmlNode* body = parsed.find(HtmlTagBody);
    EXPECT_EQ(childAt(body, 1)->type, HtmlNodeText);  // "y" after the closed marquee
    EXPECT_EQ(marquee->parent, body);
    EXPECT_FALSE(parsed.errorsOfType(HtmlErrorParser).empty());
}

TEST(HtmlInsertionModes, FramesetReplacesABodyThatHoldsNothingYet) {
    // A frameset replaces a body that still allows one, leaving html with exactly head and
    // frameset, the frameset at index 1. Text in the body clears that permission, so the body is
    // kept and the frameset dropped.
    ParsedHtml parsed("<p><frameset><frame>");
    HtmlNode* html = parsed.output()->root;
    ASSERT_EQ(childCount(html), 2u);
    EXPECT_TRUE(html_node_is(childAt(html, 0), HtmlTagHead));
    EXPECT_TRUE(html_node_is(childAt(html, 1), HtmlTagFrameset));
    EXPECT_EQ(childAt(html, 1)->indexInParent, 1);
    EXPECT_EQ(parsed.find(HtmlTagBody), nullptr);
    ParsedHtml kept("<p>text<frameset>");  // text in the body clears frameset ok
    EXPECT_NE(kept.find(HtmlTagBody), nullptr);
    EXPECT_EQ(kept.find(HtmlTagFrameset), nullptr);
}

TEST(HtmlInsertionModes, FramesetDropsTheParserPointersIntoTheBody) {
    // Driven step by step so the tree builder's state can be inspected before it is torn down.
    ManualParser parser("<form><frameset>", true);
    HtmlToken token{};
    while (!html_parse_step(parser.get(), &token).finished) {
    }
    EXPECT_EQ(parser.get()->parserState->formElement, nullptr);  // the form went with the body
    EXPECT_EQ(parser.get()->lastElement->v.element.tag, HtmlTagFrameset);
    // The step loop does not finish parsing by itself, so html_finish_parsing is called once all
    // steps are done.
    html_finish_parsing(parser.get());
}

TEST(HtmlInsertionModes, TemplateContentFollowsItsFirstElement) {
    // The tr becomes a direct child of the template node, with no tbody inserted around it.
    ParsedHtml parsed("<head><template><tr><td>x</template></head>");
    HtmlNode* templ = parsed.find(HtmlTagTemplate);
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(templ->type, HtmlNodeTemplate);
    EXPECT_EQ(templ->parent, parsed.find(HtmlTagHead));
    HtmlNode* tr = childAt(templ, 0);  // a child of the template itself: no content fragment
    ASSERT_NE(tr, nullptr);
    EXPECT_TRUE(html_node_is(tr, HtmlTagTr));
    EXPECT_EQ(parsed.find(HtmlTagTbody), nullptr);
}

TEST(HtmlInsertionModes, StrayEndTagsMakeTheirElements) {
    // With nothing open, </p> and </br> each create their element and flag it as coming from an
    // end tag.
    ParsedHtml parsed("<!DOCTYPE html><body></p></br>");
    HtmlNode* p = parsed.find(HtmlTagP);
    HtmlNode* br = parsed.find(HtmlTagBr);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(br, nullptr);
    EXPECT_NE(p->parseFlags & HtmlFlagFromEndTag, 0u);
    EXPECT_NE(br->parseFlags & HtmlFlagFromEndTag, 0u);
    EXPECT_EQ(p->parseFlags & HtmlFlagImplicitEndTag, 0u);  // closed by the end tag it came from
}

}  // namespace
}  // namespace velmo::test
