#include "runtime/displaylist/NativeRender.h"

#include <memory>

#include "platform/foundation/ProcessReset.h"
#include "runtime/core/Logger.h"
#include "runtime/displaylist/ArmatureDisplayNode.h"
#include "runtime/displaylist/BitmapBatchNode.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/DisplayListHandle.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/GraphicsContainerNode.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/NodeCommandParser.h"
#include "runtime/displaylist/ParticleEmitterNode.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo {

namespace {

// Never destroyed: at exit a live display list is left to the process rather than torn down
// against tables and lists whose own statics may be gone already.
std::unique_ptr<DisplayListRoot>& rootSlot() {
    static auto* root = new std::unique_ptr<DisplayListRoot>();
    return *root;
}

}  // namespace

DisplayListRoot* NativeRender::displayList() { return rootSlot().get(); }

DisplayListRoot* NativeRender::createDisplayList() {
    // A host that stops puts the display list back to none; ids start afresh when no object
    // outlived it.
    static const bool registered = platform::ProcessReset::add([] {
        destroyDisplayList();
        resetDisplayListTables();
    });
    (void)registered;
    if (!rootSlot())
        rootSlot() = std::make_unique<DisplayListRoot>();
    return rootSlot().get();
}

void NativeRender::destroyDisplayList() {
    customFontMap().clear();
    DisplayListRoot* root = displayList();
    if (!root)
        return;
    // Drained while it is still the display list, so that what the releases queue lands in it.
    while (!root->pendingReleases.empty())
        root->pendingReleases.drain();
    rootSlot().reset();
}

DisplayObject* NativeRender::createNode(int32_t scriptType) {
    DisplayObject* node = nullptr;
    switch (scriptType) {
    case ScriptTypeContainer:
        node = new ContainerNode();
        break;
    case ScriptTypeBitmap:
        node = new BitmapNode();
        break;
    case ScriptTypeText:
        node = new TextNode();
        break;
    case ScriptTypeGraphics:
        node = new GraphicsNode();
        break;
    case ScriptTypeGraphicsContainer:
        node = new GraphicsContainerNode();
        break;
    case ScriptTypeParticle:
        node = new ParticleEmitterNode();
        break;
    case ScriptTypeBitmapBatch:
        node = new BitmapBatchNode();
        break;
    case ScriptTypeMesh:
        node = new MeshNode();
        break;
    case ScriptTypeStage:
        node = new ContainerNode();
        node->onStage = 1;
        if (DisplayListRoot* root = displayList())
            root->stage = node;
        break;
    case ScriptTypeArmatureDisplay:
        node = new ArmatureDisplayNode();
        break;
    default:
        VELMO_LOGE("create unknown type(%d) node", scriptType);
        break;
    }
    return node;
}

bool NativeRender::destroyNode(int32_t id) {
    DisplayObject* node = findDisplayObject(id);
    if (!node)
        return false;
    // A graphics container's own graphics goes with the container; freeing it here would leave
    // the container pointing at freed memory.
    if (node->kind == NodeKindGraphics) {
        auto* graphics = static_cast<GraphicsNode*>(node);
        if (graphics->ownerId != graphics->id) {
            VELMO_LOGE("releaseNode: node %u belongs to node %u and goes with it", graphics->id, graphics->ownerId);
            return false;
        }
    }
    if (node->handle)
        node->handle->nativeObjectDestroyed();
    delete node;
    return true;
}

bool NativeRender::update(const void* bytes, size_t byteLength) {
    DisplayListRoot* root = displayList();
    return root ? NodeCommandParser::parse(*root, bytes, byteLength) : false;
}

void NativeRender::setCustomFont(const std::string& family, const std::string& path) {
    customFontMap()[family] = path;
}

}  // namespace velmo
