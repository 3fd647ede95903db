// The parser's records: tags, vectors, tree edits, attributes, the error limit and freeing.

#include <gtest/gtest.h>

#include <cstring>

#include "HtmlTestSupport.h"

namespace velmo::test {
namespace {

// A context that has only its options, as the DOM layer uses one.
struct MemoryContext {
    // Declared first because options stores its address as userData for the counting allocator.
    CountingAllocator counter;
    HtmlParserOptions options = counter.options();
    // Only the options pointer is set; the other four parser pointers stay null.
    HtmlParser parser{&options, nullptr, nullptr, nullptr, nullptr};

    // Allocates through the counting allocator and sets only the tag; a caller that inserts the
    // node and then destroys the parent frees it too.
    HtmlNode* element(HtmlTag tag) {
        HtmlNode* node = html_create_node(&parser, HtmlNodeElement);
        node->v.element.tag = tag;
        return node;
    }
};

TEST(HtmlTag, LookupIgnoresCaseAndMapsOtherNamesToUnknown) {
    struct Case {
        const char* name;
        HtmlTag tag;
    };
    const Case cases[] = {
        {"IMG", HtmlTagImg}, {"img", HtmlTagImg},           {"script", HtmlTagScript},
        {"a", HtmlTagA},     {"Video", HtmlTagVideo},       {"CANVAS", HtmlTagCanvas},
        {"input", HtmlTagInput}, {"textarea", HtmlTagTextarea}, {"annotation-xml", HtmlTagAnnotationXml},
        {"", HtmlTagUnknown}, {"dialog", HtmlTagUnknown},    {"imgs", HtmlTagUnknown},
        {"im", HtmlTagUnknown}, {"annotation-xmlx", HtmlTagUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(html_tag_enum(c.name), c.tag) << c.name;
    // Every name in kHtmlTagNames below HtmlTagUnknown must map back to its own index.
    for (uint32_t tag = 0; tag < HtmlTagUnknown; ++tag)
        EXPECT_EQ(html_tag_enum(kHtmlTagNames[tag]), tag) << kHtmlTagNames[tag];
    EXPECT_STREQ(html_normalized_tagname(HtmlTagUnknown), "");
    EXPECT_STREQ(html_normalized_tagname(HtmlTagNone), "");
    EXPECT_STREQ(html_normalized_tagname(HtmlTagRtc), "rtc");
}

TEST(HtmlTag, SourceTextNarrowsToTheName) {
    struct Case {
        const char* text;
        const char* name;
    };
    // The piece is narrowed to the tag name with its case kept. A prefix with a colon stays, and
    // the name ends at whitespace, '/' or '>'.
    const Case cases[] = {
        {"<svg:rect x=\"1\" y=\"2\">", "svg:rect"},
        {"</P>", "P"},
        {"<br/>", "br"},
        {"<div\tclass=a>", "div"},
        {"<clipPath>", "clipPath"},
    };
    for (const Case& c : cases) {
        HtmlStringPiece piece{c.text, std::strlen(c.text)};
        html_tag_from_original_text(&piece);
        EXPECT_EQ(std::string(piece.data, piece.length), c.name) << c.text;
    }
    // A null piece stays null.
    HtmlStringPiece none{nullptr, 0};
    html_tag_from_original_text(&none);
    EXPECT_EQ(none.data, nullptr);
}

// Init with 0 leaves data null. Capacity becomes 2 on the first add, 4 on the third and 8 on the
// fifth.
TEST(HtmlVector, GrowsByDoublingFromTwo) {
    MemoryContext context;
    HtmlVector vector;
    html_vector_init(&context.parser, 0, &vector);
    EXPECT_EQ(vector.data, nullptr);
    uint32_t capacities[5];
    for (uintptr_t i = 0; i < 5; ++i) {
        // Small integers stand in as values; they are stored as pointers and never dereferenced.
        html_vector_add(&context.parser, reinterpret_cast<void*>(i + 1), &vector);
        capacities[i] = vector.capacity;
    }
    EXPECT_EQ(capacities[0], 2u);
    EXPECT_EQ(capacities[1], 2u);
    EXPECT_EQ(capacities[2], 4u);
    EXPECT_EQ(capacities[4], 8u);
    // After the insert at 0 the order is 9,1,2,3,4,5. Removing 3 leaves 9,1,2,4,5, so length is 5
    // and 4 sits at index 3.
    html_vector_insert_at(&context.parser, reinterpret_cast<void*>(9), 0, &vector);
    EXPECT_EQ(html_vector_index_of(&vector, reinterpret_cast<void*>(9)), 0);
    html_vector_remove(&context.parser, reinterpret_cast<void*>(3), &vector);
    html_vector_remove(&context.parser, reinterpret_cast<void*>(42), &vector);  // absent: nothing
    EXPECT_EQ(vector.length, 5u);
    EXPECT_EQ(html_vector_index_of(&vector, reinterpret_cast<void*>(3)), -1);
    EXPECT_EQ(html_vector_index_of(&vector, reinterpret_cast<void*>(4)), 3);
    html_vector_destroy(&context.parser, &vector);
    EXPECT_EQ(context.counter.liveBytes, 0u);
}

TEST(HtmlTree, InsertAndRemoveKeepIndexesExact) {
    MemoryContext context;
    HtmlParser* parser = &context.parser;
    HtmlNode* parent = context.element(HtmlTagDiv);
    HtmlNode* kids[3];
    for (HtmlNode*& kid : kids) {
        kid = context.element(HtmlTagSpan);
        // After each insert, every child's indexInParent must equal its position in the parent's
        // children vector.
        html_insert_node(parser, kid, parent, -1);  // -1 appends
    }
    EXPECT_EQ(kids[2]->indexInParent, 2);

    HtmlNode* first = context.element(HtmlTagB);
    html_insert_node(parser, first, parent, 0);
    EXPECT_EQ(first->indexInParent, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kids[i]->indexInParent, i + 1);

    // kids[1] sits at index 2; removing it moves kids[2] from 3 down to 2, and it is marked
    // detached with -1.
    html_remove_from_parent(parser, kids[1]);
    EXPECT_EQ(kids[1]->parent, nullptr);
    EXPECT_EQ(kids[1]->indexInParent, -1);
    EXPECT_EQ(kids[2]->indexInParent, 2);
    for (uint32_t i = 0; i < childCount(parent); ++i)
        EXPECT_EQ(childAt(parent, i)->indexInParent, static_cast<ptrdiff_t>(i));

    html_remove_from_parent(parser, kids[1]);  // detached: nothing happens
    EXPECT_EQ(childCount(parent), 3u);

    // kids[1] is no longer under parent, so it is destroyed on its own. Destroying parent frees
    // the remaining children, which liveBytes reaching 0 confirms.
    html_destroy_node(parser, kids[1]);
    html_destroy_node(parser, parent);
    EXPECT_EQ(context.counter.liveBytes, 0u);
}

TEST(HtmlTree, GetAttributeIgnoresCaseAndTakesTheFirst) {
    ParsedHtml parsed("<div id=first data-x=1>");
    HtmlNode* div = parsed.find(HtmlTagDiv);
    ASSERT_NE(div, nullptr);
    HtmlAttribute* id = html_get_attribute(&div->v.element.attributes, "ID");
    ASSERT_NE(id, nullptr);
    EXPECT_STREQ(id->value, "first");
    EXPECT_EQ(html_get_attribute(&div->v.element.attributes, "missing"), nullptr);

    // Two attributes of one name are possible only through DOM edits.
    MemoryContext context;
    HtmlVector attributes;
    html_vector_init(&context.parser, 0, &attributes);
    // The attributes live on the stack and point at string literals; destroying the vector frees
    // only its own storage.
    HtmlAttribute a{}, b{};
    a.name = const_cast<char*>("id");
    a.value = const_cast<char*>("one");
    b.name = const_cast<char*>("Id");
    b.value = const_cast<char*>("two");
    html_vector_add(&context.parser, &a, &attributes);
    html_vector_add(&context.parser, &b, &attributes);
    EXPECT_STREQ(html_get_attribute(&attributes, "iD")->value, "one");
    html_vector_destroy(&context.parser, &attributes);
}

TEST(HtmlErrors, LimitStopsRecordingButNotParsing) {
    const char* page = "<p>a</x></y></z><b>c";
    ParsedHtml unlimited(page);
    // maxErrors 2 stops errors from being recorded after the second one, but the tree must still
    // come out identical to the unlimited parse.
    ParsedHtml limited(page, HtmlTagNone, HtmlNamespaceHtml, 2);
    EXPECT_GT(unlimited.output()->errors.length, 2u);
    EXPECT_EQ(limited.output()->errors.length, 2u);
    EXPECT_EQ(limited.tree(), unlimited.tree());
}

TEST(HtmlOutput, DestroyNeedsOnlyTheOptions) {
    ManualParser parser("<!DOCTYPE html><title>t</title><p id=a>x<!--c--></p></x>", true);
    parser.parseToEnd();
    HtmlParseOutput* output = parser.releaseOutput();  // the states and their context are gone
    EXPECT_GT(output->errors.length, 0u);
    // After releaseOutput, the ManualParser destructor skips destroying the output itself, so the
    // output must be freed here, before that destructor runs its leak check.
    html_destroy_output(parser.options(), output);
}

}  // namespace
}  // namespace velmo::test
