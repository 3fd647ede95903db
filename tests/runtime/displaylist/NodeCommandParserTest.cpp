// [DisplayList] The node command buffer: every command's effect and length, the writer's
// encodings, unknown commands, and buffers whose counts and lengths lie.

#include <bit>
#include <functional>
#include <set>

#include "DisplayListTestSupport.h"
#include "runtime/displaylist/ArmatureDisplayNode.h"
#include "runtime/displaylist/BitmapBatchNode.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/GraphicsContainerNode.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo::test {
namespace {

// A texture that counts its references.
struct CountedTexture : NodeTexture {
    // release never deletes, and the count starts at 1 for the test's own stack object. A count
    // back at 1 after the holders let go shows each retain was matched by a release.
    void retain() override { ++references; }
    void release() override { --references; }
    int references = 1;
};

// One node of every kind, a filter and a bitmap data, with a few links between them.
struct World {
    ContainerNode* stage;
    ContainerNode* container;
    BitmapNode* bitmap;
    BitmapNode* otherBitmap;
    TextNode* text;
    GraphicsNode* graphics;
    GraphicsContainerNode* graphicsContainer;
    BitmapBatchNode* batch;
    MeshNode* mesh;
    ArmatureDisplayNode* armature;
    RecordingEmitter* emitter;
    DisplayObject* sentinel;  // the command after each case's command writes to it
    FilterRecord* filter;
    BitmapData* data;
    // Keeps a counted reference to the data's ref, so after command 172 disposes the data the
    // check can still see its target cleared.
    CountedRef<BitmapDataRef> dataRef;
    // The bitmap's handle in every world. Command 140 is checked by its destroyedCalls, and 142
    // uses filterHandle the same way.
    RecordingHandle nodeHandle;
    RecordingHandle filterHandle;
};

class NodeCommandParserTest : public DisplayListTest {
protected:
    // Worlds stay until the test's nodes are gone: the nodes point at their handles.
    World* makeWorld() {
        // Each World sits behind a unique_ptr, so growing the vector never moves it, and the
        // handle addresses given to nodes below stay valid.
        World* w = worlds.emplace_back(std::make_unique<World>()).get();
        w->stage = make<ContainerNode>(ScriptTypeStage);
        w->container = make<ContainerNode>(ScriptTypeContainer);
        w->bitmap = make<BitmapNode>(ScriptTypeBitmap);
        w->otherBitmap = make<BitmapNode>(ScriptTypeBitmap);
        w->text = make<TextNode>(ScriptTypeText);
        w->graphics = make<GraphicsNode>(ScriptTypeGraphics);
        w->graphicsContainer = make<GraphicsContainerNode>(ScriptTypeGraphicsContainer);
        w->batch = make<BitmapBatchNode>(ScriptTypeBitmapBatch);
        w->mesh = make<MeshNode>(ScriptTypeMesh);
        w->armature = make<ArmatureDisplayNode>(ScriptTypeArmatureDisplay);
        w->emitter = makeEmitter();
        w->sentinel = make(ScriptTypeContainer);
        w->filter = makeFilter();
        w->data = makeBitmapData();
        w->dataRef = CountedRef<BitmapDataRef>(w->data->ref);
        // Only stage, container and the two bitmaps form a tree: bitmap at index 0 and otherBitmap
        // at 1. The other nodes stay unattached.
        w->stage->addChildAt(w->container, 0);
        w->container->addChildAt(w->bitmap, 0);
        w->container->addChildAt(w->otherBitmap, 1);
        w->bitmap->handle = &w->nodeHandle;
        w->filter->handle = &w->filterHandle;
        return w;
    }

private:
    std::vector<std::unique_ptr<World>> worlds;
};

using Write = std::function<void(NodeCommandBufferBuilder&, World&)>;
using Check = std::function<void(World&)>;
// number is the code the written command must start with. write emits exactly that one command,
// sometimes after setting state directly. check asserts the command's effect on the world.
struct CommandCase {
    int number;
    Write write;
    Check check;
};

// Reads a stored word as the float it holds, for gradient data kept as words.
float f(uint32_t word) { return std::bit_cast<float>(word); }

std::vector<CommandCase> commandCases() {
    return {
        {2, [](auto& b, World& w) { b.removeChild(idOf(w.container), idOf(w.bitmap)); },
         [](World& w) { EXPECT_EQ(w.container->children, std::vector<DisplayObject*>{w.otherBitmap}); }},
        {3, [](auto& b, World& w) { b.addChildAt(idOf(w.container), idOf(w.text), 1); },
         [](World& w) {
             EXPECT_EQ(w.container->children[1], w.text);
             EXPECT_TRUE(w.text->onStage);
         }},
        {4, [](auto& b, World& w) { b.swapChild(idOf(w.container), 0, 1); },
         [](World& w) { EXPECT_EQ(w.container->children[0], w.otherBitmap); }},
        {5,
         [](auto& b, World& w) {
             // otherBitmap is moved to y 50 so mode 2 has an order to change; the check expects it
             // first afterwards.
             w.otherBitmap->setY(50);
             b.setChildrenSortMode(idOf(w.container), 2);
         },
         [](World& w) {
             EXPECT_EQ(w.container->childrenSortMode, 2u);
             EXPECT_EQ(w.container->children[0], w.otherBitmap);
         }},
        {101, [](auto& b, World& w) { b.setX(idOf(w.bitmap), 5); }, [](World& w) { EXPECT_EQ(w.bitmap->x, 5); }},
        {102, [](auto& b, World& w) { b.setY(idOf(w.bitmap), 6); }, [](World& w) { EXPECT_EQ(w.bitmap->y, 6); }},
        {103, [](auto& b, World& w) { b.setRotation(idOf(w.bitmap), 90); },
         [](World& w) { EXPECT_EQ(w.bitmap->rotation, 90); }},
        {104, [](auto& b, World& w) { b.setScaleX(idOf(w.bitmap), 2); },
         [](World& w) { EXPECT_EQ(w.bitmap->scaleX, 2); }},
        {105, [](auto& b, World& w) { b.setScaleY(idOf(w.bitmap), 3); },
         [](World& w) { EXPECT_EQ(w.bitmap->scaleY, 3); }},
        {106, [](auto& b, World& w) { b.setSkewX(idOf(w.bitmap), 30); },
         [](World& w) { EXPECT_EQ(w.bitmap->skewXDegrees, 30); }},
        {107, [](auto& b, World& w) { b.setSkewY(idOf(w.bitmap), 40); },
         [](World& w) { EXPECT_EQ(w.bitmap->skewYDegrees, 40); }},
        {108, [](auto& b, World& w) { b.setAlpha(idOf(w.bitmap), 0.5f); },
         [](World& w) { EXPECT_EQ(w.bitmap->alpha, 0.5f); }},
        {114, [](auto& b, World& w) { b.setWidth(idOf(w.bitmap), 70); },
         [](World& w) {
             EXPECT_EQ(w.bitmap->getWidth(), 70);
             // Changing a bitmap's width also marks its quads dirty.
             EXPECT_TRUE(w.bitmap->quadsDirty);
         }},
        {115, [](auto& b, World& w) { b.setHeight(idOf(w.text), 80); },
         [](World& w) { EXPECT_EQ(w.text->propertyFloat(TextFieldHeight), 80); }},
        {116, [](auto& b, World& w) { b.setAnchorOffsetX(idOf(w.bitmap), 7); },
         [](World& w) { EXPECT_EQ(w.bitmap->anchorOffsetX, 7); }},
        {117, [](auto& b, World& w) { b.setAnchorOffsetY(idOf(w.bitmap), 8); },
         [](World& w) { EXPECT_EQ(w.bitmap->anchorOffsetY, 8); }},
        {118, [](auto& b, World& w) { b.setVisible(idOf(w.bitmap), false); },
         [](World& w) { EXPECT_EQ(w.bitmap->visible, 0); }},
        {124, [](auto& b, World& w) { b.setScale9Grid(idOf(w.bitmap), {1, 2, 3, 4}); },
         [](World& w) {
             EXPECT_TRUE(w.bitmap->hasGrid);
             EXPECT_TRUE(sameRect(w.bitmap->scale9Grid, {1, 2, 3, 4}));
         }},
        {125,
         [](auto& b, World& w) {
             // The parent sorts by y and caches as a bitmap, and both cache flags start cleared,
             // so the check proves setMatrix dirties the container and the stage above it.
             // Translating to y 60 puts bitmap below otherBitmap at y 0, so it sorts last.
             w.container->setChildrenSortMode(SortIncreasingY);
             w.container->setCacheAsBitmap(true);
             w.container->cacheDirty = 0;
             w.stage->cacheDirty = 0;
             b.setMatrix(idOf(w.bitmap), {1, 0, 0, 1, 5, 60});
         },
         [](World& w) {
             EXPECT_EQ(w.bitmap->y, 60);
             EXPECT_TRUE(w.container->cacheDirty) << "the cached container's picture shows the child moved";
             EXPECT_TRUE(w.stage->cacheDirty);
             EXPECT_EQ(w.container->children.back(), w.bitmap) << "a y-sorted parent reorders the moved child";
         }},
        {126, [](auto& b, World& w) { b.setBlendMode(idOf(w.bitmap), 2); },
         [](World& w) { EXPECT_EQ(w.bitmap->blendMode, 2); }},
        {127, [](auto& b, World& w) { b.setMaskRect(idOf(w.bitmap), {1, 2, 3, 4}); },
         [](World& w) { EXPECT_TRUE(sameRect(w.bitmap->maskRect, {1, 2, 3, 4})); }},
        {128, [](auto& b, World& w) { b.setScrollRect(idOf(w.bitmap), {5, 6, 7, 8}); },
         [](World& w) { EXPECT_TRUE(sameRect(w.bitmap->scrollRect, {5, 6, 7, 8})); }},
        {131, [](auto& b, World& w) { b.setMask(idOf(w.bitmap), idOf(w.graphics)); },
         [](World& w) {
             EXPECT_EQ(w.bitmap->mask, w.graphics);
             EXPECT_EQ(w.graphics->maskOwner, w.bitmap);
         }},
        {134,
         [](auto& b, World& w) {
             int32_t ids[] = {idOf(w.sentinel), int32_t(w.filter->id)};  // a node id names no filter
             b.setFilters(idOf(w.bitmap), ids);
         },
         [](World& w) { EXPECT_EQ(w.bitmap->filters, (std::vector<FilterRecord*>{nullptr, w.filter})); }},
        {135, [](auto& b, World& w) { b.setCacheAsBitmap(idOf(w.container), true); },
         [](World& w) {
             EXPECT_TRUE(w.container->cacheAsBitmap);
             EXPECT_TRUE(w.container->cacheDirty);
         }},
        {136, [](auto& b, World& w) { b.setFilterPadding(int32_t(w.filter->id), 1, 2, 3, 4); },
         [](World& w) {
             // The four padding values arrive in order, and the fourth is read back as
             // paddingRight.
             EXPECT_EQ(w.filter->paddingRight, 4);
             EXPECT_TRUE(w.filter->hasPadding);
         }},
        {137, [](auto& b, World& w) { b.setIsTyping(idOf(w.text), true); },
         [](World& w) { EXPECT_TRUE(w.text->isTyping); }},
        {140, [](auto& b, World& w) { b.releaseNode(idOf(w.bitmap)); },
         [](World& w) {
             // Releasing the bitmap takes it out of its parent and destroys its handle once, while
             // its sibling stays registered.
             EXPECT_EQ(findDisplayObject(idOf(w.otherBitmap)), w.otherBitmap);
             EXPECT_EQ(w.container->children, std::vector<DisplayObject*>{w.otherBitmap});
             EXPECT_EQ(w.nodeHandle.destroyedCalls, 1);
         }},
        {142, [](auto& b, World& w) { b.releaseFilter(int32_t(w.filter->id)); },
         [](World& w) { EXPECT_EQ(w.filterHandle.destroyedCalls, 1); }},
        {144, [](auto& b, World& w) { b.setMeshArray(NodeCommand::setMeshVertices, idOf(w.mesh), std::vector<float>{1, 2, 3, 4}); },
         [](World& w) { EXPECT_EQ(w.mesh->vertices, (std::vector<float>{1, 2, 3, 4})); }},
        {145, [](auto& b, World& w) { b.setMeshArray(NodeCommand::setMeshIndices, idOf(w.mesh), std::vector<float>{0, 1, 2}); },
         [](World& w) { EXPECT_EQ(w.mesh->indices, (std::vector<uint32_t>{0, std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(2.0f)})); }},
        {146, [](auto& b, World& w) { b.setMeshArray(NodeCommand::setMeshUvs, idOf(w.mesh), std::vector<float>{0.5f, 1}); },
         [](World& w) {
             EXPECT_EQ(w.mesh->uvs, (std::vector<float>{0.5f, 1}));
             EXPECT_TRUE(w.mesh->meshDirty);
         }},
        {148, [](auto& b, World& w) { b.disposeGraphicData(idOf(w.graphics)); },
         [](World& w) {
             // Disposing graphic data drops the node's texture reference and marks it for
             // redrawing; the test body checks the shared texture's count afterwards.
             EXPECT_FALSE(w.graphics->texture);
             EXPECT_TRUE(w.graphics->graphicsDirty);
         }},
        {149, [](auto& b, World& w) { b.disposeTextData(idOf(w.text)); },
         [](World& w) {
             EXPECT_FALSE(w.text->texture);
             EXPECT_TRUE(w.text->layoutDirty);
         }},
        {150, [](auto& b, World& w) { b.setBitmapFillMode(idOf(w.bitmap), FillRepeat); },
         [](World& w) { EXPECT_EQ(w.bitmap->fillMode, FillRepeat); }},
        {151, [](auto& b, World& w) { b.setTextFloat(idOf(w.text), TextFontSize, 12); },
         [](World& w) { EXPECT_EQ(w.text->propertyFloat(TextFontSize), 12); }},
        {152, [](auto& b, World& w) { b.setBeginFill(idOf(w.graphics), 0x123456, 0.5f); },
         [](World& w) { EXPECT_EQ(static_cast<FillPath*>(w.graphics->currentFill)->colour, 0x1234567Fu); }},
        {153,
         [](auto& b, World& w) {
             uint32_t colours[] = {0xFF0000, 0x0000FF};
             float alphas[] = {1, 0.5f}, ratios[] = {0, 255};
             b.setBeginGradientFill(idOf(w.graphics), true, colours, alphas, ratios, {1, 0, 0, 1, 0, 0});
         },
         [](World& w) {
             // Ten words: six geometry words, then two (offset, colour) stops at words 6–7 and
             // 8–9. The second ratio, 255, becomes offset 1.0 at data[8], and 0x0000FF at alpha
             // 0.5 becomes 0x0000FF7F at data[9].
             auto* fill = static_cast<GradientFillPath*>(w.graphics->currentFill);
             ASSERT_EQ(fill->kind, GraphicsPathGradientFill);
             EXPECT_EQ(fill->data.size(), 10u);
             EXPECT_EQ(f(fill->data[0]), 819.2f);
             EXPECT_EQ(f(fill->data[8]), 1.0f);
             EXPECT_EQ(fill->data[9], 0x0000FF7Fu);
         }},
        {154,
         [](auto& b, World& w) {
             // A fill is started directly so endFill has one to end. Its path stays in the list
             // while currentFill goes back to null.
             w.graphics->beginFill(0, 1);
             b.setEndFill(idOf(w.graphics));
         },
         [](World& w) {
             EXPECT_EQ(w.graphics->currentFill, nullptr);
             EXPECT_EQ(w.graphics->paths.size(), 1u);
         }},
        {155, [](auto& b, World& w) { b.setLineStyle(idOf(w.graphics), 3, 0xFF, 1); },
         [](World& w) { EXPECT_EQ(w.graphics->currentStroke->thickness, 3); }},
        {156, [](auto& b, World& w) { b.setDrawRect(idOf(w.graphics), 1, 2, 3, 4); },
         [](World& w) { EXPECT_TRUE(sameRect(w.graphics->bounds, {1, 2, 3, 4})); }},
        {157, [](auto& b, World& w) { b.setDrawRoundRect(idOf(w.graphics), 0, 0, 10, 10, 2, 2); },
         [](World& w) { EXPECT_TRUE(sameRect(w.graphics->bounds, {0, 0, 10, 10})); }},
        {158, [](auto& b, World& w) { b.setDrawCircle(idOf(w.graphics), 0, 0, 10); },
         [](World& w) { EXPECT_TRUE(sameRect(w.graphics->bounds, {-11, -11, 23, 23})); }},
        {159, [](auto& b, World& w) { b.setDrawEllipse(idOf(w.graphics), 0, 0, 10, 4); },
         [](World& w) { EXPECT_TRUE(sameRect(w.graphics->bounds, {-1, -1, 13, 7})); }},
        {160, [](auto& b, World& w) { b.setMoveTo(idOf(w.graphics), 3, 4); },
         [](World& w) { EXPECT_EQ(w.graphics->penX, 3); }},
        {161, [](auto& b, World& w) { b.setLineTo(idOf(w.graphics), 3, 4); },
         [](World& w) { EXPECT_TRUE(sameRect(w.graphics->bounds, {3, 4, 0, 0})); }},
        {162, [](auto& b, World& w) { b.setCurveTo(idOf(w.graphics), 1, 2, 3, 4); },
         [](World& w) { EXPECT_TRUE(sameRect(w.graphics->bounds, {1, 2, 2, 2})); }},
        {163, [](auto& b, World& w) { b.setCubicCurveTo(idOf(w.graphics), 1, 2, 5, 6, 3, 4); },
         [](World& w) { EXPECT_TRUE(sameRect(w.graphics->bounds, {1, 2, 4, 4})); }},
        {164, [](auto& b, World& w) { b.setDrawArc(idOf(w.graphicsContainer), 0, 0, 10, 0, 1.5707964f, false); },
         [](World& w) {
             // Aimed at the graphics container's id, the arc lands in its own graphics object, and
             // the container's cache is marked dirty.
             EXPECT_TRUE(sameRect(w.graphicsContainer->graphics->bounds, {0, 0, 10, 10}, 1));
             EXPECT_TRUE(w.graphicsContainer->cacheDirty) << "the container's own drawing changed";
         }},
        {165,
         [](auto& b, World& w) {
             // A fill is made first so clear has a path to remove.
             w.graphics->beginFill(0, 1);
             b.setGraphicsClear(idOf(w.graphics));
         },
         [](World& w) { EXPECT_TRUE(w.graphics->paths.empty()); }},
        {166, [](auto& b, World& w) { b.setSourceToNativeBitmapData(int32_t(w.data->id), 1, 9); },
         [](World& w) {
             EXPECT_EQ(w.data->sourceKind, 1);
             EXPECT_EQ(w.data->sourceValue, 9);
         }},
        {167,
         [](auto& b, World& w) {
             // The region is written to the node the id names, here the mesh, not to a bitmap
             // data.
             TextureRegion r;
             r.textureWidth = 40;
             r.rotated = 1;
             b.setValuesToNativeBitmapData(idOf(w.mesh), r);
         },
         [](World& w) {
             EXPECT_EQ(w.mesh->region.textureWidth, 40);
             EXPECT_EQ(w.mesh->region.rotated, 1u);
         }},
        {168, [](auto& b, World& w) { b.setTexture(idOf(w.bitmap), int32_t(w.data->id)); },
         [](World& w) {
             // Setting a texture also records the bitmap's id among the data's users.
             EXPECT_EQ(liveBitmapData(w.bitmap->bitmapData), w.data);
             EXPECT_EQ(w.data->users, std::vector<int32_t>{idOf(w.bitmap)});
         }},
        {169, [](auto& b, World& w) { b.setBitmapDataToMesh(idOf(w.mesh), int32_t(w.data->id)); },
         [](World& w) { EXPECT_EQ(liveBitmapData(w.mesh->bitmapData), w.data); }},
        {170, [](auto& b, World& w) { b.setBitmapDataToParticle(idOf(w.emitter), int32_t(w.data->id)); },
         [](World& w) { EXPECT_EQ(liveBitmapData(w.emitter->bitmapData), w.data); }},
        {171,
         [](auto& b, World& w) {
             // Twenty floats make two entries of ten; entries[1] must carry the data id and, as
             // quad[9], the last of its ten values.
             std::vector<float> quads(20, 2.0f);
             b.setDataToBitmapNode(idOf(w.batch), int32_t(w.data->id), quads);
         },
         [](World& w) {
             ASSERT_EQ(w.batch->entries.size(), 2u);
             EXPECT_EQ(w.batch->entries[1].bitmapDataId, w.data->id);
             EXPECT_EQ(w.batch->entries[1].quad[9], 2.0f);
         }},
        {172, [](auto& b, World& w) { b.disposeNativeBitmapData(int32_t(w.data->id)); },
         [](World& w) { EXPECT_EQ(w.dataRef->target, nullptr) << "the data is gone; references see that"; }},
        {173,
         [](auto& b, World& w) {
             // One uniform, "a", with value block {2, 0, 0}. Writing two values at uniform 0
             // leaves the 2 and replaces the zeros, giving {2, 5, 6}.
             w.filter->setUniformNames("a ");
             double block[] = {2, 0, 0};
             w.filter->setUniformValues(block, 3);
             double values[] = {5, 6};
             b.setFilterUniform(int32_t(w.filter->id), 0, values);
         },
         [](World& w) { EXPECT_EQ(w.filter->values, (std::vector<double>{2, 5, 6})); }},
        {174, [](auto& b, World& w) { b.setFilterShaders(int32_t(w.filter->id), FilterCustom, "vs", "fs", "u v "); },
         [](World& w) {
             EXPECT_EQ(w.filter->type, FilterCustom);
             EXPECT_EQ(w.filter->vertexSource, "vs");
             EXPECT_EQ(w.filter->fragmentSource, "fs");
             // The names string "u v " declares two uniforms, split on spaces.
             EXPECT_EQ(w.filter->uniforms.size(), 2u);
         }},
        {175,
         [](auto& b, World& w) {
             double values[] = {1, 0.25};
             b.setFilterValues(int32_t(w.filter->id), values);
         },
         [](World& w) { EXPECT_EQ(w.filter->values, (std::vector<double>{1, 0.25})); }},
        {176,
         [](auto& b, World& w) {
             // With sortable children, the new zIndex reorders at once and bitmap moves to the
             // end.
             w.container->setSortableChildren(true);
             b.setZIndex(idOf(w.bitmap), 3);
         },
         [](World& w) {
             EXPECT_EQ(w.bitmap->zIndex, 3);
             EXPECT_EQ(w.container->children.back(), w.bitmap);
         }},
        {177,
         [](auto& b, World& w) {
             // zIndex is set on the field directly, so only the sortChildren command can move the
             // bitmap to the end.
             w.bitmap->zIndex = 9;
             b.sortChildren(idOf(w.container));
         },
         [](World& w) { EXPECT_EQ(w.container->children.back(), w.bitmap); }},
        {178, [](auto& b, World& w) { b.setSortableChildren(idOf(w.container), true); },
         [](World& w) { EXPECT_TRUE(w.container->sortableChildren); }},
        {179, [](auto& b, World& w) { b.setTint(idOf(w.bitmap), 0x112233); },
         [](World& w) { EXPECT_EQ(w.bitmap->tint, 0x00332211u); }},
        {180, [](auto& b, World& w) { b.setSmoothing(idOf(w.batch), false); },
         [](World& w) { EXPECT_EQ(w.batch->smoothing, 0); }},
        {901,
         [](auto& b, World& w) { b.setParticleConfig(idOf(w.emitter), std::vector<float>{3, 10}); },
         [](World& w) {
             // The emitter records each call it receives; config passes the floats through
             // unchanged.
             EXPECT_EQ(w.emitter->calls, std::vector<std::string>{"config"});
             EXPECT_EQ(w.emitter->configs[0], (std::vector<float>{3, 10}));
         }},
        {903, [](auto& b, World& w) { b.setStopToParticle(idOf(w.emitter), true); },
         [](World& w) { EXPECT_EQ(w.emitter->calls, std::vector<std::string>{"stop clear"}); }},
        {904, [](auto& b, World& w) { b.setStartToParticle(idOf(w.emitter), std::vector<float>{}); },
         [](World& w) { EXPECT_EQ(w.emitter->calls, (std::vector<std::string>{"config", "start"})); }},
    };
}

// Each case runs in a fresh world. The graphics and text nodes share one stack texture, so after
// their references are dropped a count of 1 shows that commands 148 and 149 released what they let
// go of.
TEST_F(NodeCommandParserTest, EveryCommandChangesItsStateAndTakesItsLength) {
    std::set<int> covered;
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(testing::Message() << "command " << c.number);
        covered.insert(c.number);
        auto world = makeWorld();
        CountedTexture texture;
        world->graphics->texture = CountedRef<NodeTexture>(&texture);
        world->text->texture = CountedRef<NodeTexture>(&texture);
        NodeCommandBufferBuilder builder;
        c.write(builder, *world);
        // Every later command still lands: the case's command took exactly its length.
        builder.setAlpha(idOf(world->sentinel), 0.25f);
        ASSERT_TRUE(apply(builder));
        EXPECT_EQ(world->sentinel->alpha, 0.25f);
        c.check(*world);
        world->graphics->texture.reset();
        world->text->texture.reset();
        EXPECT_EQ(texture.references, 1);
    }
    // The codes expected to have a case; a missing or extra case makes the two sets differ.
    std::set<int> all = {2,   3,   4,   5,   101, 102, 103, 104, 105, 106, 107, 108, 114, 115, 116, 117, 118,
                         124, 125, 126, 127, 128, 131, 134, 135, 136, 137, 140, 142, 144, 145, 146, 148, 149,
                         150, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166,
                         167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 901, 903, 904};
    EXPECT_EQ(covered, all);
}

// Each command aimed at an id that names nothing, or at a node of a kind it does not apply to,
// is skipped with its full length (the particle commands log that).
TEST_F(NodeCommandParserTest, MissingAndWrongKindTargetsSkipTheirFullLength) {
    for (const CommandCase& c : commandCases()) {
        for (bool missing : {true, false}) {
            SCOPED_TRACE(testing::Message() << "command " << c.number << (missing ? ", missing target" : ", decoy"));
            auto world = makeWorld();
            DisplayObject* decoy = make(ScriptTypeContainer);
            NodeCommandBufferBuilder builder;
            // The index where the case's command will start: its code sits there and its target id
            // at the next word.
            uint32_t start = builder.nextWord();
            c.write(builder, *world);
            ASSERT_EQ(builder.commandCount(), 1u) << "each case writes its one command";
            builder.setAlpha(idOf(world->sentinel), 0.5f);
            std::vector<uint32_t> words = builder.take();
            ASSERT_EQ(int32_t(words[start]), c.number);
            // Overwrites the target id with an id that names nothing, or with a plain container.
            words[start + 1] = missing ? 999999u : uint32_t(idOf(decoy));
            logs.clear();
            ASSERT_TRUE(apply(words));
            EXPECT_EQ(world->sentinel->alpha, 0.5f);
            // Only 901 and 904 log when they skip; every other command, 903 included, skips
            // without that line.
            bool particle = c.number == 901 || c.number == 904;
            EXPECT_EQ(logs.contains("error: cmdbuffer mdIndex = " + std::to_string(c.number) + " error"), particle);
        }
    }
}

// Code 109 is not a command, so the parse stops there. The setX before it holds, the one after
// never runs, and apply reports failure.
TEST_F(NodeCommandParserTest, AnUnknownCommandEndsTheParseAndKeepsWhatCameBefore) {
    DisplayObject* node = make(ScriptTypeContainer);
    NodeCommandBufferBuilder builder;
    builder.setX(idOf(node), 1);
    builder.raw({109, uint32_t(idOf(node)), 0});
    builder.setX(idOf(node), 2);
    EXPECT_FALSE(apply(builder));
    EXPECT_EQ(node->x, 1);
    EXPECT_TRUE(logs.contains("undefined cmd id: 109 "));
    // Gaps between known codes, codes just past each range, and values with the top bit set. The
    // log prints each as a signed int, so 0xFFFFFFFF appears as -1.
    for (uint32_t unknown : {0u, 1u, 6u, 100u, 113u, 119u, 123u, 129u, 130u, 132u, 133u, 138u, 139u, 141u, 143u,
                             147u, 181u, 900u, 902u, 905u, 0xFFFFFFFFu, 0x80000000u, 0x80000040u}) {
        logs.clear();
        NodeCommandBufferBuilder other;
        other.raw({unknown, uint32_t(idOf(node))});
        other.setX(idOf(node), 3);
        EXPECT_FALSE(apply(other)) << unknown;
        EXPECT_TRUE(logs.contains("undefined cmd id: " + std::to_string(int32_t(unknown)) + " ")) << unknown;
    }
    EXPECT_EQ(node->x, 1);
}

TEST_F(NodeCommandParserTest, EmptyBuffersDoNothing) {
    DisplayObject* node = make(ScriptTypeContainer);
    // Word 1 gives the buffer's length in words, here just the two-word header, so nothing is
    // parsed.
    EXPECT_TRUE(apply(std::vector<uint32_t>{0, 2}));
    // Word 1 is 0, so the setX that follows lies outside the stated length and is ignored.
    EXPECT_TRUE(apply(std::vector<uint32_t>{0, 0, 101, uint32_t(idOf(node)), std::bit_cast<uint32_t>(5.0f)}));
    // A single word, shorter than the header, counts as empty too.
    EXPECT_TRUE(apply(std::vector<uint32_t>{7}));
    // A null pointer with zero bytes succeeds as an empty buffer.
    EXPECT_TRUE(NodeCommandParser::parse(*root, nullptr, 0));
    EXPECT_EQ(node->x, 0);
    EXPECT_TRUE(logs.lines().empty());
}

// Ids past the last node, 0 and -1 name nothing. Each of those setX commands is skipped as code,
// id and value, so the last one still reaches the node.
TEST_F(NodeCommandParserTest, SetXOnAMissingIdSkipsItsThreeWords) {
    DisplayObject* node = make(ScriptTypeContainer);
    NodeCommandBufferBuilder builder;
    builder.setX(idOf(node) + 1000, 5);
    builder.setX(0, 5);
    builder.setX(-1, 5);
    builder.setX(idOf(node), 7);
    EXPECT_TRUE(apply(builder));
    EXPECT_EQ(node->x, 7);
}

TEST_F(NodeCommandParserTest, UniformValuesArePaddedToAnEvenWord) {
    FilterRecord* filter = makeFilter();
    // One uniform, "a"; its block {2, 0, 0} keeps the 2 in front of the values written.
    filter->setUniformNames("a ");
    for (bool afterTwoWords : {false, true}) {
        SCOPED_TRACE(afterTwoWords ? "values at an even word" : "values after a pad word");
        double block[] = {2, 0, 0};
        filter->setUniformValues(block, 3);
        NodeCommandBufferBuilder builder;
        if (afterTwoWords)
            builder.sortChildren(0);  // two words: 173 then starts at word 4, its values at 8
        else
            builder.setAlpha(0, 1);  // three words: 173 starts at word 5, its values would be at 9
        uint32_t start = builder.nextWord();
        double values[] = {1.5, -2.25};
        builder.setFilterUniform(int32_t(filter->id), 0, values);
        const std::vector<uint32_t>& words = builder.buffer();
        // The values follow four words: code, id, uniform index and count. pad is 1 exactly when
        // the values would begin on an odd word, which keeps the doubles on 8-byte boundaries
        // within the buffer.
        uint32_t pad = (start + 4) % 2;
        // Two doubles fill four words after the pad.
        EXPECT_EQ(words.size(), start + 4 + pad + 4);
        if (pad) {
            EXPECT_EQ(words[start + 4], 0u);
        }
        double first;
        // The first double is read back bit for bit from the words after the pad.
        memcpy(&first, &words[start + 4 + pad], 8);
        EXPECT_EQ(first, 1.5);
        ASSERT_TRUE(apply(builder));
        EXPECT_EQ(filter->values, (std::vector<double>{2, 1.5, -2.25}));
    }
    // No value, no pad.
    NodeCommandBufferBuilder empty;
    empty.setAlpha(0, 1);
    empty.setFilterValues(int32_t(filter->id), {});
    // setAlpha ends at word 4, so this command's code, id and count take words 5 to 7. With no
    // values there is nothing to align.
    EXPECT_EQ(empty.nextWord(), 5u + 3u);
}

TEST_F(NodeCommandParserTest, TextStringsTakeTheirBytesAndANul) {
    auto* text = make<TextNode>(ScriptTypeText);
    struct Case {
        std::string value;
        uint32_t payloadWords;
    } cases[] = {{"abc", 1}, {"abcd", 2}, {"", 1}, {"\xe4\xbd\xa0\xe5\xa5\xbd", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        NodeCommandBufferBuilder builder;
        builder.setTextString(idOf(text), TextText, c.value);
        const std::vector<uint32_t>& words = builder.buffer();
        // words[4] is the command's third word, the payload length in words: the bytes plus one
        // NUL, rounded up. So "abc" fits one word and "abcd" needs two.
        EXPECT_EQ(words[4], c.payloadWords);
        // Two header words, four fixed command words, then the payload.
        EXPECT_EQ(words.size(), 2 + 4 + c.payloadWords);
        ASSERT_TRUE(apply(builder));
        EXPECT_EQ(text->text, c.value);
    }
    NodeCommandBufferBuilder family;
    family.setTextString(idOf(text), TextFontFamily, "");
    // An empty font family writes no command at all, unlike empty text.
    EXPECT_EQ(family.commandCount(), 0u) << "an empty family is not sent";
}

// Each broken bound: one ERROR naming the command and its word index, the parse ends, and the
// command before it stays applied.
TEST_F(NodeCommandParserTest, BrokenBoundsEndTheParseWithOneError) {
    DisplayObject* node = make(ScriptTypeContainer);
    auto* text = make<TextNode>(ScriptTypeText);
    FilterRecord* filter = makeFilter();
    uint32_t n = uint32_t(idOf(node)), t = uint32_t(idOf(text)), fid = filter->id;
    // 1.0f as a word, used as setX's value and as a lone float payload.
    uint32_t one = std::bit_cast<uint32_t>(1.0f);
    struct Case {
        const char* name;
        std::vector<uint32_t> command;  // after setX(node, 1) at words 2 to 4
        const char* logged;
    } cases[] = {
        {"a fixed command cut by the end", {101, n}, "node command 101 at word 5: needs 3 words"},
        {"a negative filter count", {134, n, 0xFFFFFFFF}, "node command 134 at word 7"},
        {"a count past the end", {144, n, 1000, one}, "node command 144 at word 7"},
        {"a count whose size overflows", {171, n, 0, 0x1999999A, one}, "node command 171 at word 8"},
        {"a gradient count past the end", {153, n, 0, 5, 0, 0, 0, 0, 0, 0}, "node command 153 at word 8"},
        {"a text length past the end", {151, t, 5, 10, 0}, "node command 151 at word 7"},
        {"a string without its NUL inside its length", {151, t, 1, 10, 0x61616161, 0}, "node command 151 at word 9"},
        {"a shader string running to the end", {174, fid, 4, 0, 0, 0x61616161}, "node command 174 at word 10"},
        {"uniform values past the end", {173, fid, 0, 2, 0, 0, 0}, "node command 173 at word 8"},
        {"a value block past the end", {175, fid, 3, 0, 0}, "node command 175 at word 7"},
        {"a particle count past the end", {901, n, 2, one}, "node command 901 at word 7"},
        {"a source without its value", {166, 1, 0}, "node command 166 at word 5: needs 4 words"},
        {"a text flow promising more runs", {151, t, 3, 27, 2, 0, 0}, "node command 151 at word 9"},
    };
    // Each logged index points at the field that fails. It is the command start when the fixed
    // words run out, the count word when a count asks for more than remains, and the payload start
    // when a string or run list does. For 171, 0x1999999A × 10 = 2^32 + 4, so a size computed in
    // 32 bits would wrap to 4 and appear to fit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->x = 0;
        // A two-word header, then setX(node, 1) at words 2 to 4; each case's command begins at
        // word 5.
        std::vector<uint32_t> words = {0, 0, 101, n, one};
        words.insert(words.end(), c.command.begin(), c.command.end());
        // Word 1 is set to the real length, so only the case's own fields can run out.
        words[1] = uint32_t(words.size());
        logs.clear();
        EXPECT_FALSE(apply(words));
        EXPECT_EQ(node->x, 1) << "what came before stays applied";
        // Exactly one error line per case, so a broken command is not reported twice.
        EXPECT_EQ(logs.count("node command"), 1u);
        EXPECT_TRUE(logs.contains(c.logged)) << (logs.lines().empty() ? "" : logs.lines().back());
    }
    EXPECT_EQ(text->text, "") << "no broken text command was applied";
}

TEST_F(NodeCommandParserTest, WordOneIsTrustedOnlyWithinTheBuffer) {
    DisplayObject* node = make(ScriptTypeContainer);
    NodeCommandBufferBuilder builder;
    builder.setX(idOf(node), 4);
    std::vector<uint32_t> words = builder.take();
    // Word 1 claims far more words than exist. The parser goes by the buffer's real size, logs the
    // claim, and still applies the setX.
    words[1] = 1000000;
    EXPECT_TRUE(apply(words));
    EXPECT_EQ(node->x, 4);
    EXPECT_TRUE(logs.contains("word 1 says 1000000 words"));

    // A view that does not start on a word is refused whole.
    std::vector<uint32_t> shifted(words.size() + 1);
    // Copies the buffer one byte past a word boundary; the extra word in shifted makes room for
    // that byte.
    memcpy(reinterpret_cast<char*>(shifted.data()) + 1, words.data(), words.size() * 4);
    node->x = 0;
    // The whole buffer is refused, so even its valid setX never applies.
    EXPECT_FALSE(NodeCommandParser::parse(*root, reinterpret_cast<char*>(shifted.data()) + 1, words.size() * 4));
    EXPECT_EQ(node->x, 0);
    EXPECT_TRUE(logs.contains("not 4-byte aligned"));
}

TEST_F(NodeCommandParserTest, ParticleCommandsAtOtherKindsLogAndGoOn) {
    auto* bitmap = make<BitmapNode>(ScriptTypeBitmap);
    NodeCommandBufferBuilder builder;
    // The bitmap is not an emitter and 999999 names nothing, yet the parse goes on to setX after
    // all three particle commands.
    builder.setParticleConfig(idOf(bitmap), std::vector<float>{1, 2, 3});
    builder.setStartToParticle(999999, std::vector<float>{});
    builder.setStopToParticle(idOf(bitmap), true);
    builder.setX(idOf(bitmap), 9);
    EXPECT_TRUE(apply(builder));
    EXPECT_EQ(bitmap->x, 9);
    EXPECT_TRUE(logs.contains("error: cmdbuffer mdIndex = 901 error"));
    EXPECT_TRUE(logs.contains("error: cmdbuffer mdIndex = 904 error"));
    EXPECT_EQ(logs.count("cmdbuffer"), 2u) << "903 skips silently";
}

TEST_F(NodeCommandParserTest, SwapChildActsOnlyOnIndicesInsideTheListInModeZero) {
    auto* container = make<ContainerNode>(ScriptTypeContainer);
    DisplayObject* a = make(ScriptTypeContainer);
    DisplayObject* b = make(ScriptTypeContainer);
    container->addChildAt(a, 0);
    container->addChildAt(b, 1);
    NodeCommandBufferBuilder builder;
    // Indices 2 and 5 are past the two children, -1 is negative and 0x7FFFFFFF is far out of
    // range, so none of these swaps applies.
    for (auto [i, j] : {std::pair{0, 2}, {-1, 0}, {5, 1}, {0, 0x7FFFFFFF}})
        builder.swapChild(idOf(container), i, j);
    ASSERT_TRUE(apply(builder));
    EXPECT_EQ(container->children, (std::vector<DisplayObject*>{a, b}));
    container->setChildrenSortMode(SortIncreasingY);
    NodeCommandBufferBuilder sorted;
    // The same buffer is applied twice: under a y sort, where the swap is ignored, then under
    // SortNone, where it swaps. Applying a builder leaves its buffer usable again.
    sorted.swapChild(idOf(container), 0, 1);
    ASSERT_TRUE(apply(sorted));
    EXPECT_EQ(container->children, (std::vector<DisplayObject*>{a, b})) << "a sorted list is not swapped";
    container->setChildrenSortMode(SortNone);
    ASSERT_TRUE(apply(sorted));
    EXPECT_EQ(container->children, (std::vector<DisplayObject*>{b, a}));
}

TEST_F(NodeCommandParserTest, AFlushedCommandStartsAtWordTwoOfAFreshBuffer) {
    DisplayObject* node = make(ScriptTypeContainer);
    std::vector<std::vector<uint32_t>> flushed;
    // The builder holds 10 words. When a command does not fit, the handler gets the filled words
    // (bytes / 4 of them) before the command goes into a fresh buffer.
    NodeCommandBufferBuilder builder(10);
    builder.setFlushHandler([&](const uint32_t* words, size_t bytes) {
        flushed.emplace_back(words, words + bytes / 4);
    });
    builder.setX(idOf(node), 1);                       // words 2 to 4
    builder.setY(idOf(node), 2);                       // words 5 to 7
    builder.setMatrix(idOf(node), {1, 0, 0, 1, 3, 4});  // 8 words: 8 + 8 > 10, so a flush first
    ASSERT_EQ(flushed.size(), 1u);
    // Word 0 of the flushed buffer reads 2, as many as the commands it holds, and word 1 reads its
    // 8 words in all.
    EXPECT_EQ(flushed[0][0], 2u);
    EXPECT_EQ(flushed[0][1], 8u);
    const std::vector<uint32_t>& rest = builder.buffer();
    EXPECT_EQ(rest[2], uint32_t(NodeCommand::setMatrix));
    // The fresh buffer holds the header and the 8-word setMatrix: 10 words.
    EXPECT_EQ(rest[1], 10u);
    // Flushed buffers are applied first, in order, so the matrix's translation 3, 4 is the last to
    // set x and y.
    for (const auto& words : flushed)
        ASSERT_TRUE(apply(words));
    ASSERT_TRUE(apply(builder));
    EXPECT_EQ(node->x, 3);
    EXPECT_EQ(node->y, 4);
}

}  // namespace
}  // namespace velmo::test
