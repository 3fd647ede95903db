#pragma once
// The display list the render fuzzer applies its buffers to, made the same way for every input
// (the id tables start afresh, so the ids below hold): one node of every kind in a stage tree
// (the particle emitter the real one), filters with uniforms, and bitmap data bound to the
// picture nodes and the emitter. The seed writer aims its
// commands at the same ids.

#include <cstdint>
#include <vector>

#include "runtime/displaylist/ArmatureDisplayNode.h"
#include "runtime/displaylist/BitmapBatchNode.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/GraphicsContainerNode.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/ParticleSystemNode.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo::fuzz {

// Node ids in creation order (7 is the graphics container's own graphics).
enum WorldNode : int32_t {
    StageId = 1,
    ContainerId,
    BitmapId,
    TextId,
    GraphicsId,
    GraphicsContainerId,
    PrivateGraphicsId,
    EmitterId,
    BatchId,
    MeshId,
    ArmatureId,
    ArmatureBitmapId,
    ArmatureMeshId,
    NodeCount = ArmatureMeshId,
};
constexpr int32_t kFilterCount = 3;      // filter ids 1 to 3
constexpr int32_t kBitmapDataCount = 3;  // bitmap data ids 1 to 3

class FuzzWorld {
public:
    // Needs fresh id tables (resetDisplayListTables).
    FuzzWorld() {
        root = NativeRender::createDisplayList();
        auto* stage = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeStage));
        auto* container = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeContainer));
        auto* bitmap = static_cast<BitmapNode*>(NativeRender::createNode(ScriptTypeBitmap));
        DisplayObject* text = NativeRender::createNode(ScriptTypeText);
        DisplayObject* graphics = NativeRender::createNode(ScriptTypeGraphics);
        DisplayObject* graphicsContainer = NativeRender::createNode(ScriptTypeGraphicsContainer);
        auto* emitter = static_cast<ParticleSystemNode*>(NativeRender::createNode(ScriptTypeParticle));
        auto* batch = static_cast<BitmapBatchNode*>(NativeRender::createNode(ScriptTypeBitmapBatch));
        auto* mesh = static_cast<MeshNode*>(NativeRender::createNode(ScriptTypeMesh));
        auto* armature = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeArmatureDisplay));
        auto* armatureBitmap = static_cast<BitmapNode*>(NativeRender::createNode(ScriptTypeBitmap));
        auto* armatureMesh = static_cast<MeshNode*>(NativeRender::createNode(ScriptTypeMesh));
        for (int i = 0; i < kBitmapDataCount; ++i)
            dataHandles.push_back(BitmapData::create(*root));
        for (int i = 0; i < kFilterCount; ++i) {
            auto* filter = new FilterRecord();
            filter->setUniformNames("a b ");
            const double values[] = {1, 0.5, 2, 3, 4};
            filter->setUniformValues(values, 5);
        }
        stage->addChildAt(container, 0);
        for (DisplayObject* child : {static_cast<DisplayObject*>(bitmap), text, graphics, graphicsContainer,
                                     static_cast<DisplayObject*>(emitter),
                                     static_cast<DisplayObject*>(batch), static_cast<DisplayObject*>(mesh),
                                     static_cast<DisplayObject*>(armature)})
            container->addChildAt(child, int32_t(container->children.size()));
        armature->addChildAt(armatureBitmap, 0);
        armature->addChildAt(armatureMesh, 1);
        TextureRegion region;
        region.bitmapWidth = region.textureWidth = region.sourceWidth = 64;
        region.bitmapHeight = region.textureHeight = region.sourceHeight = 32;
        for (BitmapNode* b : {bitmap, armatureBitmap}) {
            b->region = region;
            b->setTexture(root->findBitmapData(1));
        }
        for (MeshNode* m : {mesh, armatureMesh}) {
            m->region = region;
            m->setTexture(root->findBitmapData(2));
        }
        batch->setEntries(root->findBitmapData(3), nullptr, 0);
        emitter->region = region;
        emitter->bitmapData = CountedRef<BitmapDataRef>(root->findBitmapData(1)->ref);
    }

    // Destroys every node, filter and render target left, then the display list.
    ~FuzzWorld() {
        NativeObjectTable& nodes = displayListNodeTable();
        for (uint64_t id = 1; id <= nodes.used(); ++id) {
            DisplayObject* node = nodes.lookupAs<DisplayObject>(uint32_t(id));
            bool ownedByAnother = node && node->kind == NodeKindGraphics &&
                                  static_cast<GraphicsNode*>(node)->ownerId != node->id;
            if (node && !ownedByAnother)
                NativeRender::destroyNode(int32_t(id));
        }
        NativeObjectTable& filters = displayListFilterTable();
        for (uint64_t id = 1; id <= filters.used(); ++id)
            destroyFilterRecord(int32_t(id));
        dataHandles.clear();
        NativeRender::destroyDisplayList();
    }

    DisplayListRoot* root = nullptr;
    std::vector<CountedRef<BitmapDataRef>> dataHandles;
};

}  // namespace velmo::fuzz
