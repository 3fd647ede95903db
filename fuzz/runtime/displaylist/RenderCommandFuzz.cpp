// Any byte sequence as a node command buffer, applied to a display list holding one node of every
// kind, filters and bitmap data: no crash, no leak, no undefined behaviour. Afterwards the running
// emitters take a frame step, every node left is measured (bounds, concatenated and relative
// matrices, quads, mesh entries) and the stage's frame is recorded, so that whatever the buffer
// built (trees, masks, filter lists, emitter configurations, NaN and huge values) is walked and
// drawn too.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzWorld.h"
#include "runtime/core/Logger.h"
#include "runtime/displaylist/FrameCallbacks.h"
#include "runtime/displaylist/NodeCommandParser.h"
#include "runtime/displaylist/RenderCommandBuilder.h"

using namespace velmo;

namespace {

void measureEveryNode() {
    NativeObjectTable& nodes = displayListNodeTable();
    DisplayObject* previous = nullptr;
    for (uint64_t id = 1; id <= nodes.used(); ++id) {
        DisplayObject* node = nodes.lookupAs<DisplayObject>(uint32_t(id));
        if (!node)
            continue;
        node->getBounds(true);
        node->getConcatenatedMatrix();
        node->globalToLocal(3, 4);
        Matrix2D m;
        DisplayObject::getRelativeMatrix(node, previous ? previous : node, m);
        if (node->kind == NodeKindBitmap)
            static_cast<BitmapNode*>(node)->updateQuads();
        if (node->kind == NodeKindMesh)
            static_cast<MeshNode*>(node)->updateDrawEntry();
        previous = node;
    }
}

// One recorder for every input (its geometry arrays are large): records, executes nothing.
RenderCommandBuilder& recorder() {
    static RenderCommandBuilder* builder = [] {
        auto* made = new RenderCommandBuilder();
        made->initGL();
        made->resize(256, 256);
        return made;
    }();
    return *builder;
}

void recordFrame(DisplayListRoot& root) {
    RenderCommandBuilder& builder = recorder();
    builder.beginFrame();
    builder.clear();
    if (root.stage)
        builder.render(root.stage, Matrix2D());
    builder.flush();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every malformed buffer logs; the fuzzer would spend its time printing.
    Logger::setLevel(LOG_ALWAYS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!resetDisplayListTables())
        __builtin_trap();  // the previous input left objects behind
    // The script's buffer is word aligned; the fuzzer's bytes are copied into one.
    std::vector<uint32_t> words((size + 3) / 4);
    if (size)
        memcpy(words.data(), data, size);
    {
        fuzz::FuzzWorld world;
        NodeCommandParser::parse(*world.root, words.data(), size);
        FrameCallbacks::run(16);
        measureEveryNode();
        recordFrame(*world.root);
        world.root->pendingReleases.drain();
    }
    return 0;
}
