// The document's arena: a freed block is taken again by the next block of its size, so memory
// stays at its largest while a page makes and drops nodes; blocks over its small sizes are the
// system's and go back at once; and a parse through it builds the same tree as one through
// malloc.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HtmlTestSupport.h"
#include "runtime/html/HtmlArena.h"
#include "runtime/html/HtmlNode.h"
#include "runtime/html/HtmlParser.h"

namespace velmo::test {
namespace {

HtmlParserOptions arenaOptions(HtmlArena& arena) {
    HtmlParserOptions options = kHtmlDefaultOptions;
    options.allocator = &HtmlArena::allocateHook;
    options.deallocator = &HtmlArena::deallocateHook;
    options.userData = &arena;
    return options;
}

TEST(HtmlArena, AFreedBlockIsTakenByTheNextOfItsSizeAndBlocksDoNotOverlap) {
    HtmlArena arena;
    const size_t sizes[] = {0, 1, 7, 8, 9, 24, 100, 2047, 2048};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        void* first = arena.allocate(size);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 8, 0u);
        arena.deallocate(first);
        EXPECT_EQ(arena.allocate(size), first) << "the same size takes the freed block";
        void* second = arena.allocate(size);
        EXPECT_NE(second, first);
        void* larger = arena.allocate(size + 8);
        EXPECT_NE(larger, first);
        EXPECT_NE(larger, second);
    }
    // Blocks of every size written whole keep their neighbours' bytes.
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (size_t i = 0; i < 3000; ++i) {
        size_t size = (i * 37) % 600;
        auto* block = static_cast<unsigned char*>(arena.allocate(size));
        std::memset(block, int(i & 0xff), size);
        blocks.emplace_back(block, size);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t b = 0; b < blocks[i].second; ++b)
            ASSERT_EQ(blocks[i].first[b], (unsigned char)(i & 0xff)) << "block " << i << " byte " << b;
    }
}

TEST(HtmlArena, LargeBlocksAreTheSystemsAndGoBackAtOnce) {
    HtmlArena arena;
    size_t before = arena.bytesReserved();
    void* block = arena.allocate(100000);
    std::memset(block, 1, 100000);
    EXPECT_GE(arena.bytesReserved(), before + 100000);
    void* other = arena.allocate(5000);
    arena.deallocate(block);
    EXPECT_LT(arena.bytesReserved(), before + 100000);
    arena.deallocate(other);
    EXPECT_EQ(arena.bytesReserved(), before);
    arena.allocate(70000);  // still held: freed with the arena
}

// A page that makes and drops elements with attributes and texts for a long time: the arena
// stops growing once the rounds have met every size they use (the sizes repeat every 300
// rounds) and its free lists hold what each size needs at most.
TEST(HtmlArena, MakingAndDroppingNodesForeverStaysAtTheLargestSize) {
    HtmlArena arena;
    HtmlParserOptions options = arenaOptions(arena);
    HtmlParser context{};
    context.options = &options;
    auto round = [&](int i) {
        std::vector<HtmlNode*> made;
        for (int n = 0; n < 50; ++n) {
            HtmlNode* element = html_create_node(&context, HtmlNodeElement);
            element->v.element.tag = HtmlTagDiv;
            html_vector_init(&context, 1, &element->v.element.children);
            html_vector_init(&context, 0, &element->v.element.attributes);
            for (int a = 0; a < (i + n) % 4; ++a) {
                auto* attribute = static_cast<HtmlAttribute*>(html_parser_allocate(&context, sizeof(HtmlAttribute)));
                std::memset(attribute, 0, sizeof(HtmlAttribute));
                attribute->name = html_copy_stringz(&context, "data-x");
                attribute->value = html_copy_stringz(&context, std::string(size_t((i * 7 + a) % 90), 'v').c_str());
                html_vector_add(&context, attribute, &element->v.element.attributes);
            }
            HtmlNode* text = html_create_node(&context, HtmlNodeText);
            text->v.text.text = html_copy_stringz(&context, std::string(size_t((i + n) % 300), 't').c_str());
            html_append_node(&context, element, text);
            made.push_back(element);
        }
        for (HtmlNode* element : made)
            html_destroy_node(&context, element);
    };
    for (int i = 0; i < 600; ++i)
        round(i);
    size_t settled = arena.bytesReserved();
    for (int i = 600; i < 6000; ++i)
        round(i);
    EXPECT_EQ(arena.bytesReserved(), settled);
}

// The tree of a parse through the arena is the tree of the same parse through malloc, for pages
// that move, clone and re-parent nodes (adoption agency, foster parenting, foreign content), and
// with texts and attribute lists past the arena's small sizes.
TEST(HtmlArena, AParseThroughTheArenaBuildsTheSameTree) {
    std::string longText(20000, 'x');
    std::string manyAttributes = "<div";
    for (int i = 0; i < 300; ++i)
        manyAttributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    manyAttributes += ">";
    const std::string pages[] = {
        "<!DOCTYPE html><p><b><i>1<p>2</b>3</i>4",
        "<table><tr><td>a</td>b<div>c</div></tr></table><a><table><a>d</table>",
        "<svg><foreignObject><p>e</p></foreignObject><desc><b>f</b></desc></svg><math><mi>g",
        "<frameset><frame></frameset><body>late",
        "<body><script>" + longText + "</script><pre>\n" + longText + "</pre>" + manyAttributes,
        "<template><tr><td>h</template><select><option>i<optgroup><option>j</select>&amp;&notin;&#x1F600;",
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page.substr(0, 60));
        ParsedHtml throughMalloc(page);
        HtmlArena arena;
        HtmlParserOptions options = arenaOptions(arena);
        HtmlParseOutput* output = html_parse(&options, page.data(), page.size());
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(serializeHtml5libTree(output, false), throughMalloc.tree());
        EXPECT_EQ(output->errors.length, throughMalloc.output()->errors.length);
        html_destroy_output(&options, output);
    }
}

}  // namespace
}  // namespace velmo::test
