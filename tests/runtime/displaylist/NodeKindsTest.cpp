// [DisplayList] The node kinds: bitmap sizes and scale-9 quads, armature bounds, meshes and
// batches, text properties and runs.

#include <bit>

#include "DisplayListTestSupport.h"
#include "runtime/displaylist/ArmatureDisplayNode.h"
#include "runtime/displaylist/BitmapBatchNode.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo::test {
namespace {

using NodeKindsTest = DisplayListTest;

// Builds a region whose bitmap, texture and source sizes all match, so every expected value below
// comes straight from the picture's size and the node's drawn size.
TextureRegion untrimmed(float width, float height) {
    TextureRegion r;
    r.bitmapWidth = r.textureWidth = r.sourceWidth = width;
    r.bitmapHeight = r.textureHeight = r.sourceHeight = height;
    return r;
}

// Copies the quad at the given index as one block of kQuadFloats floats; the caller must keep the
// index below quadCount, because nothing here checks it.
std::vector<float> quad(const BitmapNode* bitmap, int index) {
    return {bitmap->quads.begin() + index * kQuadFloats, bitmap->quads.begin() + (index + 1) * kQuadFloats};
}

// In each case the first four floats of a quad are its part of the 100 x 100 picture and the next
// four are where it is drawn; the last two equal the region size.
TEST_F(NodeKindsTest, ScaleNineGridSlicesIntoTheQuadsThatFit) {
    struct Case {
        const char* name;
        float drawnWidth;
        Rect grid;
        int quads;
        int checkedQuad;
        std::vector<float> expected;
    } cases[] = {
        // 100 x 100 drawn 200 x 100: the centre column stretches to 180, its source stays 80.
        {"stretched", 200, {10, 10, 80, 80}, 9, 4, {10, 10, 80, 80, 10, 10, 180, 80, 100, 100}},
        {"stretched, bottom right", 200, {10, 10, 80, 80}, 9, 8, {90, 90, 10, 10, 190, 90, 10, 10, 100, 100}},
        // Borders wider than the drawn width: the picture whole.
        {"borders do not fit", 15, {10, 10, 80, 80}, 1, 0, {0, 0, 100, 100, 0, 0, 15, 100, 100, 100}},
        // A zero-width grid line past the picture: one unit wide, one unit in; no right column.
        {"zero width beyond", 100, {120, 10, 0, 80}, 6, 0, {0, 0, 119, 10, 0, 0, 120, 10, 100, 100}},
    };
    // The cases are traced for a 100-wide picture: the grid at x 10, width 80, leaves 10-unit
    // borders on each side, so a drawn width of 200 gives the centre column 200 - 10 - 10 = 180,
    // and the bottom-right quad starts at 200 - 10 = 190.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bitmap = make<BitmapNode>(ScriptTypeBitmap);
        bitmap->region = untrimmed(100, 100);
        bitmap->setTexture(makeBitmapData());
        bitmap->setWidth(c.drawnWidth);
        bitmap->setScale9Grid(c.grid);
        ASSERT_TRUE(bitmap->hasGrid);
        // Quads are only rebuilt here, after the texture, width and grid are all set.
        bitmap->updateQuads();
        ASSERT_EQ(bitmap->quadCount, c.quads);
        ASSERT_EQ(bitmap->quads.size(), size_t(c.quads * kQuadFloats));
        EXPECT_EQ(quad(bitmap, c.checkedQuad), c.expected);
    }
}

// A width of -1 means no explicit width, so the bounds take the width from the data; once setWidth
// runs, the explicit width wins over the region.
TEST_F(NodeKindsTest, BitmapSizeComesFromItsDataOrItsExplicitSize) {
    auto* bitmap = make<BitmapNode>(ScriptTypeBitmap);
    EXPECT_FLOAT_EQ(bitmap->width, -1);
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {0, 0, 0, 0})) << "no data: 0 x 0";
    bitmap->region = untrimmed(64, 32);
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {0, 0, 0, 0})) << "a region without data measures nothing";
    bitmap->setTexture(makeBitmapData());
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {0, 0, 64, 32}));
    bitmap->setWidth(50);
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {0, 0, 50, 32}));
    // Dropping the data keeps the explicit width of 50 but the height, still taken from the data,
    // falls to 0.
    bitmap->setTexture(nullptr);
    EXPECT_TRUE(sameRect(bitmap->getBounds(true), {0, 0, 50, 0}));
}

// The armature's bounds are the union of its children's bounds in its own space, and reading them
// clears boundsDirty.
TEST_F(NodeKindsTest, ArmatureBoundsFollowTheirChildren) {
    auto* armature = make<ArmatureDisplayNode>(ScriptTypeArmatureDisplay);
    auto* slot = make<BitmapNode>(ScriptTypeBitmap);
    BitmapData* data = makeBitmapData();
    slot->region = untrimmed(40, 30);
    slot->setTexture(data);
    slot->setX(5);
    armature->addChildAt(slot, 0);
    EXPECT_TRUE(sameRect(armature->getBounds(true), {5, 0, 40, 30}));
    EXPECT_FALSE(armature->boundsDirty);

    // A moving limb moves the bounds (the cache once only followed mesh children).
    slot->setX(10);
    EXPECT_TRUE(sameRect(armature->getBounds(true), {10, 0, 40, 30}));
    // The new matrix replaces the earlier x of 10 with a translation of 0 and doubles x, so the
    // 40-wide slot becomes 0..80.
    slot->setMatrix(2, 0, 0, 1, 0, 0);
    EXPECT_TRUE(sameRect(armature->getBounds(true), {0, 0, 80, 30}));

    auto* mesh = make<MeshNode>(ScriptTypeMesh);
    mesh->setTexture(data);
    // Only the pairs (-5, -5) and (20, 50) count as points.
    float vertices[] = {-5, -5, 20, 50, 7};  // the odd last float is not a pair
    mesh->setArray(MeshNode::Vertices, vertices, 5);
    armature->addChildAt(mesh, 1);
    // The union runs from x -5 to the slot's 80 and from y -5 to the mesh's 50, giving 85 x 55.
    EXPECT_TRUE(sameRect(armature->getBounds(true), {-5, -5, 85, 55}));
    armature->removeChild(mesh);
    EXPECT_TRUE(sameRect(armature->getBounds(true), {0, 0, 80, 30}));
    slot->setTexture(nullptr);
    EXPECT_TRUE(sameRect(armature->getBounds(true), {0, 0, 0, 0}));
}

// A 50 x 40 region drawn 100 wide is scaled by 2 in x, so offsetX 2 becomes 4 in the drawn
// rectangle while the source rectangle stays 0, 0, 50, 40.
TEST_F(NodeKindsTest, MeshDrawEntryScalesTheRegionToTheMeshSize) {
    auto* mesh = make<MeshNode>(ScriptTypeMesh);
    mesh->region = untrimmed(50, 40);
    mesh->region.offsetX = 2;
    mesh->updateDrawEntry();
    // With no data there is nothing to draw yet, so meshDirty stays set and a later call builds
    // the entry.
    EXPECT_TRUE(mesh->drawEntries.empty());
    EXPECT_TRUE(mesh->meshDirty) << "without data the entry waits";
    BitmapData* data = makeBitmapData();
    mesh->setTexture(data);
    mesh->setWidth(100);
    mesh->updateDrawEntry();
    ASSERT_EQ(mesh->drawEntries.size(), 1u);
    EXPECT_FALSE(mesh->meshDirty);
    EXPECT_EQ(mesh->drawEntries[0].bitmapDataId, data->id);
    std::vector<float> floats(mesh->drawEntries[0].quad, mesh->drawEntries[0].quad + kQuadFloats);
    EXPECT_EQ(floats, (std::vector<float>{0, 0, 50, 40, 4, 0, 100, 40, 50, 40}));
}

// Each batch entry takes ten floats; the second entry's fifth and sixth floats, 30 and 40, become
// the bounds origin, while the width comes from setWidth and the height stays 0.
TEST_F(NodeKindsTest, BitmapBatchBoundsStartAtItsLastEntry) {
    auto* batch = make<BitmapBatchNode>(ScriptTypeBitmapBatch);
    EXPECT_TRUE(sameRect(batch->getBounds(true), {0, 0, 0, 0}));
    float quads[] = {0, 0, 8, 8, 1, 2, 8, 8, 64, 64, 8, 0, 8, 8, 30, 40, 8, 8, 64, 64};
    batch->setEntries(nullptr, quads, 2);
    EXPECT_TRUE(batch->entries.empty()) << "entries without data are dropped";
    BitmapData* data = makeBitmapData();
    batch->setEntries(data, quads, 2);
    ASSERT_EQ(batch->entries.size(), 2u);
    batch->setWidth(100);
    EXPECT_TRUE(sameRect(batch->getBounds(true), {30, 40, 100, 0}));
}

// Payload words for command 151.
std::vector<uint32_t> words(std::initializer_list<uint32_t> values) { return values; }
// The words are zero-filled before the copy, so for "abc" the fourth byte of its single word is 0
// and ends the string.
std::vector<uint32_t> stringWords(std::string_view text) {
    std::vector<uint32_t> out(commandStringWords(text.size()), 0);
    memcpy(out.data(), text.data(), text.size());
    return out;
}

// For TextColor an RGB word is moved up one byte and given full alpha, 0x123456 becoming
// 0x123456FF, and 0xFFFFFFFF stands for no colour and is stored as 0.
TEST_F(NodeKindsTest, TextColoursBecomeRgbaWithNoneAsZero) {
    auto* text = make<TextNode>(ScriptTypeText);
    struct Case {
        int32_t key;
        uint32_t word;
        uint32_t stored;
    } cases[] = {
        {TextColor, 0x123456, 0x123456FF},
        {TextColor, 0xFFFFFFFF, 0},
        {TextStrokeColor, 0x1123456, 0xFF3456FF},
        {TextBorderColor, 0x123456, 0x123456},  // other colours are kept as sent
    };
    // Every case writes into the same node, so each one overwrites the key set before it.
    for (const Case& c : cases) {
        auto payload = words({c.word});
        ASSERT_TRUE(text->setProperty(c.key, payload.data(), 1));
        EXPECT_EQ(text->properties[c.key], c.stored) << "key " << c.key << " word " << std::hex << c.word;
    }
}

// Bold, stroke and font family are set on the node first, so the styled run can inherit them.
TEST_F(NodeKindsTest, TextFlowRunsTakeTheNodesValuesForWhatTheyLeaveOut) {
    auto* text = make<TextNode>(ScriptTypeText);
    auto on = words({1});
    ASSERT_TRUE(text->setProperty(TextBold, on.data(), 1));
    // A float property travels as its raw bit pattern in one word.
    auto stroke = words({std::bit_cast<uint32_t>(2.5f)});
    ASSERT_TRUE(text->setProperty(TextStroke, stroke.data(), 1));
    // The family name is looked up in the custom font map while setProperty runs; the map is
    // cleared before the check, which shows the stored path does not depend on a later lookup.
    customFontMap()["Brand"] = "/fonts/brand.ttf";
    auto family = stringWords("Brand");
    ASSERT_TRUE(text->setProperty(TextFontFamily, family.data(), uint32_t(family.size())));
    customFontMap().clear();
    EXPECT_EQ(text->fontFamily, "/fonts/brand.ttf");

    NodeCommandBufferBuilder builder;
    TextFlowRun plain;
    plain.text = "plain ";
    TextFlowRun styled;
    styled.styled = true;
    styled.textColor = 0xFF0000;
    // A size of -1 is kept as -1 in the run's format rather than replaced by a node value.
    styled.size = -1;
    styled.text = "bold";
    TextFlowRun both[] = {plain, styled};
    builder.setTextFlow(idOf(text), both);
    // Clearing layoutDirty first shows that applying the flow is what marks the layout.
    text->layoutDirty = 0;
    ASSERT_TRUE(apply(builder));
    ASSERT_EQ(text->runs.size(), 2u);
    EXPECT_EQ(text->runs[0].text, "plain ");
    EXPECT_EQ(text->runs[0].format, nullptr);
    // The unstyled run gets no format, while the styled one gets a format that mixes its own
    // colour, turned to RGBA, with the node's bold, stroke and family.
    const TextFormat& format = *text->runs[1].format;
    EXPECT_EQ(text->runs[1].text, "bold");
    EXPECT_EQ(format.bold, 1) << "bold -1 takes the node's bold";
    EXPECT_EQ(format.italic, 0);
    EXPECT_FLOAT_EQ(format.stroke, 2.5f);
    EXPECT_FLOAT_EQ(format.size, -1) << "size -1 waits for the layout";
    EXPECT_EQ(format.textColor, 0xFF0000FFu);
    EXPECT_EQ(format.strokeColor, 0u);
    EXPECT_EQ(format.fontFamily, "/fonts/brand.ttf");
    EXPECT_TRUE(text->layoutDirty);

    // Setting plain text replaces both flow runs with a single run holding that text.
    auto plainText = stringWords("abc");
    ASSERT_TRUE(text->setProperty(TextText, plainText.data(), 1));
    ASSERT_EQ(text->runs.size(), 1u);
    EXPECT_EQ(text->runs[0].text, "abc");
    EXPECT_EQ(text->text, "abc");
}

// A width change marks both the layout and the texture, and the field width is stored as a float
// property.
TEST_F(NodeKindsTest, TextFieldSizeChangesAskForANewLayout) {
    auto* text = make<TextNode>(ScriptTypeText);
    text->layoutDirty = 0;
    text->textureDirty = 0;
    text->setWidth(120);
    EXPECT_TRUE(text->layoutDirty) << "new line breaks for a new width";
    EXPECT_TRUE(text->textureDirty);
    EXPECT_FLOAT_EQ(text->propertyFloat(TextFieldWidth), 120);
    text->layoutDirty = 0;
    text->textureDirty = 0;
    // Setting the width it already has leaves both flags clear.
    text->setWidth(120);
    EXPECT_FALSE(text->layoutDirty) << "the same width changes nothing";
    text->setHeight(40);
    EXPECT_TRUE(text->layoutDirty);
    EXPECT_FLOAT_EQ(text->propertyFloat(TextFieldHeight), 40);
}

// Each bad payload returns false and leaves the properties exactly as they were, byte for byte.
TEST_F(NodeKindsTest, ShortOrUnterminatedTextPayloadsChangeNothing) {
    auto* text = make<TextNode>(ScriptTypeText);
    uint32_t before[kTextPropertyWords];
    memcpy(before, text->properties, sizeof before);
    uint32_t noNul = 0x61616161;  // "aaaa" with no NUL in its one word
    EXPECT_FALSE(text->setProperty(TextText, &noNul, 1));
    EXPECT_FALSE(text->setProperty(TextColor, nullptr, 0));
    // The first word promises three runs, but only two more words follow.
    auto flow = words({3, 0, 0x61});  // three runs promised, one given
    EXPECT_FALSE(text->setProperty(TextFlow, flow.data(), uint32_t(flow.size())));
    // The node keeps its single default run after the rejected flow.
    EXPECT_EQ(text->runs.size(), 1u);
    EXPECT_EQ(memcmp(before, text->properties, sizeof before), 0);
    // Keys outside the 28 words are ignored.
    auto payload = words({7});
    // Out-of-range keys, both above and below, return true yet change nothing.
    EXPECT_TRUE(text->setProperty(28, payload.data(), 1));
    EXPECT_TRUE(text->setProperty(-1, payload.data(), 1));
    EXPECT_EQ(memcmp(before, text->properties, sizeof before), 0);
}

}  // namespace
}  // namespace velmo::test
