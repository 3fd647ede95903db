// Any byte sequence as a node command buffer, applied to a display list holding one node of every
// kind, filters and bitmap data: no crash, no leak, no undefined behaviour. Afterwards every node
// left is measured (bounds, concatenated and relative matrices, quads, mesh entries), so that
// whatever the buffer built (trees, masks, filter lists, NaN and huge values) is walked too.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzWorld.h"
#include "runtime/core/Logger.h"
#include "runtime/displaylist/NodeCommandParser.h"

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
        measureEveryNode();
        world.root->pendingReleases.drain();
    }
    return 0;
}
