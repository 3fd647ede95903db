/*
 * Applies a buffer of node commands to the display list: `parse` checks the buffer's alignment and
 * header, then `run` walks the words from just after the two header words, dispatching on each
 * command number to a handler that reads its arguments at fixed offsets from the command's word
 * and returns how many words it used. A handler returns 0 only to report a malformed command,
 * which stops the whole parse with failure, while commands applied before it stay applied. Targets
 * are looked up by id in the node table, the filter records or the root's bitmap data, and a
 * missing or wrong-kind target is skipped silently but its words are still stepped over. The
 * current command number is kept in a member so that log messages and the handlers shared by
 * several commands can read it.
 */
#include "runtime/displaylist/NodeCommandParser.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/BitmapBatchNode.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/GraphicsContainerNode.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeCommand.h"
#include "runtime/displaylist/ParticleSystemNode.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo {

// Returns false only for a misaligned start or a malformed command; an empty or short buffer
// counts as success.
bool NodeCommandParser::parse(DisplayListRoot& root, const void* bytes, size_t byteLength) {
    // Words are read in place as `uint32_t`, so the start must be word-aligned; the length need
    // not be, since trailing bytes short of a word are dropped below.
    if (reinterpret_cast<uintptr_t>(bytes) % 4 != 0) {
        VELMO_LOGE("node command buffer refused: its start is not 4-byte aligned");
        return false;
    }
    size_t bufferWords = byteLength / 4;
    // Fewer words than the header holds means there are no commands to run, which is not an error.
    if (bufferWords < kNodeCommandHeaderWords)
        return true;
    const uint32_t* words = static_cast<const uint32_t*>(bytes);
    // Word 1 is the number of words in use, header included, so it also marks the end of the last
    // command.
    uint32_t end = words[1];
    // An end past the buffer is clamped and logged rather than refused, so the commands that do
    // fit are still applied and no read goes past the buffer.
    if (end > bufferWords) {
        VELMO_LOGE("node command buffer: word 1 says %u words, the buffer holds %zu", end, bufferWords);
        end = uint32_t(bufferWords);
    }
    return NodeCommandParser(root, words, end).run();
}

// Holds a reference to the root and pointers into the caller's buffer; the buffer must outlive the
// parser.
NodeCommandParser::NodeCommandParser(DisplayListRoot& displayList, const uint32_t* bufferWords, uint32_t endWord)
    : root(displayList), nodes(displayListNodeTable()), words(bufferWords), end(endWord) {}

namespace {

// Subtracted from every command number so the switch covers a range starting at zero.
constexpr uint32_t kLowestCommand = uint32_t(NodeCommand::removeChild);

}  // namespace

bool NodeCommandParser::run() {
    // The end is fixed for the parse; held here it stays in a register, where the member is read
    // again after every byte a handler stores.
    const uint32_t last = end;
    // A function, not an inline test: a length of 0 would make the comparison constant.
    auto fits = [last](size_t at, uint32_t needed) { return last - at >= needed; };
    // Word 0 holds the command count and word 1 the end, so the first command starts after them.
    size_t at = kNodeCommandHeaderWords;
    while (at < last) {
        // Stored in the member so `cutShort`, `fail` and handlers such as `setMeshArray` can see
        // which command is running.
        command = i32(at);
        uint32_t taken = 0;
        // Counted from the lowest command, so that one unsigned test guards the jump table
        // (every number still reaches its own case: both sides wrap alike).
        switch (uint32_t(command) - kLowestCommand) {
            // Fixed commands take their listed length (each case steps by a constant); the others
            // check theirs against the end.
#define VELMO_NODE_COMMAND_CASE(name, number, length, handler) \
    case uint32_t(number) - kLowestCommand:                    \
        if (!fits(at, length))                                 \
            return cutShort(at, length);                       \
        taken = handler(at);                                   \
        assert(length == 0 || taken == uint32_t(length));      \
        if (taken == 0)                                        \
            return false;                                      \
        assert(taken <= last - at);                            \
        at += taken;                                           \
        continue;
            // Each listed command expands to one case. A variable-length command lists 0, which
            // `fits` always passes, so its handler must check its own words against the end and
            // return 0 if they do not fit.
            VELMO_NODE_COMMANDS(VELMO_NODE_COMMAND_CASE)
#undef VELMO_NODE_COMMAND_CASE
        default:
            // An unknown number stops the parse, since its length cannot be known and the next
            // command cannot be found.
            VELMO_LOGE("undefined cmd id: %d \n", command);
            return false;
        }
    }
    // Reached when `at` lands exactly on the end, or past it only if a handler took more than it
    // had.
    return true;
}

// Always returns false, so the dispatch can return it directly.
bool NodeCommandParser::cutShort(size_t at, uint32_t needed) const {
    VELMO_LOGE("node command %d at word %zu: needs %u words, %zu left", command, at, needed, end - at);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Reading

float NodeCommandParser::f32(size_t at) const { return std::bit_cast<float>(words[at]); }

// The node id is the word's unsigned value; a lookup that finds nothing yields null, and every
// caller skips the command then.
DisplayObject* NodeCommandParser::node(size_t at) const { return nodes.lookupAs<DisplayObject>(u32(at)); }

// Null both for an unknown id and for a node that holds no children.
ContainerNode* NodeCommandParser::container(size_t at) const {
    DisplayObject* found = node(at);
    return found && found->isContainer() ? static_cast<ContainerNode*>(found) : nullptr;
}

// The kind test is what makes the `static_cast` valid; a node of another kind is treated as
// absent.
template <typename Node>
Node* NodeCommandParser::nodeOfKind(size_t at, uint32_t kind) const {
    DisplayObject* found = node(at);
    return found && found->kind == kind ? static_cast<Node*>(found) : nullptr;
}

// A graphics container draws through a private graphics node, so that node is returned and the
// container is reported in `owner` for dirtying; for a plain graphics node `owner` stays null.
GraphicsNode* NodeCommandParser::graphicsTarget(size_t at, DisplayObject*& owner) const {
    owner = nullptr;
    DisplayObject* found = node(at);
    if (!found)
        return nullptr;
    if (found->kind == NodeKindGraphics)
        return static_cast<GraphicsNode*>(found);
    if (found->kind == NodeKindGraphicsContainer) {
        owner = found;
        return static_cast<GraphicsContainerNode*>(found)->graphics;
    }
    return nullptr;
}

// Logs and returns 0, the word count that tells `run` to stop with failure.
uint32_t NodeCommandParser::fail(size_t at, const char* what) const {
    VELMO_LOGE("node command %d at word %zu: %s", command, at, what);
    return 0;
}

// A negative count is refused, and the product is taken in 64 bits so a large count times its
// per-item words cannot wrap below the limit. For example, count 5 with 2 words each needs 10 of
// the words left.
bool NodeCommandParser::countFits(size_t at, uint64_t perItem, uint64_t limit) const {
    int32_t count = i32(at);
    return count >= 0 && uint64_t(count) * perItem <= limit;
}

// ---------------------------------------------------------------------------------------------
// Child commands

uint32_t NodeCommandParser::removeChild(size_t at) {
    // Both ids must resolve; otherwise the command is a no-op that still takes its 3 words.
    ContainerNode* target = container(at + 1);
    DisplayObject* child = node(at + 2);
    if (target && child)
        target->removeChild(child);
    return 3;
}

// The index is passed as read, signed; any range handling is left to the container.
uint32_t NodeCommandParser::addChildAt(size_t at) {
    ContainerNode* target = container(at + 1);
    DisplayObject* child = node(at + 2);
    if (target && child)
        target->addChildAt(child, i32(at + 3));
    return 4;
}

// Swapping is ignored while the container sorts its children, since a sort would undo it.
uint32_t NodeCommandParser::swapChild(size_t at) {
    ContainerNode* target = container(at + 1);
    if (target && target->childrenSortMode == SortNone)
        target->swapChildren(i32(at + 2), i32(at + 3));
    return 4;
}

uint32_t NodeCommandParser::setChildrenSortMode(size_t at) {
    if (ContainerNode* target = container(at + 1))
        target->setChildrenSortMode(u32(at + 2));
    return 3;
}

uint32_t NodeCommandParser::sortChildren(size_t at) {
    // An empty container has nothing to order, so the sort is not called.
    if (ContainerNode* target = container(at + 1); target && !target->children.empty())
        target->sortChildren(SortByZIndex);
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Property commands

template <void (DisplayObject::*Set)(float)>
uint32_t NodeCommandParser::floatSetter(size_t at) {
    // One template serves every float property: the member-function pointer chooses the setter and
    // the layout is always command, id, value.
    if (DisplayObject* target = node(at + 1))
        (target->*Set)(f32(at + 2));
    return 3;
}

// The same three-word layout as `floatSetter`, with the value read through `b32`.
template <void (DisplayObject::*Set)(bool)>
uint32_t NodeCommandParser::boolSetter(size_t at) {
    if (DisplayObject* target = node(at + 1))
        (target->*Set)(b32(at + 2));
    return 3;
}

// The four floats are passed in order as the rect's fields.
template <void (DisplayObject::*Set)(const Rect&)>
uint32_t NodeCommandParser::rectSetter(size_t at) {
    if (DisplayObject* target = node(at + 1))
        (target->*Set)(Rect{f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)});
    return 6;
}

uint32_t NodeCommandParser::setBlendMode(size_t at) {
    if (DisplayObject* target = node(at + 1))
        target->setBlendMode(i32(at + 2));
    return 3;
}

// Only bitmap nodes take a 9-slice grid; other kinds ignore the command.
uint32_t NodeCommandParser::setScale9Grid(size_t at) {
    if (auto* bitmap = nodeOfKind<BitmapNode>(at + 1, NodeKindBitmap))
        bitmap->setScale9Grid(Rect{f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)});
    return 6;
}

// The six floats follow the id in word order.
uint32_t NodeCommandParser::setMatrix(size_t at) {
    if (DisplayObject* target = node(at + 1))
        target->setMatrix(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5), f32(at + 6), f32(at + 7));
    return 8;
}

// An unknown target skips the command, but it still takes its 3 words.
uint32_t NodeCommandParser::setMask(size_t at) {
    DisplayObject* target = node(at + 1);
    if (!target)
        return 3;
    int32_t maskId = i32(at + 2);
    // -1 clears the mask.
    if (maskId == -1) {
        target->setMask(nullptr);
    } else if (DisplayObject* newMask = findDisplayObject(maskId)) {
        target->setMask(newMask);
    } else {
        // An id that names no node leaves the mask as it was.
        markDirty(target, true);
    }
    return 3;
}

// Length 3 plus one filter id per word; with count 2 the command takes 5 words.
uint32_t NodeCommandParser::setFilters(size_t at) {
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    // The count must fit in the words left after the three fixed ones.
    if (!countFits(at + 2, 1, wordsLeft(at + 3)))
        return fail(at + 2, "filter count out of range");
    uint32_t count = u32(at + 2);
    if (DisplayObject* target = node(at + 1)) {
        // One slot per id read; an id naming no record is passed on as null.
        std::vector<FilterRecord*> list(count);
        for (uint32_t i = 0; i < count; ++i)
            list[i] = findFilterRecord(i32(at + 3 + i));
        target->setFilters(std::move(list));
    }
    return count + 3;
}

// Typing changes the layout and the rendered text, so both are marked stale along with the node.
uint32_t NodeCommandParser::setIsTyping(size_t at) {
    if (auto* text = nodeOfKind<TextNode>(at + 1, NodeKindText)) {
        text->isTyping = b32(at + 2);
        markDirty(text, true);
        text->textureDirty = 1;
        text->layoutDirty = 1;
    }
    return 3;
}

uint32_t NodeCommandParser::setBitmapFillMode(size_t at) {
    if (auto* bitmap = nodeOfKind<BitmapNode>(at + 1, NodeKindBitmap)) {
        bitmap->fillMode = i32(at + 2);
        markDirty(bitmap, false);
    }
    return 3;
}

uint32_t NodeCommandParser::setTint(size_t at) {
    if (DisplayObject* target = node(at + 1))
        target->setTint(u32(at + 2));
    return 3;
}

// Only bitmap and bitmap batch nodes carry the flag, but any node found is marked dirty.
uint32_t NodeCommandParser::setSmoothing(size_t at) {
    DisplayObject* target = node(at + 1);
    if (!target)
        return 3;
    if (target->kind == NodeKindBitmap)
        static_cast<BitmapNode*>(target)->smoothing = b32(at + 2);
    else if (target->kind == NodeKindBitmapBatch)
        static_cast<BitmapBatchNode*>(target)->smoothing = b32(at + 2);
    markDirty(target, false);
    return 3;
}

// ---------------------------------------------------------------------------------------------
// Release commands

uint32_t NodeCommandParser::releaseNode(size_t at) {
    // Needs no lookup here: the id is handed straight to the renderer, whatever it names.
    NativeRender::destroyNode(i32(at + 1));
    return 2;
}

uint32_t NodeCommandParser::releaseFilter(size_t at) {
    destroyFilterRecord(i32(at + 1));
    return 2;
}

// The bitmap data is destroyed through the root, which owns it.
uint32_t NodeCommandParser::disposeNativeBitmapData(size_t at) {
    root.destroyBitmapData(i32(at + 1));
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Mesh and text commands

uint32_t NodeCommandParser::setMeshArray(size_t at) {
    // One handler serves all three mesh arrays; `command` tells which one this is.
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    if (!countFits(at + 2, 1, wordsLeft(at + 3)))
        return fail(at + 2, "mesh array length out of range");
    uint32_t count = u32(at + 2);
    if (auto* mesh = nodeOfKind<MeshNode>(at + 1, NodeKindMesh)) {
        MeshNode::MeshArray which = command == int32_t(NodeCommand::setMeshVertices) ? MeshNode::Vertices
                                    : command == int32_t(NodeCommand::setMeshUvs)    ? MeshNode::Uvs
                                                                                      : MeshNode::Indices;
        // The array is handed over as a pointer into the buffer with its word count.
        mesh->setArray(which, words + at + 3, count);
    }
    return count + 3;
}

uint32_t NodeCommandParser::disposeTextData(size_t at) {
    if (auto* text = nodeOfKind<TextNode>(at + 1, NodeKindText))
        text->disposeTextData();
    return 2;
}

// Layout is command, id, payload length, key and then `length` payload words; a length of 3 takes
// 7 words.
uint32_t NodeCommandParser::setTextProperty(size_t at) {
    if (wordsLeft(at) < 4)
        return fail(at, "needs 4 words");
    if (!countFits(at + 2, 1, wordsLeft(at + 4)))
        return fail(at + 2, "text payload length out of range");
    uint32_t length = u32(at + 2);
    int32_t key = i32(at + 3);
    auto* text = nodeOfKind<TextNode>(at + 1, NodeKindText);
    // A key outside 0 to `TextFlow`, or a missing text node, skips the payload without reading it.
    if (text && key >= 0 && key <= TextFlow) {
        // The payload is read by the node itself; if it rejects it, the whole parse stops, since
        // later words may be misread.
        if (!text->setProperty(key, words + at + 4, length))
            return fail(at + 4, "text payload shorter than its key needs, or a string without its NUL");
        markDirty(text, true);
    }
    return length + 4;
}

// ---------------------------------------------------------------------------------------------
// Graphics commands

// A change to a graphics container's own drawing is a change of the container: its cached
// pictures and its ancestors' must be redrawn, and the private node has no parent to tell them.
template <int ArgumentWords, typename Draw>
uint32_t NodeCommandParser::drawGraphics(size_t at, Draw draw) {
    // A graphics node that stands alone needs no marking here; only a container owner is dirtied.
    DisplayObject* owner = nullptr;
    if (GraphicsNode* graphics = graphicsTarget(at + 1, owner)) {
        draw(*graphics);
        if (owner)
            markDirty(owner, true);
    }
    // Argument words plus the command and id words; `setDrawRoundRect` takes 6 + 2 = 8.
    return ArgumentWords + 2;
}

// Disposal does not dirty the owner, unlike the drawing commands.
uint32_t NodeCommandParser::disposeGraphicData(size_t at) {
    DisplayObject* owner = nullptr;
    if (GraphicsNode* graphics = graphicsTarget(at + 1, owner))
        graphics->dispose();
    return 2;
}

uint32_t NodeCommandParser::setBeginFill(size_t at) {
    return drawGraphics<2>(at, [&](GraphicsNode& g) { g.beginFill(u32(at + 2), f32(at + 3)); });
}

// The header holds command, id, gradient type and colour count; the six matrix words follow, then
// two words per colour, all passed on as one pointer that starts at the matrix.
uint32_t NodeCommandParser::setBeginGradientFill(size_t at) {
    constexpr uint32_t kHeader = 4, kMatrixWords = 6;
    if (wordsLeft(at) < kHeader + kMatrixWords)
        return fail(at, "needs 10 words");
    // Two words per colour must fit after the ten fixed words; with count 2 the command takes 2 *
    // 2 + 10 = 14.
    if (!countFits(at + 3, 2, wordsLeft(at + kHeader + kMatrixWords)))
        return fail(at + 3, "gradient colour count out of range");
    uint32_t count = u32(at + 3);
    DisplayObject* owner = nullptr;
    if (GraphicsNode* graphics = graphicsTarget(at + 1, owner)) {
        graphics->beginGradientFill(u32(at + 2), count, words + at + kHeader);
        if (owner)
            markDirty(owner, true);
    }
    return 2 * count + kHeader + kMatrixWords;
}

uint32_t NodeCommandParser::setEndFill(size_t at) {
    return drawGraphics<0>(at, [](GraphicsNode& g) { g.endFill(); });
}

uint32_t NodeCommandParser::setLineStyle(size_t at) {
    return drawGraphics<3>(at, [&](GraphicsNode& g) { g.lineStyle(i32(at + 2), u32(at + 3), f32(at + 4)); });
}

uint32_t NodeCommandParser::setDrawRect(size_t at) {
    return drawGraphics<4>(at, [&](GraphicsNode& g) { g.drawRect(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)); });
}

uint32_t NodeCommandParser::setDrawRoundRect(size_t at) {
    return drawGraphics<6>(at, [&](GraphicsNode& g) {
        g.drawRoundRect(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5), f32(at + 6), f32(at + 7));
    });
}

uint32_t NodeCommandParser::setDrawCircle(size_t at) {
    return drawGraphics<3>(at, [&](GraphicsNode& g) { g.drawCircle(f32(at + 2), f32(at + 3), f32(at + 4)); });
}

uint32_t NodeCommandParser::setDrawEllipse(size_t at) {
    return drawGraphics<4>(at,
                           [&](GraphicsNode& g) { g.drawEllipse(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)); });
}

uint32_t NodeCommandParser::setMoveTo(size_t at) {
    return drawGraphics<2>(at, [&](GraphicsNode& g) { g.moveTo(f32(at + 2), f32(at + 3)); });
}

uint32_t NodeCommandParser::setLineTo(size_t at) {
    return drawGraphics<2>(at, [&](GraphicsNode& g) { g.lineTo(f32(at + 2), f32(at + 3)); });
}

uint32_t NodeCommandParser::setCurveTo(size_t at) {
    return drawGraphics<4>(at, [&](GraphicsNode& g) { g.curveTo(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)); });
}

uint32_t NodeCommandParser::setCubicCurveTo(size_t at) {
    return drawGraphics<6>(at, [&](GraphicsNode& g) {
        g.cubicCurveTo(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5), f32(at + 6), f32(at + 7));
    });
}

uint32_t NodeCommandParser::setDrawArc(size_t at) {
    return drawGraphics<6>(at, [&](GraphicsNode& g) {
        g.drawArc(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5), f32(at + 6), b32(at + 7));
    });
}

uint32_t NodeCommandParser::setGraphicsClear(size_t at) {
    return drawGraphics<0>(at, [](GraphicsNode& g) { g.clear(); });
}

// ---------------------------------------------------------------------------------------------
// Bitmap data commands

uint32_t NodeCommandParser::setSourceToNativeBitmapData(size_t at) {
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    int32_t kind = i32(at + 2);
    if (kind == BitmapSourceNone) {
        if (BitmapData* data = root.findBitmapData(i32(at + 1)))
            data->setSource(kind, -1);
        return 3;
    }
    if (wordsLeft(at) < 4)
        return fail(at, "needs 4 words");
    if (BitmapData* data = root.findBitmapData(i32(at + 1)))
        data->setSource(kind, i32(at + 3));
    return 4;
}

// Applies to bitmap, mesh and particle nodes, each of which holds its own region.
uint32_t NodeCommandParser::setValuesToNativeBitmapData(size_t at) {
    DisplayObject* target = node(at + 1);
    TextureRegion* region = nullptr;
    if (target && target->kind == NodeKindBitmap)
        region = &static_cast<BitmapNode*>(target)->region;
    else if (target && target->kind == NodeKindMesh)
        region = &static_cast<MeshNode*>(target)->region;
    else if (target && target->kind == NodeKindParticle)
        region = &static_cast<ParticleSystemNode*>(target)->region;
    if (region) {
        static_assert(sizeof(TextureRegion) == 11 * 4, "the region is the command's eleven words");
        // Eleven raw words are copied bit for bit into the region, so its layout must match the
        // words the writer sends; the command takes 2 + 11 = 13 words.
        memcpy(static_cast<void*>(region), words + at + 2, sizeof(TextureRegion));
        target->invalidateParentArmatureBounds();
    }
    return 13;
}

uint32_t NodeCommandParser::setTexture(size_t at) {
    if (auto* bitmap = nodeOfKind<BitmapNode>(at + 1, NodeKindBitmap))
        bitmap->setTexture(root.findBitmapData(i32(at + 2)));
    return 3;
}

uint32_t NodeCommandParser::setBitmapDataToMesh(size_t at) {
    if (auto* mesh = nodeOfKind<MeshNode>(at + 1, NodeKindMesh))
        mesh->setTexture(root.findBitmapData(i32(at + 2)));
    return 3;
}

uint32_t NodeCommandParser::setBitmapDataToParticle(size_t at) {
    if (auto* emitter = nodeOfKind<ParticleSystemNode>(at + 1, NodeKindParticle)) {
        BitmapData* data = root.findBitmapData(i32(at + 2));
        // A missing bitmap data leaves the emitter with an empty reference.
        emitter->bitmapData = CountedRef<BitmapDataRef>(data ? data->ref : nullptr);
    }
    return 3;
}

// Layout is command, id, bitmap data id, count, then `kQuadFloats` words per entry.
uint32_t NodeCommandParser::setDataToBitmapNode(size_t at) {
    if (wordsLeft(at) < 4)
        return fail(at, "needs 4 words");
    // The multiply is checked in 64 bits before any entry is read.
    if (!countFits(at + 3, kQuadFloats, wordsLeft(at + 4)))
        return fail(at + 3, "quad count out of range");
    uint32_t count = u32(at + 3);
    if (auto* batch = nodeOfKind<BitmapBatchNode>(at + 1, NodeKindBitmapBatch))
        batch->setEntries(root.findBitmapData(i32(at + 2)), words + at + 4, count);
    return kQuadFloats * count + 4;
}

// ---------------------------------------------------------------------------------------------
// Filter commands

uint32_t NodeCommandParser::setFilterPadding(size_t at) {
    if (FilterRecord* filter = findFilterRecord(i32(at + 1)))
        filter->setPadding(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5));
    return 6;
}

// Layout is command, filter id, uniform index, count, an optional pad word, then two words per f64
// value.
uint32_t NodeCommandParser::setFilterUniform(size_t at) {
    if (wordsLeft(at) < 4)
        return fail(at, "needs 4 words");
    size_t first = at + 4;
    // The pad word is only present when there are values, so a count of 0 or less adds none.
    uint32_t pad = i32(at + 3) > 0 ? f64PadWords(first) : 0;
    // The room for the values is what is left after the pad; it is taken as 0 when the pad alone
    // does not fit, so the subtraction cannot wrap.
    if (!countFits(at + 3, 2, wordsLeft(first) >= pad ? wordsLeft(first) - pad : 0))
        return fail(at + 3, "uniform value count out of range");
    uint32_t count = u32(at + 3);
    if (FilterRecord* filter = findFilterRecord(i32(at + 1))) {
        // The values are copied out of the buffer into scratch storage before the record sees
        // them; with count 2 and a pad word the command takes 4 + 1 + 4 = 9 words.
        doubleScratch.resize(count);
        if (count)
            memcpy(doubleScratch.data(), words + first + pad, size_t(count) * 8);
        filter->setUniform(i32(at + 2), int32_t(count), doubleScratch.data());
    }
    return 4 + pad + 2 * count;
}

// Three NUL-terminated strings follow the type word: vertex source, fragment source and uniform
// names, each padded to a whole word.
uint32_t NodeCommandParser::setFilterShaders(size_t at) {
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    std::string_view sources[3];
    size_t next = at + 3;
    for (std::string_view& source : sources) {
        uint32_t used = 0;
        // Each string is read only from the words left, and `used` steps to the next one; a string
        // with no NUL before the end stops the parse.
        if (!readCommandString(words + next, wordsLeft(next), source, used))
            return fail(next, "string without its NUL");
        next += used;
    }
    if (FilterRecord* filter = findFilterRecord(i32(at + 1))) {
        filter->type = i32(at + 2);
        filter->vertexSource = sources[0];
        filter->fragmentSource = sources[1];
        filter->setUniformNames(sources[2]);
    }
    // The total covers the three fixed words and all three strings, whether or not the filter
    // record exists.
    return uint32_t(next - at);
}

// Like `setFilterUniform` without the index word, so the values start one word sooner and the
// fixed part is 3 words.
uint32_t NodeCommandParser::setFilterValues(size_t at) {
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    size_t first = at + 3;
    uint32_t pad = i32(at + 2) > 0 ? f64PadWords(first) : 0;
    if (!countFits(at + 2, 2, wordsLeft(first) >= pad ? wordsLeft(first) - pad : 0))
        return fail(at + 2, "uniform value count out of range");
    uint32_t count = u32(at + 2);
    if (FilterRecord* filter = findFilterRecord(i32(at + 1))) {
        doubleScratch.resize(count);
        if (count)
            memcpy(doubleScratch.data(), words + first + pad, size_t(count) * 8);
        filter->setUniformValues(doubleScratch.data(), count);
    }
    return 3 + pad + 2 * count;
}

// ---------------------------------------------------------------------------------------------
// Particle commands

uint32_t NodeCommandParser::setParticleConfig(size_t at) { return configureParticles(at, false); }

// The same layout as `setParticleConfig`; the emitter is started after it is configured.
uint32_t NodeCommandParser::setStartToParticle(size_t at) { return configureParticles(at, true); }

uint32_t NodeCommandParser::setStopToParticle(size_t at) {
    if (auto* emitter = nodeOfKind<ParticleSystemNode>(at + 1, NodeKindParticle))
        emitter->stop(b32(at + 2));
    return 3;
}

// Layout is command, id, count, then `count` float words.
uint32_t NodeCommandParser::configureParticles(size_t at, bool thenStart) {
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    if (!countFits(at + 2, 1, wordsLeft(at + 3)))
        return fail(at + 2, "configuration length out of range");
    uint32_t count = u32(at + 2);
    auto* emitter = nodeOfKind<ParticleSystemNode>(at + 1, NodeKindParticle);
    // A missing emitter is logged but its words are still skipped, so parsing continues.
    if (!emitter) {
        VELMO_LOGE("error: cmdbuffer mdIndex = %d error \n", command);
        return count + 3;
    }
    // The floats are copied from the buffer into scratch storage before the emitter sees them.
    floatScratch.resize(count);
    if (count)
        memcpy(floatScratch.data(), words + at + 3, size_t(count) * 4);
    emitter->setConfig(int32_t(count), floatScratch.data());
    if (thenStart)
        emitter->start();
    return count + 3;
}

}  // namespace velmo
