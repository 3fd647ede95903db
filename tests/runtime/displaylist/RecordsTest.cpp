// [DisplayList] Filter records (uniform tables and value blocks) and bitmap data (sources, users,
// destruction behind the counted cell).

#include "DisplayListTestSupport.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/ContainerNode.h"

namespace velmo::test {
namespace {

using RecordsTest = DisplayListTest;

// Flattens each uniform's first value index and count into pairs so a whole table compares in one
// check.
std::vector<std::pair<uint32_t, uint32_t>> uniformTable(const FilterRecord& filter) {
    std::vector<std::pair<uint32_t, uint32_t>> table;
    for (const FilterUniform& u : filter.uniforms)
        table.emplace_back(u.first, u.count);
    return table;
}

// Each name must end in a space: text after the last space is dropped, and two spaces in a row
// make an empty name. uniformIndex maps each name to its position.
TEST_F(RecordsTest, UniformNamesEndWithASpace) {
    struct Case {
        const char* names;
        std::vector<std::string> expected;
    } cases[] = {
        {"a b ", {"a", "b"}},
        {"a b", {"a"}},  // the text after the last space is not a name
        {"a  b ", {"a", "", "b"}},
        {"ab", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        FilterRecord* filter = makeFilter();
        filter->setUniformNames(c.names);
        ASSERT_EQ(filter->uniforms.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(filter->uniformIndex.at(c.expected[i]), i);
    }
    FilterRecord* kept = makeFilter();
    kept->setUniformNames("x y ");
    kept->setUniformNames("");
    EXPECT_EQ(kept->uniforms.size(), 2u) << "an empty string keeps the table";
}

TEST_F(RecordsTest, UniformValuesArePerUniformACountThenItsValues) {
    FilterRecord* filter = makeFilter();
    filter->setUniformNames("a b ");
    const double block[] = {1, 0.5, 2, 3, 4};
    // Each uniform is a count followed by its values: a's count 1 at index 0 puts a at 1 with one
    // value; b's count 2 at index 2 puts b at 3 with two values.
    filter->setUniformValues(block, 5);
    EXPECT_EQ(uniformTable(*filter), (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {3, 2}}));

    const double other[] = {1, 2, 3};
    // The stored block has 5 values and this has 3, so it is logged as a length error.
    filter->setUniformValues(other, 3);
    EXPECT_TRUE(logs.contains("filter uniform data length error !"));
    EXPECT_EQ(filter->values, (std::vector<double>{1, 0.5, 2, 3, 4})) << "a block of another length is refused";

    const double two[] = {7, 8};
    // Index 1 is b, whose count is 2, so values 7 and 8 replace 3 and 4.
    filter->setUniform(1, 2, two);
    EXPECT_EQ(filter->values, (std::vector<double>{1, 0.5, 2, 7, 8}));
    // Wrong count for b, index 2 past the two uniforms, a negative index, and a count of 3: none
    // writes anything.
    for (auto [index, count] : {std::pair{1, 1}, {2, 2}, {-1, 2}, {1, 3}})
        filter->setUniform(index, count, two);
    EXPECT_EQ(filter->values, (std::vector<double>{1, 0.5, 2, 7, 8})) << "only an index and count that match";
}

TEST_F(RecordsTest, UniformWalkStopsAtTheBlockEndOrABadCount) {
    struct Case {
        const char* name;
        std::vector<double> block;
        std::vector<std::pair<uint32_t, uint32_t>> table;
    } cases[] = {
        {"count past the end", {1, 9, 5, 1}, {{1, 1}, {0, 0}, {0, 0}}},
        {"negative count", {-1, 2, 3}, {{0, 0}, {0, 0}, {0, 0}}},
        {"not a number", {1, 2, std::nan("")}, {{1, 1}, {0, 0}, {0, 0}}},
        {"block too short", {0, 1, 6}, {{1, 0}, {2, 1}, {0, 0}}},
        {"counts truncated", {1.9, 2, 0.5}, {{1, 1}, {3, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterRecord* filter = makeFilter();
        filter->setUniformNames("a b c ");
        filter->setUniformValues(c.block.data(), uint32_t(c.block.size()));
        EXPECT_EQ(uniformTable(*filter), c.table);
        // No uniform reaches past the block, whatever a later single update says.
        std::vector<double> many(16, 1.0);
        // Each uniform is written with its own stored count.
        for (int32_t i = 0; i < 3; ++i)
            filter->setUniform(i, int32_t(filter->uniforms[i].count), many.data());
        EXPECT_EQ(filter->values.size(), c.block.size());
    }
}

TEST_F(RecordsTest, DestroyingBitmapDataMarksItsOnStageUsersDirty) {
    auto* stage = make<ContainerNode>(ScriptTypeStage);
    BitmapData* data = makeBitmapData();
    int32_t dataId = int32_t(data->id);
    auto* first = make<BitmapNode>(ScriptTypeBitmap);
    auto* second = make<BitmapNode>(ScriptTypeBitmap);
    auto* offStage = make<BitmapNode>(ScriptTypeBitmap);
    // offStage is bound but never added to the stage, so it never joins the users.
    for (BitmapNode* bitmap : {first, second, offStage})
        bitmap->setTexture(data);
    stage->addChildAt(first, 0);
    stage->addChildAt(second, 1);
    EXPECT_EQ(data->users, (std::vector<int32_t>{idOf(first), idOf(second)}));
    // Cleared so any dirty flag seen afterwards comes from the destroy.
    for (BitmapNode* bitmap : {first, second, offStage})
        bitmap->cacheDirty = 0;
    stage->cacheDirty = 0;

    root->destroyBitmapData(dataId);
    EXPECT_TRUE(first->cacheDirty);
    EXPECT_TRUE(second->cacheDirty);
    EXPECT_FALSE(offStage->cacheDirty) << "only on-stage users registered";
    EXPECT_EQ(root->findBitmapData(dataId), nullptr);
    for (BitmapNode* bitmap : {first, second, offStage}) {
        ASSERT_TRUE(bitmap->bitmapData) << "the node keeps its reference";
        EXPECT_EQ(bitmap->bitmapData->target, nullptr) << "whose target is gone";
        EXPECT_TRUE(sameRect(bitmap->getBounds(true), {0, 0, 0, 0}));
    }
    EXPECT_EQ(handles.back()->target, nullptr) << "the handle sees it too";
    // The cell lives while references remain: the handle's and three nodes'.
    EXPECT_EQ(handles.back()->refCount, 4u);
}

TEST_F(RecordsTest, UsersFollowTheStageAndRebinding) {
    auto* stage = make<ContainerNode>(ScriptTypeStage);
    auto* bitmap = make<BitmapNode>(ScriptTypeBitmap);
    BitmapData* a = makeBitmapData();
    BitmapData* b = makeBitmapData();
    bitmap->setTexture(a);
    stage->addChildAt(bitmap, 0);
    EXPECT_EQ(a->users, std::vector<int32_t>{idOf(bitmap)});
    bitmap->setTexture(a);
    EXPECT_EQ(a->users.size(), 1u) << "rebinding the same live data registers nothing twice";
    bitmap->setTexture(b);
    EXPECT_TRUE(a->users.empty());
    EXPECT_EQ(b->users, std::vector<int32_t>{idOf(bitmap)});
    stage->removeChild(bitmap);
    EXPECT_TRUE(b->users.empty());
    stage->addChildAt(bitmap, 0);
    // Destroyed while on stage, after being removed and added again.
    NativeRender::destroyNode(idOf(bitmap));
    EXPECT_TRUE(b->users.empty()) << "a destroyed node leaves the users";
}

TEST_F(RecordsTest, SourceKindsAndCompressedBytes) {
    BitmapData* data = makeBitmapData();
    EXPECT_EQ(data->sourceKind, BitmapSourceNone);
    NodeCommandBufferBuilder builder;
    int32_t id = int32_t(data->id);
    builder.setSourceToNativeBitmapData(id, BitmapSourceImage, 12);
    // A companion source records only its id and leaves the kind and value set before.
    builder.setSourceToNativeBitmapData(id, BitmapSourceCompanion, 7);
    ASSERT_TRUE(apply(builder));
    EXPECT_EQ(data->sourceKind, BitmapSourceImage) << "kind 3 leaves the source as it was";
    EXPECT_EQ(data->sourceValue, 12);
    EXPECT_EQ(data->companionId, 7);

    const uint8_t bytes[] = {1, 2, 3};
    // Compressed bytes replace the source kind and value, with the bytes copied and the format
    // kept as given.
    data->setCompressedData(bytes, sizeof bytes, 4, 4, 0, 0x8D64);
    EXPECT_EQ(data->sourceKind, BitmapSourceCompressed);
    EXPECT_EQ(data->sourceValue, 0);
    ASSERT_NE(data->compressedData, nullptr);
    EXPECT_EQ(data->compressedData->bytes.size(), 3u);
    EXPECT_EQ(data->compressedData->internalFormat, 0x8D64);

    NodeCommandBufferBuilder none;
    none.setSourceToNativeBitmapData(id, BitmapSourceNone);
    ASSERT_EQ(none.nextWord(), 2u + 3u) << "kind -1 travels alone";
    ASSERT_TRUE(apply(none));
    EXPECT_EQ(data->sourceKind, BitmapSourceNone);
    // A none source sets the value to -1.
    EXPECT_EQ(data->sourceValue, -1);
}

}  // namespace
}  // namespace velmo::test
