#pragma once
// Applies a node command buffer (see NodeCommand.h) to the display list, in one pass, front to
// back, reading the script's buffer in place.
//
// Dispatch: one switch made from the command list (NodeCommand.h), so the compiler builds its
// jump table and the small setters a frame is mostly made of run inside the loop, with no call.
// A command whose target is missing or of a kind it does not apply to is skipped with its full
// length. An unknown command number ends the parse with "undefined cmd id: %d \n"; the commands
// before it stay applied.
//
// The script steers every count and length here, so nothing is trusted: the end is the smaller
// of word 1 and the buffer's size; every command must fit before it is read; counts must lie
// between 0 and the words left; strings must end with a NUL inside their command; a text
// payload is read only within its own length. A violation logs one ERROR naming the command and
// its word index and ends the parse; what was applied before stays. A buffer whose start is not
// 4-byte aligned is refused whole.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/displaylist/DisplayGeometry.h"

namespace velmo {

class ContainerNode;
class DisplayListRoot;
class NativeObjectTable;
class DisplayObject;
class GraphicsNode;

class NodeCommandParser {
public:
    // False when the parse stopped before the end (unknown command, broken bound, refused
    // buffer).
    static bool parse(DisplayListRoot& root, const void* bytes, size_t byteLength);

private:
    // Handlers (the members the command list in NodeCommand.h names) return the words the
    // command took, or 0 to end the parse (after logging why).
    NodeCommandParser(DisplayListRoot& displayList, const uint32_t* bufferWords, uint32_t endWord);
    bool run();
    // Logs a fixed-length command cut short by the end; answers false (end the parse).
    bool cutShort(size_t at, uint32_t needed) const;

    // Reading words. Word indexes are size_t (the end still fits 32 bits): `at + 2` then needs
    // no 32-bit wrap and becomes part of the load's address.
    int32_t i32(size_t at) const { return int32_t(words[at]); }
    uint32_t u32(size_t at) const { return words[at]; }
    float f32(size_t at) const;
    bool b32(size_t at) const { return words[at] == 1; }
    DisplayObject* node(size_t at) const;
    ContainerNode* container(size_t at) const;
    template <typename Node>
    Node* nodeOfKind(size_t at, uint32_t kind) const;
    // The graphics a graphics command draws into: a graphics node's own, or a graphics
    // container's (then `owner` is the container).
    GraphicsNode* graphicsTarget(size_t at, DisplayObject*& owner) const;
    uint64_t wordsLeft(size_t from) const { return from < end ? end - from : 0; }
    // Logs the broken bound; answers 0 (end the parse).
    uint32_t fail(size_t at, const char* what) const;
    // A count word at `at` that must lie in 0..limit.
    bool countFits(size_t at, uint64_t perItem, uint64_t limit) const;

    // Child commands.
    uint32_t removeChild(size_t at);
    uint32_t addChildAt(size_t at);
    uint32_t swapChild(size_t at);
    uint32_t setChildrenSortMode(size_t at);
    uint32_t sortChildren(size_t at);

    // Property commands.
    template <void (DisplayObject::*Set)(float)>
    uint32_t floatSetter(size_t at);
    template <void (DisplayObject::*Set)(bool)>
    uint32_t boolSetter(size_t at);
    template <void (DisplayObject::*Set)(const Rect&)>
    uint32_t rectSetter(size_t at);
    uint32_t setBlendMode(size_t at);
    uint32_t setScale9Grid(size_t at);
    uint32_t setMatrix(size_t at);
    uint32_t setMask(size_t at);
    uint32_t setFilters(size_t at);
    uint32_t setIsTyping(size_t at);
    uint32_t setBitmapFillMode(size_t at);
    uint32_t setTint(size_t at);
    uint32_t setSmoothing(size_t at);

    // Release commands.
    uint32_t releaseNode(size_t at);
    uint32_t releaseFilter(size_t at);
    uint32_t disposeNativeBitmapData(size_t at);

    // Mesh, text and graphics commands.
    uint32_t setMeshArray(size_t at);
    uint32_t disposeTextData(size_t at);
    uint32_t setTextProperty(size_t at);
    uint32_t disposeGraphicData(size_t at);
    template <int ArgumentWords, typename Draw>
    uint32_t drawGraphics(size_t at, Draw draw);
    uint32_t setBeginFill(size_t at);
    uint32_t setBeginGradientFill(size_t at);
    uint32_t setEndFill(size_t at);
    uint32_t setLineStyle(size_t at);
    uint32_t setDrawRect(size_t at);
    uint32_t setDrawRoundRect(size_t at);
    uint32_t setDrawCircle(size_t at);
    uint32_t setDrawEllipse(size_t at);
    uint32_t setMoveTo(size_t at);
    uint32_t setLineTo(size_t at);
    uint32_t setCurveTo(size_t at);
    uint32_t setCubicCurveTo(size_t at);
    uint32_t setDrawArc(size_t at);
    uint32_t setGraphicsClear(size_t at);

    // Bitmap data commands.
    uint32_t setSourceToNativeBitmapData(size_t at);
    uint32_t setValuesToNativeBitmapData(size_t at);
    uint32_t setTexture(size_t at);
    uint32_t setBitmapDataToMesh(size_t at);
    uint32_t setBitmapDataToParticle(size_t at);
    uint32_t setDataToBitmapNode(size_t at);

    // Filter commands.
    uint32_t setFilterPadding(size_t at);
    uint32_t setFilterUniform(size_t at);
    uint32_t setFilterShaders(size_t at);
    uint32_t setFilterValues(size_t at);

    // Particle commands.
    uint32_t setParticleConfig(size_t at);
    uint32_t setStopToParticle(size_t at);
    uint32_t setStartToParticle(size_t at);
    uint32_t configureParticles(size_t at, bool thenStart);

    DisplayListRoot& root;
    const NativeObjectTable& nodes;
    const uint32_t* words;
    uint32_t end;
    int32_t command = 0;
    std::vector<float> floatScratch;
    std::vector<double> doubleScratch;
};

}  // namespace velmo
