// The document's queries and the node wrappers' methods, natively (their script classes are
// tested in the engine).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ScriptedDocument.h"
#include "runtime/dom/HTMLCanvasElement.h"

namespace velmo::test {
namespace {

// The page holds two elements sharing the id "dup", a canvas inside a template, an unknown
// element, an element inside svg, a comment between texts of one paragraph and an id that begins
// with "#"; the queries below depend on each of these.
const char* const kPage =
    "<!DOCTYPE html><html id=root><body>"
    "<canvas id=c1></canvas><div class='a b' id=dup></div><div class=a id=dup name=n></div>"
    "<x-unknown></x-unknown><svg><foo></foo></svg><p id=p>one<!--c-->two<b id=gc>g</b>three</p>"
    "<template><canvas></canvas></template><div id='#a'></div>";

// Maps each node to its "id" attribute, or "-" when it has none, so that results compare as plain
// string lists in the query's order.
std::vector<std::string> idsOf(const std::vector<Node*>& nodes) {
    std::vector<std::string> ids;
    for (Node* n : nodes) {
        const char* id = n->getAttribute("id");
        ids.push_back(id ? id : "-");
    }
    return ids;
}

TEST(DomQueriesTest, ListQueries) {
    ScriptedDocument d;
    d.load(kPage);
    using Ids = std::vector<std::string>;
    struct Case {
        const char* what;
        std::vector<Node*> found;
        Ids ids;
    };
    DomParser& doc = *d.document;
    // Each case pairs a query's result with the ids it should yield in document order: the canvas
    // in the template is not found, "html" matches nothing, an unrecognised tag name matches two
    // elements that have no id, and ".a b" is read as one whole class value.
    const Case cases[] = {
        {"tag in capitals", doc.getElementsByTagName("CANVAS"), Ids{"c1"}},  // not in template
        {"html itself", doc.getElementsByTagName("html"), Ids{}},
        {"unknown names", doc.getElementsByTagName("nothing-known"), Ids{"-", "-"}},
        {"whole class value", doc.getElementsByClassName("a"), Ids{"dup"}},
        {"class with a space", doc.querySelectorAll(".a b"), Ids{"dup"}},
        {"name", doc.getElementsByName("n"), Ids{"dup"}},
    };
    // The case name is attached to any failure so the failing query is identified.
    for (const Case& c : cases)
        EXPECT_EQ(idsOf(c.found), c.ids) << c.what;
    // The single match for class "a" is the second "dup" div, whose class is exactly "a", so the
    // div with class "a b" is not matched by the token "a".
    EXPECT_EQ(doc.getElementsByClassName("a").at(0)->getAttribute("class"), std::string("a"));
}

TEST(DomQueriesTest, SingleQueriesAndUnsupportedSelectors) {
    ScriptedDocument d;
    d.load(kPage);
    DomParser& doc = *d.document;
    LogCapture log;
    // A bare tag selector is outside what querySelectorAll handles: it answers empty and logs an
    // error naming the selector.
    EXPECT_TRUE(doc.querySelectorAll("div").empty());
    EXPECT_TRUE(log.contains("ERROR"));
    EXPECT_TRUE(log.contains("DomParser::querySelectorAll: selectors [div] not support"));
    EXPECT_EQ(doc.querySelector("div"), nullptr);
    EXPECT_NE(doc.querySelector("#a"), nullptr);  // the id as written
    // With two elements sharing "dup", the one whose class is "a b" is answered, which is the
    // first in document order.
    Node* first = doc.getElementById("dup");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getAttribute("class"), "a b");
    EXPECT_EQ(doc.getElementById("dup"), first);  // one wrapper per node
}

TEST(DomQueriesTest, QueriesWithoutAPageOrAfterTheTeardownAnswerEmpty) {
    ScriptedDocument d;
    // Before any page is loaded, queries answer empty and createElement answers null.
    EXPECT_TRUE(d.document->getElementsByTagName("body").empty());
    EXPECT_EQ(d.document->createElement("div"), nullptr);
    d.load("<p id=p>x</p>");
    // The ObjectRef keeps the wrapper alive through reset so its methods can still be called once
    // the tree is gone.
    ObjectRef<Node> p(d.document->getElementById("p"));
    d.document->reset();
    EXPECT_EQ(d.document->getElementById("p"), nullptr);
    // After reset the wrapper no longer points at a node, and each method tried answers null,
    // false or a zero rectangle.
    EXPECT_EQ(p->node, nullptr);
    EXPECT_EQ(p->innerText(), nullptr);
    EXPECT_EQ(p->parentNode(), nullptr);
    EXPECT_FALSE(p->contains(p.get()));
    DomRect rect = p->getBoundingClientRect();
    EXPECT_EQ(rect.right, 0);
}

TEST(DomQueriesTest, NodeMethods) {
    ScriptedDocument d;
    d.load(kPage);
    DomParser& doc = *d.document;
    Node* p = doc.getElementById("p");
    std::vector<Node*> children = p->childNodes();  // texts and b; the comment gets no wrapper
    // The four wrapped children are "one", "two", b and "three".
    ASSERT_EQ(children.size(), 4u);
    EXPECT_STREQ(children[0]->nodeValue(), "one");
    EXPECT_EQ(children[0]->nativeClass(), &Text::kNativeClass);
    // innerText of the paragraph answers "one", its first text only; a text node's innerText and
    // an element's nodeValue are both null.
    EXPECT_STREQ(p->innerText(), "one");
    EXPECT_EQ(p->nodeValue(), nullptr);
    EXPECT_EQ(children[0]->innerText(), nullptr);
    Node* grandchild = doc.getElementById("gc");
    EXPECT_TRUE(doc.getElementsByTagName("body")[0]->contains(p));
    // contains is true only for a direct child: body contains p but not the b inside p, and a node
    // does not contain itself.
    EXPECT_FALSE(doc.getElementsByTagName("body")[0]->contains(grandchild));
    EXPECT_FALSE(p->contains(p));

    // Attribute names match without regard to case when set, read and removed.
    p->setAttribute("ID", "x");
    EXPECT_STREQ(p->getAttribute("Id"), "x");
    EXPECT_STREQ(p->getAttribute("id"), "x");
    size_t count = p->attributes()->length;
    // Removing an attribute the node lacks leaves the attribute count unchanged.
    p->removeAttribute("missing");
    EXPECT_EQ(p->attributes()->length, count);
    p->removeAttribute("iD");
    EXPECT_EQ(p->getAttribute("id"), nullptr);
    // A text node answers null for its attribute list.
    EXPECT_EQ(children[0]->attributes(), nullptr);

    // appendChild of a node already in the tree moves it.
    Node* canvas = doc.getElementById("c1");
    grandchild->appendChild(canvas);
    EXPECT_EQ(canvas->parentNode(), grandchild);
    // After the move, a single canvas is still found, since the one in the template is never
    // counted.
    EXPECT_EQ(doc.getElementsByTagName("canvas").size(), 1u);
}

TEST(DomQueriesTest, CreatedElementsAndCanvases) {
    ScriptedDocument d;
    d.load("<body id=b>");
    DomParser& doc = *d.document;
    // The browser script lowers the name; the native takes it as given.
    Node* made = doc.createElement("canvas");
    auto* canvas = nativeCast<HTMLCanvasElement>(made);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->width, 300);
    EXPECT_EQ(canvas->height, 150);
    EXPECT_FALSE(canvas->isInDocument());
    EXPECT_NE(nativeCast<HTMLScriptElement>(doc.createElement("SCRIPT")), nullptr);
    Node* unknown = doc.createElement("dialog");
    EXPECT_EQ(unknown->node->v.element.tag, HtmlTagUnknown);  // its name is not kept

    doc.getElementById("b")->appendChild(canvas);
    EXPECT_TRUE(canvas->isInDocument());
    EXPECT_TRUE(canvas->added);  // told it was added

    HTMLCanvasElement::setWidth(canvas, -1);
    HTMLCanvasElement::setWidth(canvas, 300);
    EXPECT_EQ(canvas->width, 300);
    HTMLCanvasElement::setHeight(canvas, 20);
    EXPECT_EQ(canvas->height, 20);
}

}  // namespace
}  // namespace velmo::test
