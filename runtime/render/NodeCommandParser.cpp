/*
 * Runs a node command buffer against the display list. parse checks the buffer's alignment and
 * header, then run walks the commands from word 2. It looks each number up in constant dispatch
 * tables whose entries pair a handler with the command's fixed word count, or with 0 when the
 * handler measures its own length. Each handler finds its target, applies the change only when the
 * target exists and is of the right kind, and returns the words it took. A return of 0 ends the
 * walk with false, and commands already applied stay applied.
 */
#include "runtime/render/NodeCommandParser.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "runtime/core/Logger.h"
#include "runtime/render/BitmapBatchNode.h"
#include "runtime/render/BitmapNode.h"
#include "runtime/render/DisplayListRoot.h"
#include "runtime/render/DisplayListTables.h"
#include "runtime/render/FilterRecord.h"
#include "runtime/render/GraphicsContainerNode.h"
#include "runtime/render/MeshNode.h"
#include "runtime/render/NativeRender.h"
#include "runtime/render/NodeCommand.h"
#include "runtime/render/ParticleSystemNode.h"
#include "runtime/render/TextNode.h"

namespace velmo {

bool NodeCommandParser::parse(DisplayListRoot& root, const void* bytes, size_t byteLength) {
    // Words are read in place as uint32_t, so a start that is not on a 4-byte boundary is refused
    // before any word is touched.
    if (reinterpret_cast<uintptr_t>(bytes) % 4 != 0) {
        VELMO_LOGE("node command buffer refused: its start is not 4-byte aligned");
        return false;
    }
    // Trailing bytes past the last whole word are ignored; for example, 10 bytes give 2 words.
    size_t bufferWords = byteLength / 4;
    // A buffer too short to hold words 0 and 1 has no commands, so it counts as parsed.
    if (bufferWords < kNodeCommandHeaderWords)
        return true;
    const uint32_t* words = static_cast<const uint32_t*>(bytes);
    // Only word 1 is used, as the end of the walk; word 0, the command count, is never read.
    uint32_t end = words[1];
    // An end past the buffer is clamped rather than refused, so the commands that do lie inside
    // the buffer still run.
    if (end > bufferWords) {
        VELMO_LOGE("node command buffer: word 1 says %u words, the buffer holds %zu", end, bufferWords);
        end = uint32_t(bufferWords);
    }
    // Each buffer gets a fresh parser on the stack; only the display list and node table outlive
    // it.
    return NodeCommandParser(root, words, end).run();
}

NodeCommandParser::NodeCommandParser(DisplayListRoot& displayList, const uint32_t* bufferWords, uint32_t endWord)
    : root(displayList), nodes(displayListNodeTable()), words(bufferWords), end(endWord) {}

// Returns true only when every command up to the end was handled; the first handler that returns 0
// stops the walk.
bool NodeCommandParser::run() {
    uint32_t at = kNodeCommandHeaderWords;
    while (at < end) {
        // The number is kept in the member so that handlers serving several commands
        // (setMeshArray) and the log lines in fail and unknownCommand can read it.
        command = i32(at);
        const Entry& entry = entryFor(command);
        // at < end here, so end - at cannot wrap. Entries with 0 words always pass, because their
        // handlers check their own lengths with wordsLeft.
        if (end - at < entry.words) {
            VELMO_LOGE("node command %d at word %u: needs %u words, %u left", command, at, entry.words, end - at);
            return false;
        }
        uint32_t taken = entry.handler(*this, at);
        // Zero means an unknown number or a malformed command, and the words after it can no
        // longer be located. The whole rest of the buffer is dropped, but the commands before it
        // have already changed the tree.
        if (taken == 0)
            return false;
        // Fixed commands take their table length; the others checked theirs against the end.
        assert(entry.words == 0 || taken == entry.words);
        // A handler must never claim words past the end; that would move at beyond end, and the
        // loop test would stop hiding the overrun.
        assert(taken <= wordsLeft(at));
        at += taken;
    }
    return true;
}

// The property commands come first: a frame is mostly made of them. Numbers without a command
// (the tables' holes too) get the unknown command's entry, so every command takes the same steps.
const NodeCommandParser::Entry& NodeCommandParser::entryFor(int32_t number) {
    // Unsigned subtraction makes one comparison test both bounds: a number below the table's first
    // wraps to a huge value. For example, -1 becomes 0xFFFFFFFF minus the first number, far beyond
    // the table size.
    uint32_t word = uint32_t(number);
    if (word - kFirstPropertyCommand < kPropertyCommands.size())
        return kPropertyCommands[word - kFirstPropertyCommand];
    if (word - kFirstChildCommand < kChildCommands.size())
        return kChildCommands[word - kFirstChildCommand];
    // The three particle numbers are far from the other ranges and are matched one by one. Their
    // indices 0, 1 and 2 must follow the order of kParticleCommands.
    if (number == int32_t(NodeCommand::setParticleConfig))
        return kParticleCommands[0];
    if (number == int32_t(NodeCommand::setStopToParticle))
        return kParticleCommands[1];
    if (number == int32_t(NodeCommand::setStartToParticle))
        return kParticleCommands[2];
    return kUnknownCommand;
}

// Its entry has 0 words, so run's length check passes and this handler is what stops the walk, by
// returning 0.
uint32_t NodeCommandParser::unknownCommand(uint32_t) {
    VELMO_LOGE("undefined cmd id: %d \n", command);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Reading

float NodeCommandParser::f32(uint32_t at) const { return std::bit_cast<float>(words[at]); }

// The id word is looked up in the display list's node table; handlers test the result for null
// before use, so an id with no node turns the command into a no-op.
DisplayObject* NodeCommandParser::node(uint32_t at) const { return nodes.lookupAs<DisplayObject>(u32(at)); }

// Child commands only act on containers, so a found node of any other kind is reported as null.
ContainerNode* NodeCommandParser::container(uint32_t at) const {
    DisplayObject* found = node(at);
    return found && found->isContainer() ? static_cast<ContainerNode*>(found) : nullptr;
}

template <typename Node>
Node* NodeCommandParser::nodeOfKind(uint32_t at, uint32_t kind) const {
    DisplayObject* found = node(at);
    return found && found->kind == kind ? static_cast<Node*>(found) : nullptr;
}

// Graphics commands may target a graphics node or a graphics container. For a container, the
// drawing goes to its inner graphics node, and owner is set so the caller can mark the container
// itself dirty.
GraphicsNode* NodeCommandParser::graphicsTarget(uint32_t at, DisplayObject*& owner) const {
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

// Returning 0 lets a handler write return fail(...) in one step; run treats the 0 as the end of
// parsing.
uint32_t NodeCommandParser::fail(uint32_t at, const char* what) const {
    VELMO_LOGE("node command %d at word %u: %s", command, at, what);
    return 0;
}

// The count is read signed, so a negative count is refused. It is multiplied in 64 bits: a count
// of 2^31 − 1 with 2 words per item gives 4,294,967,294, which is compared whole rather than
// wrapped into 32 bits.
bool NodeCommandParser::countFits(uint32_t at, uint64_t perItem, uint64_t limit) const {
    int32_t count = i32(at);
    return count >= 0 && uint64_t(count) * perItem <= limit;
}

// ---------------------------------------------------------------------------------------------
// Child commands

uint32_t NodeCommandParser::removeChild(uint32_t at) {
    // Both ids must resolve; either way the command's 3 words are consumed, so a stale id never
    // desynchronises the walk.
    ContainerNode* target = container(at + 1);
    DisplayObject* child = node(at + 2);
    if (target && child)
        target->removeChild(child);
    return 3;
}

uint32_t NodeCommandParser::addChildAt(uint32_t at) {
    ContainerNode* target = container(at + 1);
    DisplayObject* child = node(at + 2);
    if (target && child)
        target->addChildAt(child, i32(at + 3));
    return 4;
}

uint32_t NodeCommandParser::swapChild(uint32_t at) {
    ContainerNode* target = container(at + 1);
    // Swaps apply only to containers whose sort mode is SortNone; in other modes the command is
    // skipped but its 4 words are still consumed.
    if (target && target->childrenSortMode == SortNone)
        target->swapChildren(i32(at + 2), i32(at + 3));
    return 4;
}

uint32_t NodeCommandParser::setChildrenSortMode(uint32_t at) {
    if (ContainerNode* target = container(at + 1))
        target->setChildrenSortMode(u32(at + 2));
    return 3;
}

uint32_t NodeCommandParser::sortChildren(uint32_t at) {
    // A container with no children is left unsorted; any other container is sorted by z-index
    // whatever its sort mode.
    if (ContainerNode* target = container(at + 1); target && !target->children.empty())
        target->sortChildren(SortByZIndex);
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Property commands

template <void (DisplayObject::*Set)(float)>
uint32_t NodeCommandParser::floatSetter(uint32_t at) {
    // One instantiation is made for each DisplayObject setter named in makePropertyCommands; all
    // of them share the 3-word layout of command, node and float.
    if (DisplayObject* target = node(at + 1))
        (target->*Set)(f32(at + 2));
    return 3;
}

template <void (DisplayObject::*Set)(bool)>
uint32_t NodeCommandParser::boolSetter(uint32_t at) {
    // The flag word is decoded by b32; the format writes 1 or 0.
    if (DisplayObject* target = node(at + 1))
        (target->*Set)(b32(at + 2));
    return 3;
}

template <void (DisplayObject::*Set)(const Rect&)>
uint32_t NodeCommandParser::rectSetter(uint32_t at) {
    // The four floats in word order form the Rect passed to the member setter; the command always
    // takes 6 words.
    if (DisplayObject* target = node(at + 1))
        (target->*Set)(Rect{f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)});
    return 6;
}

uint32_t NodeCommandParser::setBlendMode(uint32_t at) {
    if (DisplayObject* target = node(at + 1))
        target->setBlendMode(i32(at + 2));
    return 3;
}

uint32_t NodeCommandParser::setScale9Grid(uint32_t at) {
    // Nine-slice grids are applied only to bitmap nodes; other kinds ignore the command.
    if (auto* bitmap = nodeOfKind<BitmapNode>(at + 1, NodeKindBitmap))
        bitmap->setScale9Grid(Rect{f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)});
    return 6;
}

uint32_t NodeCommandParser::setMatrix(uint32_t at) {
    // The six matrix floats follow the node id in word order, for 8 words in all.
    if (DisplayObject* target = node(at + 1))
        target->setMatrix(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5), f32(at + 6), f32(at + 7));
    return 8;
}

uint32_t NodeCommandParser::setMask(uint32_t at) {
    DisplayObject* target = node(at + 1);
    if (!target)
        return 3;
    int32_t maskId = i32(at + 2);
    // -1 removes the mask; any other id is looked up among display objects.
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

uint32_t NodeCommandParser::setFilters(uint32_t at) {
    // With 0 in its table entry, this command's header length is checked here rather than in run.
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    // Each filter id takes one word after the 3-word header; for example, count 2 needs 2 more
    // words and the command takes 5.
    if (!countFits(at + 2, 1, wordsLeft(at + 3)))
        return fail(at + 2, "filter count out of range");
    uint32_t count = u32(at + 2);
    if (DisplayObject* target = node(at + 1)) {
        // Each id in the list is resolved through findFilterRecord; the list then replaces the
        // node's filters in one move.
        std::vector<FilterRecord*> list(count);
        for (uint32_t i = 0; i < count; ++i)
            list[i] = findFilterRecord(i32(at + 3 + i));
        target->setFilters(std::move(list));
    }
    // The id words are consumed even when the node is missing, so the next command is found at the
    // same place.
    return count + 3;
}

uint32_t NodeCommandParser::setIsTyping(uint32_t at) {
    if (auto* text = nodeOfKind<TextNode>(at + 1, NodeKindText)) {
        // Typing state changes the text's look, so both its texture and its layout are flagged for
        // rebuild along with the dirty mark.
        text->isTyping = b32(at + 2);
        markDirty(text, true);
        text->textureDirty = 1;
        text->layoutDirty = 1;
    }
    return 3;
}

uint32_t NodeCommandParser::setBitmapFillMode(uint32_t at) {
    if (auto* bitmap = nodeOfKind<BitmapNode>(at + 1, NodeKindBitmap)) {
        bitmap->fillMode = i32(at + 2);
        markDirty(bitmap, false);
    }
    return 3;
}

uint32_t NodeCommandParser::setTint(uint32_t at) {
    if (DisplayObject* target = node(at + 1))
        target->setTint(u32(at + 2));
    return 3;
}

uint32_t NodeCommandParser::setSmoothing(uint32_t at) {
    DisplayObject* target = node(at + 1);
    if (!target)
        return 3;
    // Only bitmap and bitmap batch nodes store smoothing. Any other node found still gets the
    // dirty mark, without any property change.
    if (target->kind == NodeKindBitmap)
        static_cast<BitmapNode*>(target)->smoothing = b32(at + 2);
    else if (target->kind == NodeKindBitmapBatch)
        static_cast<BitmapBatchNode*>(target)->smoothing = b32(at + 2);
    markDirty(target, false);
    return 3;
}

// ---------------------------------------------------------------------------------------------
// Release commands

uint32_t NodeCommandParser::releaseNode(uint32_t at) {
    // Node release goes through NativeRender::destroyNode with the raw id; the parser's node table
    // is not consulted first.
    NativeRender::destroyNode(i32(at + 1));
    return 2;
}

uint32_t NodeCommandParser::releaseFilter(uint32_t at) {
    // The filter id is passed to destroyFilterRecord as read, whether or not a record exists under
    // it.
    destroyFilterRecord(i32(at + 1));
    return 2;
}

uint32_t NodeCommandParser::disposeNativeBitmapData(uint32_t at) {
    // Bitmap data lives in the display list root, so its release goes through the root rather than
    // the node table.
    root.destroyBitmapData(i32(at + 1));
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Mesh and text commands

uint32_t NodeCommandParser::setMeshArray(uint32_t at) {
    // One handler serves the vertices, indices and uvs commands; all three have a 3-word header
    // and then count payload words.
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    if (!countFits(at + 2, 1, wordsLeft(at + 3)))
        return fail(at + 2, "mesh array length out of range");
    uint32_t count = u32(at + 2);
    if (auto* mesh = nodeOfKind<MeshNode>(at + 1, NodeKindMesh)) {
        // The array is chosen by the command number that run stored, since the three table entries
        // share this handler.
        MeshNode::MeshArray which = command == int32_t(NodeCommand::setMeshVertices) ? MeshNode::Vertices
                                    : command == int32_t(NodeCommand::setMeshUvs)    ? MeshNode::Uvs
                                                                                      : MeshNode::Indices;
        // The mesh receives a pointer into the buffer itself, count words long, rather than a
        // copy.
        mesh->setArray(which, words + at + 3, count);
    }
    return count + 3;
}

uint32_t NodeCommandParser::disposeTextData(uint32_t at) {
    if (auto* text = nodeOfKind<TextNode>(at + 1, NodeKindText))
        text->disposeTextData();
    return 2;
}

uint32_t NodeCommandParser::setTextProperty(uint32_t at) {
    // The header is command, node, payload length and key; the payload's words follow it.
    if (wordsLeft(at) < 4)
        return fail(at, "needs 4 words");
    if (!countFits(at + 2, 1, wordsLeft(at + 4)))
        return fail(at + 2, "text payload length out of range");
    uint32_t length = u32(at + 2);
    int32_t key = i32(at + 3);
    auto* text = nodeOfKind<TextNode>(at + 1, NodeKindText);
    // A key outside 0 to TextFlow, or a missing text node, skips the payload silently.
    if (text && key >= 0 && key <= TextFlow) {
        // A payload the key cannot use stops the whole parse, unlike an unknown node or key.
        if (!text->setProperty(key, words + at + 4, length))
            return fail(at + 4, "text payload shorter than its key needs, or a string without its NUL");
        markDirty(text, true);
    }
    // Length counts words, so for example a 3-word payload makes the command 7 words.
    return length + 4;
}

// ---------------------------------------------------------------------------------------------
// Graphics commands

// A change to a graphics container's own drawing is a change of the container: its cached
// pictures and its ancestors' must be redrawn, and the private node has no parent to tell them.
template <int ArgumentWords, typename Draw>
uint32_t NodeCommandParser::drawGraphics(uint32_t at, Draw draw) {
    // ArgumentWords plus the command and target words must equal the table entry: setLineStyle
    // passes 3 and returns 5, matching its entry of 5, which run's assert checks.
    DisplayObject* owner = nullptr;
    if (GraphicsNode* graphics = graphicsTarget(at + 1, owner)) {
        draw(*graphics);
        if (owner)
            markDirty(owner, true);
    }
    return ArgumentWords + 2;
}

uint32_t NodeCommandParser::disposeGraphicData(uint32_t at) {
    DisplayObject* owner = nullptr;
    // The graphics data is disposed without marking a graphics container owner dirty, unlike the
    // commands that go through drawGraphics.
    if (GraphicsNode* graphics = graphicsTarget(at + 1, owner))
        graphics->dispose();
    return 2;
}

uint32_t NodeCommandParser::setBeginFill(uint32_t at) {
    return drawGraphics<2>(at, [&](GraphicsNode& g) { g.beginFill(u32(at + 2), f32(at + 3)); });
}

uint32_t NodeCommandParser::setBeginGradientFill(uint32_t at) {
    // The 10 fixed words are the 4-word header (command, target, a value passed through as the
    // first argument, colour count) and the 6 matrix words.
    constexpr uint32_t kHeader = 4, kMatrixWords = 6;
    if (wordsLeft(at) < kHeader + kMatrixWords)
        return fail(at, "needs 10 words");
    // Each colour entry takes 2 words, counted on top of the 10 fixed words.
    if (!countFits(at + 3, 2, wordsLeft(at + kHeader + kMatrixWords)))
        return fail(at + 3, "gradient colour count out of range");
    uint32_t count = u32(at + 3);
    DisplayObject* owner = nullptr;
    if (GraphicsNode* graphics = graphicsTarget(at + 1, owner)) {
        // beginGradientFill gets a pointer to the buffer right after the header and reads both the
        // colour entries and the matrix from there.
        graphics->beginGradientFill(u32(at + 2), count, words + at + kHeader);
        if (owner)
            markDirty(owner, true);
    }
    // For example, 3 colour entries make the command 2 × 3 + 4 + 6 = 16 words.
    return 2 * count + kHeader + kMatrixWords;
}

uint32_t NodeCommandParser::setEndFill(uint32_t at) {
    return drawGraphics<0>(at, [](GraphicsNode& g) { g.endFill(); });
}

uint32_t NodeCommandParser::setLineStyle(uint32_t at) {
    return drawGraphics<3>(at, [&](GraphicsNode& g) { g.lineStyle(i32(at + 2), u32(at + 3), f32(at + 4)); });
}

uint32_t NodeCommandParser::setDrawRect(uint32_t at) {
    return drawGraphics<4>(at, [&](GraphicsNode& g) { g.drawRect(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)); });
}

uint32_t NodeCommandParser::setDrawRoundRect(uint32_t at) {
    return drawGraphics<6>(at, [&](GraphicsNode& g) {
        g.drawRoundRect(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5), f32(at + 6), f32(at + 7));
    });
}

uint32_t NodeCommandParser::setDrawCircle(uint32_t at) {
    return drawGraphics<3>(at, [&](GraphicsNode& g) { g.drawCircle(f32(at + 2), f32(at + 3), f32(at + 4)); });
}

uint32_t NodeCommandParser::setDrawEllipse(uint32_t at) {
    return drawGraphics<4>(at,
                           [&](GraphicsNode& g) { g.drawEllipse(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)); });
}

uint32_t NodeCommandParser::setMoveTo(uint32_t at) {
    return drawGraphics<2>(at, [&](GraphicsNode& g) { g.moveTo(f32(at + 2), f32(at + 3)); });
}

uint32_t NodeCommandParser::setLineTo(uint32_t at) {
    return drawGraphics<2>(at, [&](GraphicsNode& g) { g.lineTo(f32(at + 2), f32(at + 3)); });
}

uint32_t NodeCommandParser::setCurveTo(uint32_t at) {
    return drawGraphics<4>(at, [&](GraphicsNode& g) { g.curveTo(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5)); });
}

uint32_t NodeCommandParser::setCubicCurveTo(uint32_t at) {
    return drawGraphics<6>(at, [&](GraphicsNode& g) {
        g.cubicCurveTo(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5), f32(at + 6), f32(at + 7));
    });
}

uint32_t NodeCommandParser::setDrawArc(uint32_t at) {
    return drawGraphics<6>(at, [&](GraphicsNode& g) {
        g.drawArc(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5), f32(at + 6), b32(at + 7));
    });
}

uint32_t NodeCommandParser::setGraphicsClear(uint32_t at) {
    return drawGraphics<0>(at, [](GraphicsNode& g) { g.clear(); });
}

// ---------------------------------------------------------------------------------------------
// Bitmap data commands

uint32_t NodeCommandParser::setSourceToNativeBitmapData(uint32_t at) {
    // The length depends on the source kind, so only the 3-word part is checked before the kind is
    // read.
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    int32_t kind = i32(at + 2);
    // A kind of BitmapSourceNone carries no source id, so the command ends after 3 words and the
    // source is set with id -1.
    if (kind == BitmapSourceNone) {
        if (BitmapData* data = root.findBitmapData(i32(at + 1)))
            data->setSource(kind, -1);
        return 3;
    }
    // Every other kind needs the fourth word, which holds the source id.
    if (wordsLeft(at) < 4)
        return fail(at, "needs 4 words");
    if (BitmapData* data = root.findBitmapData(i32(at + 1)))
        data->setSource(kind, i32(at + 3));
    return 4;
}

uint32_t NodeCommandParser::setValuesToNativeBitmapData(uint32_t at) {
    // Word at + 1 is a node id here, not a bitmap data id; only bitmap, mesh and particle nodes
    // carry a texture region.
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
        // The eleven words after the node id are copied bit for bit into the region, whose size
        // the static_assert pins to 44 bytes.
        memcpy(static_cast<void*>(region), words + at + 2, sizeof(TextureRegion));
        // A region change can change the node's size, so the armature bounds above it are
        // invalidated.
        target->invalidateParentArmatureBounds();
    }
    return 13;
}

uint32_t NodeCommandParser::setTexture(uint32_t at) {
    if (auto* bitmap = nodeOfKind<BitmapNode>(at + 1, NodeKindBitmap))
        bitmap->setTexture(root.findBitmapData(i32(at + 2)));
    return 3;
}

uint32_t NodeCommandParser::setBitmapDataToMesh(uint32_t at) {
    if (auto* mesh = nodeOfKind<MeshNode>(at + 1, NodeKindMesh))
        mesh->setTexture(root.findBitmapData(i32(at + 2)));
    return 3;
}

uint32_t NodeCommandParser::setBitmapDataToParticle(uint32_t at) {
    if (auto* emitter = nodeOfKind<ParticleSystemNode>(at + 1, NodeKindParticle)) {
        BitmapData* data = root.findBitmapData(i32(at + 2));
        // An id with no bitmap data sets an empty reference, which clears the emitter's texture
        // instead of keeping the old one.
        emitter->bitmapData = CountedRef<BitmapDataRef>(data ? data->ref : nullptr);
    }
    return 3;
}

uint32_t NodeCommandParser::setDataToBitmapNode(uint32_t at) {
    // The header is command, batch node, bitmap data id and quad count; the quads follow it.
    if (wordsLeft(at) < 4)
        return fail(at, "needs 4 words");
    // Each quad takes kQuadFloats words, so the limit is the words left after the 4-word header.
    if (!countFits(at + 3, kQuadFloats, wordsLeft(at + 4)))
        return fail(at + 3, "quad count out of range");
    uint32_t count = u32(at + 3);
    // The quads are passed as a pointer into the buffer; a missing bitmap data id is passed on as
    // whatever findBitmapData returns.
    if (auto* batch = nodeOfKind<BitmapBatchNode>(at + 1, NodeKindBitmapBatch))
        batch->setEntries(root.findBitmapData(i32(at + 2)), words + at + 4, count);
    return kQuadFloats * count + 4;
}

// ---------------------------------------------------------------------------------------------
// Filter commands

uint32_t NodeCommandParser::setFilterPadding(uint32_t at) {
    if (FilterRecord* filter = findFilterRecord(i32(at + 1)))
        filter->setPadding(f32(at + 2), f32(at + 3), f32(at + 4), f32(at + 5));
    return 6;
}

uint32_t NodeCommandParser::setFilterUniform(uint32_t at) {
    if (wordsLeft(at) < 4)
        return fail(at, "needs 4 words");
    // The doubles start after a 4-word header of command, filter id, a value passed as
    // setUniform's first argument, and count.
    uint32_t first = at + 4;
    // A pad word is inserted only when at least one double follows. For example, at 10 gives first
    // 14 (even, pad 0), while at 11 gives first 15 (pad 1, doubles from 16).
    uint32_t pad = i32(at + 3) > 0 ? f64PadWords(first) : 0;
    // The pad is subtracted from the words left without letting the unsigned value wrap below
    // zero, and each double needs 2 words.
    if (!countFits(at + 3, 2, wordsLeft(first) >= pad ? wordsLeft(first) - pad : 0))
        return fail(at + 3, "uniform value count out of range");
    uint32_t count = u32(at + 3);
    if (FilterRecord* filter = findFilterRecord(i32(at + 1))) {
        // Copying into the reused scratch vector gives setUniform 8-byte-aligned doubles, while
        // parse only requires the buffer to be 4-byte aligned.
        doubleScratch.resize(count);
        if (count)
            memcpy(doubleScratch.data(), words + first + pad, size_t(count) * 8);
        filter->setUniform(i32(at + 2), int32_t(count), doubleScratch.data());
    }
    // For example, 2 doubles at an odd first index take 4 + 1 + 4 = 9 words.
    return 4 + pad + 2 * count;
}

uint32_t NodeCommandParser::setFilterShaders(uint32_t at) {
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    // Three NUL-terminated strings follow the 3-word header in order: vertex source, fragment
    // source and uniform names.
    std::string_view sources[3];
    uint32_t next = at + 3;
    for (std::string_view& source : sources) {
        uint32_t used = 0;
        // Each read is bounded by the words left at its own start, and commandStringWords decides
        // how far the next string begins.
        if (!readCommandString(words + next, wordsLeft(next), source, used))
            return fail(next, "string without its NUL");
        // For example, strings of 5, 0 and 7 bytes take 2, 1 and 2 words, so next ends 8 words
        // past at.
        next += used;
    }
    if (FilterRecord* filter = findFilterRecord(i32(at + 1))) {
        filter->type = i32(at + 2);
        filter->vertexSource = sources[0];
        filter->fragmentSource = sources[1];
        filter->setUniformNames(sources[2]);
    }
    // Strings are read in full even when the filter is missing, so the command's true length is
    // still returned.
    return next - at;
}

uint32_t NodeCommandParser::setFilterValues(uint32_t at) {
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    uint32_t first = at + 3;
    // The layout is the same as setFilterUniform's, but with a 3-word header, so the doubles start
    // at at + 3.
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

uint32_t NodeCommandParser::setParticleConfig(uint32_t at) { return configureParticles(at, false); }

uint32_t NodeCommandParser::setStartToParticle(uint32_t at) { return configureParticles(at, true); }

uint32_t NodeCommandParser::setStopToParticle(uint32_t at) {
    if (auto* emitter = nodeOfKind<ParticleSystemNode>(at + 1, NodeKindParticle))
        emitter->stop(b32(at + 2));
    return 3;
}

// setParticleConfig and setStartToParticle share this layout: command, emitter, float count and
// the floats; only the start afterwards differs.
uint32_t NodeCommandParser::configureParticles(uint32_t at, bool thenStart) {
    if (wordsLeft(at) < 3)
        return fail(at, "needs 3 words");
    if (!countFits(at + 2, 1, wordsLeft(at + 3)))
        return fail(at + 2, "configuration length out of range");
    uint32_t count = u32(at + 2);
    auto* emitter = nodeOfKind<ParticleSystemNode>(at + 1, NodeKindParticle);
    // A missing emitter is logged but not treated as a failure, and the floats are still skipped.
    if (!emitter) {
        VELMO_LOGE("error: cmdbuffer mdIndex = %d error \n", command);
        return count + 3;
    }
    // The payload words are copied as raw float bits into the reused scratch vector before
    // setConfig reads them.
    floatScratch.resize(count);
    if (count)
        memcpy(floatScratch.data(), words + at + 3, size_t(count) * 4);
    emitter->setConfig(int32_t(count), floatScratch.data());
    if (thenStart)
        emitter->start();
    return count + 3;
}

// ---------------------------------------------------------------------------------------------
// Dispatch tables

constinit const std::array<NodeCommandParser::Entry, 4> NodeCommandParser::kChildCommands = {{
    entry<&NodeCommandParser::removeChild>(3),
    entry<&NodeCommandParser::addChildAt>(4),
    entry<&NodeCommandParser::swapChild>(4),
    entry<&NodeCommandParser::setChildrenSortMode>(3),
}};

// The order must match entryFor: index 0 is config, 1 is stop and 2 is start. The two variable
// commands have 0 words because configureParticles measures them.
constinit const std::array<NodeCommandParser::Entry, 3> NodeCommandParser::kParticleCommands = {{
    entry<&NodeCommandParser::setParticleConfig>(0),
    entry<&NodeCommandParser::setStopToParticle>(3),
    entry<&NodeCommandParser::setStartToParticle>(0),
}};

// 0 words lets the unknown entry pass run's length check, so unknownCommand itself ends the parse.
constexpr NodeCommandParser::Entry NodeCommandParser::kUnknownCommand =
    entry<&NodeCommandParser::unknownCommand>(0);

// Every slot starts as the unknown entry, so a number in range with no set call below still stops
// the parse.
constexpr std::array<NodeCommandParser::Entry, 80> NodeCommandParser::makePropertyCommands() {
    std::array<Entry, 80> t{};
    t.fill(kUnknownCommand);
    // The slot is the command number minus kFirstPropertyCommand; the three mesh numbers get
    // identical entries pointing at setMeshArray.
    auto set = [&t](NodeCommand number, Entry e) { t[size_t(int32_t(number) - kFirstPropertyCommand)] = e; };
    using P = NodeCommandParser;
    using D = DisplayObject;
    set(NodeCommand::setX, entry<&P::floatSetter<&D::setX>>(3));
    set(NodeCommand::setY, entry<&P::floatSetter<&D::setY>>(3));
    set(NodeCommand::setRotation, entry<&P::floatSetter<&D::setRotation>>(3));
    set(NodeCommand::setScaleX, entry<&P::floatSetter<&D::setScaleX>>(3));
    set(NodeCommand::setScaleY, entry<&P::floatSetter<&D::setScaleY>>(3));
    set(NodeCommand::setSkewX, entry<&P::floatSetter<&D::setSkewX>>(3));
    set(NodeCommand::setSkewY, entry<&P::floatSetter<&D::setSkewY>>(3));
    set(NodeCommand::setAlpha, entry<&P::floatSetter<&D::setAlpha>>(3));
    set(NodeCommand::setWidth, entry<&P::floatSetter<&D::setWidth>>(3));
    set(NodeCommand::setHeight, entry<&P::floatSetter<&D::setHeight>>(3));
    set(NodeCommand::setAnchorOffsetX, entry<&P::floatSetter<&D::setAnchorOffsetX>>(3));
    set(NodeCommand::setAnchorOffsetY, entry<&P::floatSetter<&D::setAnchorOffsetY>>(3));
    set(NodeCommand::setVisible, entry<&P::boolSetter<&D::setVisible>>(3));
    set(NodeCommand::setScale9Grid, entry<&P::setScale9Grid>(6));
    set(NodeCommand::setMatrix, entry<&P::setMatrix>(8));
    set(NodeCommand::setBlendMode, entry<&P::setBlendMode>(3));
    set(NodeCommand::setMaskRect, entry<&P::rectSetter<&D::setMaskRect>>(6));
    set(NodeCommand::setScrollRect, entry<&P::rectSetter<&D::setScrollRect>>(6));
    set(NodeCommand::setMask, entry<&P::setMask>(3));
    set(NodeCommand::setFilters, entry<&P::setFilters>(0));
    set(NodeCommand::setCacheAsBitmap, entry<&P::boolSetter<&D::setCacheAsBitmap>>(3));
    set(NodeCommand::setFilterPadding, entry<&P::setFilterPadding>(6));
    set(NodeCommand::setIsTyping, entry<&P::setIsTyping>(3));
    set(NodeCommand::releaseNode, entry<&P::releaseNode>(2));
    set(NodeCommand::releaseFilter, entry<&P::releaseFilter>(2));
    set(NodeCommand::setMeshVertices, entry<&P::setMeshArray>(0));
    set(NodeCommand::setMeshIndices, entry<&P::setMeshArray>(0));
    set(NodeCommand::setMeshUvs, entry<&P::setMeshArray>(0));
    set(NodeCommand::disposeGraphicData, entry<&P::disposeGraphicData>(2));
    set(NodeCommand::disposeTextData, entry<&P::disposeTextData>(2));
    set(NodeCommand::setBitmapFillMode, entry<&P::setBitmapFillMode>(3));
    set(NodeCommand::setTextProperty, entry<&P::setTextProperty>(0));
    set(NodeCommand::setBeginFill, entry<&P::setBeginFill>(4));
    set(NodeCommand::setBeginGradientFill, entry<&P::setBeginGradientFill>(0));
    set(NodeCommand::setEndFill, entry<&P::setEndFill>(2));
    set(NodeCommand::setLineStyle, entry<&P::setLineStyle>(5));
    set(NodeCommand::setDrawRect, entry<&P::setDrawRect>(6));
    set(NodeCommand::setDrawRoundRect, entry<&P::setDrawRoundRect>(8));
    set(NodeCommand::setDrawCircle, entry<&P::setDrawCircle>(5));
    set(NodeCommand::setDrawEllipse, entry<&P::setDrawEllipse>(6));
    set(NodeCommand::setMoveTo, entry<&P::setMoveTo>(4));
    set(NodeCommand::setLineTo, entry<&P::setLineTo>(4));
    set(NodeCommand::setCurveTo, entry<&P::setCurveTo>(6));
    set(NodeCommand::setCubicCurveTo, entry<&P::setCubicCurveTo>(8));
    set(NodeCommand::setDrawArc, entry<&P::setDrawArc>(8));
    set(NodeCommand::setGraphicsClear, entry<&P::setGraphicsClear>(2));
    set(NodeCommand::setSourceToNativeBitmapData, entry<&P::setSourceToNativeBitmapData>(0));
    set(NodeCommand::setValuesToNativeBitmapData, entry<&P::setValuesToNativeBitmapData>(13));
    set(NodeCommand::setTexture, entry<&P::setTexture>(3));
    set(NodeCommand::setBitmapDataToMesh, entry<&P::setBitmapDataToMesh>(3));
    set(NodeCommand::setBitmapDataToParticle, entry<&P::setBitmapDataToParticle>(3));
    set(NodeCommand::setDataToBitmapNode, entry<&P::setDataToBitmapNode>(0));
    set(NodeCommand::disposeNativeBitmapData, entry<&P::disposeNativeBitmapData>(2));
    set(NodeCommand::setFilterUniform, entry<&P::setFilterUniform>(0));
    set(NodeCommand::setFilterShaders, entry<&P::setFilterShaders>(0));
    set(NodeCommand::setFilterValues, entry<&P::setFilterValues>(0));
    set(NodeCommand::setZIndex, entry<&P::floatSetter<&D::setZIndex>>(3));
    set(NodeCommand::sortChildren, entry<&P::sortChildren>(2));
    set(NodeCommand::setSortableChildren, entry<&P::boolSetter<&D::setSortableChildren>>(3));
    set(NodeCommand::setTint, entry<&P::setTint>(3));
    set(NodeCommand::setSmoothing, entry<&P::setSmoothing>(3));
    // Fixed counts here must match what each handler returns, or run's assert fires; the
    // count-carrying commands use 0.
    return t;
}

// constinit forces this table to be built at compile time, so it is complete before any dynamic
// initializer could reach parse.
constinit const std::array<NodeCommandParser::Entry, 80> NodeCommandParser::kPropertyCommands =
    NodeCommandParser::makePropertyCommands();

}  // namespace velmo
