// Tree construction: pending text, foster parenting, the active formatting elements and the
// adoption agency, foreign content, the self-closing flag, the end of parsing and fragments.

#include <gtest/gtest.h>

#include "HtmlTestSupport.h"

namespace velmo::test {
namespace {

// The first body element; find returns it even when the input has no <body> tag, as
// BreakoutTagLeavesSvg relies on.
HtmlNode* body(const ParsedHtml& parsed) {
    return parsed.find(HtmlTagBody);
}

// Character references do not split text. The node's text is decoded to "a&bCd", while sourceText
// keeps the raw bytes, and it starts at offset 3, right after "<p>".
TEST(HtmlTreeBuilder, TextAcrossReferencesIsOneNodeUntilSomethingIntervenes) {
    ParsedHtml joined("<p>a&amp;b&#67;d");
    HtmlNode* p = joined.find(HtmlTagP);
    ASSERT_EQ(childCount(p), 1u);
    HtmlNode* text = childAt(p, 0);
    EXPECT_EQ(text->type, HtmlNodeText);
    EXPECT_STREQ(text->v.text.text, "a&bCd");
    EXPECT_EQ(std::string(text->v.text.sourceText.data, text->v.text.sourceText.length), "a&amp;b&#67;d");
    EXPECT_EQ(text->v.text.startPosition.offset, 3u);

    // A comment between a and b leaves three children: text, comment, text.
    ParsedHtml split("<p>a<!--x-->b");
    EXPECT_EQ(childCount(split.find(HtmlTagP)), 3u);

    // Text made only of spaces and line breaks becomes a whitespace node, not a text node.
    ParsedHtml space("<p> \n<b>");
    EXPECT_EQ(childAt(space.find(HtmlTagP), 0)->type, HtmlNodeWhitespace);
}

TEST(HtmlTreeBuilder, FosterParentedTextStaysAdjacentToEarlierText) {
    // The "b" inside the table is foster-parented before the table, right after "a" but as its own
    // node, so body has a, b and the table.
    ParsedHtml parsed("<body>a<table>b<tr><td>c</table>");
    HtmlNode* b = body(parsed);
    ASSERT_EQ(childCount(b), 3u);
    EXPECT_STREQ(childAt(b, 0)->v.text.text, "a");
    EXPECT_STREQ(childAt(b, 1)->v.text.text, "b");
    EXPECT_TRUE(html_node_is(childAt(b, 2), HtmlTagTable));

    ParsedHtml spaces("<table> \n<tr><td>x");
    HtmlNode* table = spaces.find(HtmlTagTable);
    EXPECT_EQ(childAt(table, 0)->type, HtmlNodeWhitespace);  // whitespace stays in the table
}

TEST(HtmlTreeBuilder, TextAfterBodyAndHtmlEndTagsGoesIntoTheOpenBody) {
    // After </body> and </html>, the space and LF still go into body and join "x", since no node
    // came between them.
    ParsedHtml parsed("<body>x</body> </html>\n");
    HtmlNode* b = body(parsed);
    ASSERT_EQ(childCount(b), 1u);  // nothing was inserted between: one text node
    EXPECT_STREQ(childAt(b, 0)->v.text.text, "x \n");
    // Both were closed by their own end tags: no implicit-end flag, end tags recorded.
    EXPECT_EQ(b->parseFlags & HtmlFlagImplicitEndTag, 0u);
    EXPECT_EQ(std::string(b->v.element.endTagText.data, b->v.element.endTagText.length), "</body>");
    HtmlNode* html = parsed.output()->root;
    EXPECT_EQ(html->parseFlags & HtmlFlagImplicitEndTag, 0u);
    // endPosition is where the end tag starts: "<body>x</body> " fills offsets 0 to 14, so
    // "</html>" starts at 15.
    EXPECT_EQ(html->v.element.endPosition.offset, 15u);
}

TEST(HtmlTreeBuilder, OnlyThreeIdenticalFormattingElementsAreReconstructed) {
    // When the second p opens, only three identical b entries are reconstructed out of the four.
    // Each clone carries the reconstructed-clone and made-by-parser flags.
    ParsedHtml parsed("<p><b><b><b><b>x</p><p>y");
    HtmlNode* second = parsed.find(HtmlTagP, 1);
    ASSERT_NE(second, nullptr);
    int clones = 0;
    // Follows the chain of first children down through the nested clones.
    for (HtmlNode* node = childAt(second, 0); node && html_node_is(node, HtmlTagB); node = childAt(node, 0)) {
        EXPECT_EQ(node->parseFlags & (HtmlFlagReconstructedClone | HtmlFlagByParser),
                  HtmlFlagReconstructedClone | HtmlFlagByParser);
        ++clones;
    }
    EXPECT_EQ(clones, 3);

    // Elements match only when their attribute values are byte-identical, whatever their lengths.
    ParsedHtml attributes("<p><font size=t4><font size=4><font size=4><font size=4><p>X");
    // size=t4 differs from size=4, so it is kept along with the three identical ones, which gives
    // four fonts.
    int fonts = 0;
    for (HtmlNode* node = childAt(attributes.find(HtmlTagP, 1), 0); node && html_node_is(node, HtmlTagFont);
         node = childAt(node, 0))
        ++fonts;
    EXPECT_EQ(fonts, 4);
}

TEST(HtmlTreeBuilder, AdoptionAgencyUntanglesMisnestedFormatting) {
    // "</b>" with p still open nests p out of b. The first b ends implicitly, p is moved into
    // body, and a clone of b made by the parser wraps "2".
    ParsedHtml parsed("<b>1<p>2</b>3");
    EXPECT_EQ(parsed.tree(),
              "| <html>\n|   <head>\n|   <body>\n|     <b>\n|       \"1\"\n|     <p>\n|       <b>\n"
              "|         \"2\"\n|       \"3\"\n");
    HtmlNode* b = parsed.find(HtmlTagB, 0);
    HtmlNode* p = parsed.find(HtmlTagP);
    HtmlNode* clone = parsed.find(HtmlTagB, 1);
    EXPECT_NE(b->parseFlags & HtmlFlagImplicitEndTag, 0u);
    EXPECT_NE(p->parseFlags & HtmlFlagAdoptionMoved, 0u);
    EXPECT_NE(clone->parseFlags & HtmlFlagAdoptionClone, 0u);
    EXPECT_NE(clone->parseFlags & HtmlFlagByParser, 0u);
}

TEST(HtmlTreeBuilder, ForeignContent) {
    // The lower-cased viewbox gets its camel case back, and xlink:href is stored as href in the
    // xlink namespace. Inside foreignObject, p is parsed as HTML. clipPath's tag is unknown and
    // its name reads lower-cased, while html_tag_from_original_text narrows the start tag's source
    // to the name as written.
    ParsedHtml parsed("<svg viewbox='0 0 1 1' xlink:href=#a><foreignObject><p>x</p></foreignObject><clipPath/></svg>");
    HtmlNode* svg = parsed.find(HtmlTagSvg);
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->v.element.tagNamespace, HtmlNamespaceSvg);
    HtmlAttribute* viewBox = html_get_attribute(&svg->v.element.attributes, "viewBox");
    ASSERT_NE(viewBox, nullptr);
    EXPECT_STREQ(viewBox->name, "viewBox");
    HtmlAttribute* href = html_get_attribute(&svg->v.element.attributes, "href");
    ASSERT_NE(href, nullptr);
    EXPECT_EQ(href->attributeNamespace, HtmlAttributeNamespaceXlink);

    HtmlNode* foreignObject = parsed.find(HtmlTagForeignobject);
    EXPECT_EQ(foreignObject->v.element.tagNamespace, HtmlNamespaceSvg);
    HtmlNode* p = parsed.find(HtmlTagP);
    EXPECT_EQ(p->parent, foreignObject);
    EXPECT_EQ(p->v.element.tagNamespace, HtmlNamespaceHtml);

    HtmlNode* clipPath = childAt(svg, 1);
    ASSERT_NE(clipPath, nullptr);
    EXPECT_EQ(clipPath->v.element.tag, HtmlTagUnknown);
    EXPECT_EQ(elementName(clipPath), "clippath");
    HtmlStringPiece name = clipPath->v.element.startTagText;
    html_tag_from_original_text(&name);
    EXPECT_EQ(std::string(name.data, name.length), "clipPath");
}

TEST(HtmlTreeBuilder, BreakoutTagLeavesSvg) {
    // b breaks out of foreign content: the open svg elements are popped and b becomes an HTML
    // child of body.
    ParsedHtml parsed("<svg><g><b>x");
    HtmlNode* b = parsed.find(HtmlTagB);
    EXPECT_EQ(b->v.element.tagNamespace, HtmlNamespaceHtml);
    EXPECT_EQ(b->parent, body(parsed));
}

TEST(HtmlTreeBuilder, ForeignEndTagMatchesDespiteSpaceBeforeTheBracket) {
    // The space before ">" in "</g >" does not stop the end tag from closing g.
    ParsedHtml parsed("<svg><g><rect></g ><circle/></svg>");
    HtmlNode* svg = parsed.find(HtmlTagSvg);
    ASSERT_EQ(childCount(svg), 2u);  // g closed: the circle is its sibling, not its child
}

TEST(HtmlTreeBuilder, SelfClosingFlagIsAcknowledgedOnlyByVoidElements) {
    // br is void, so its self-closing flag raises no error, while div gets one. Without a DOCTYPE,
    // <span/> is reprocessed through the modes before body and still counts once.
    ParsedHtml br("<!DOCTYPE html><br/>");
    EXPECT_TRUE(br.errorsOfType(HtmlErrorUnacknowledgedSelfClosingTag).empty());
    ParsedHtml div("<!DOCTYPE html><div/>");
    EXPECT_EQ(div.errorsOfType(HtmlErrorUnacknowledgedSelfClosingTag).size(), 1u);
    // A token that passes through several insertion modes is judged once.
    ParsedHtml reprocessed("<span/>");
    EXPECT_EQ(reprocessed.errorsOfType(HtmlErrorUnacknowledgedSelfClosingTag).size(), 1u);
}

TEST(HtmlTreeBuilder, EndOfParsingClosesEverythingImplicitly) {
    // At end of input every open element, here html, body, div and p, gets the implicit-end flag.
    // Its endPosition is the input length, 9, and its endTagText is empty.
    ParsedHtml parsed("<div><p>x");
    for (HtmlTag tag : {HtmlTagHtml, HtmlTagBody, HtmlTagDiv, HtmlTagP})
        EXPECT_NE(parsed.find(tag)->parseFlags & HtmlFlagImplicitEndTag, 0u) << kHtmlTagNames[tag];
    HtmlNode* p = parsed.find(HtmlTagP);
    EXPECT_EQ(p->v.element.endPosition.offset, 9u);  // the end of file
    EXPECT_EQ(p->v.element.endTagText.length, 0u);
    // One error for the elements left open, however many there are.
    EXPECT_EQ(parsed.errorsOfType(HtmlErrorParser).size(), 2u);  // no DOCTYPE; open div at the end
}

TEST(HtmlTreeBuilder, ElementsRecordSourceAndFlags) {
    // Elements closed by their own tags carry no flags. startPosition 15 follows the DOCTYPE's 15
    // bytes, and endPosition 27 is where "</p>" starts. head, never written, is flagged implied
    // and made by the parser.
    ParsedHtml parsed("<!DOCTYPE html><p class=a>x</p>");
    HtmlNode* p = parsed.find(HtmlTagP);
    EXPECT_EQ(p->parseFlags, 0u);
    EXPECT_EQ(std::string(p->v.element.startTagText.data, p->v.element.startTagText.length), "<p class=a>");
    EXPECT_EQ(std::string(p->v.element.endTagText.data, p->v.element.endTagText.length), "</p>");
    EXPECT_EQ(p->v.element.startPosition.offset, 15u);
    EXPECT_EQ(p->v.element.endPosition.offset, 27u);
    HtmlNode* head = parsed.find(HtmlTagHead);
    EXPECT_EQ(head->parseFlags & (HtmlFlagByParser | HtmlFlagImplied), HtmlFlagByParser | HtmlFlagImplied);
    EXPECT_EQ(parsed.output()->document->parseFlags, static_cast<uint32_t>(HtmlFlagByParser));
    EXPECT_EQ(parsed.output()->root, parsed.find(HtmlTagHtml));
}

TEST(HtmlTreeBuilder, FragmentsFollowTheirContext) {
    struct Case {
        HtmlTag context;
        HtmlNamespace ns;
        const char* input;
        const char* tree;
    };
    // Each fragment is parsed within its context. Under td, the <td> tag makes no element; under
    // title, the input is RCDATA, so the tag and the decoded reference become text. tbody takes tr
    // directly, template takes col, and an unknown SVG context keeps path in the SVG namespace.
    const Case cases[] = {
        {HtmlTagTd, HtmlNamespaceHtml, "<td>x", "| \"x\"\n"},
        {HtmlTagTitle, HtmlNamespaceHtml, "<b>&amp;", "| \"<b>&\"\n"},
        {HtmlTagTbody, HtmlNamespaceHtml, "<tr><td>x", "| <tr>\n|   <td>\n|     \"x\"\n"},
        {HtmlTagTemplate, HtmlNamespaceHtml, "<col>", "| <col>\n"},
        {HtmlTagUnknown, HtmlNamespaceSvg, "<path/>", "| <svg path>\n"},
    };
    for (const Case& c : cases) {
        ParsedHtml parsed(c.input, c.context, c.ns);
        EXPECT_EQ(parsed.tree(), c.tree) << c.input;
        HtmlNode* root = parsed.output()->root;
        // In every case the root is flagged as made by the parser, implied and implicitly ended.
        EXPECT_EQ(root->parseFlags, static_cast<uint32_t>(HtmlFlagByParser | HtmlFlagImplied | HtmlFlagImplicitEndTag));
    }
}

}  // namespace
}  // namespace velmo::test
