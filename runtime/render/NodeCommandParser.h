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

#include "runtime/render/DisplayGeometry.h"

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
    bool cutShort(uint32_t at, uint32_t needed) const;

    // Reading words.
    int32_t i32(uint32_t at) const { return int32_t(words[at]); }
    uint32_t u32(uint32_t at) const { return words[at]; }
    float f32(uint32_t at) const;
    bool b32(uint32_t at) const { return words[at] == 1; }
    DisplayObject* node(uint32_t at) const;
    ContainerNode* container(uint32_t at) const;
    template <typename Node>
    Node* nodeOfKind(uint32_t at, uint32_t kind) const;
    // The graphics a graphics command draws into: a graphics node's own, or a graphics
    // container's (then `owner` is the container).
    GraphicsNode* graphicsTarget(uint32_t at, DisplayObject*& owner) const;
    uint64_t wordsLeft(uint32_t from) const { return from < end ? end - from : 0; }
    // Logs the broken bound; answers 0 (end the parse).
    uint32_t fail(uint32_t at, const char* what) const;
    // A count word at `at` that must lie in 0..limit.
    bool countFits(uint32_t at, uint64_t perItem, uint64_t limit) const;

    // Child commands.
    uint32_t removeChild(uint32_t at);
    uint32_t addChildAt(uint32_t at);
    uint32_t swapChild(uint32_t at);
    uint32_t setChildrenSortMode(uint32_t at);
    uint32_t sortChildren(uint32_t at);

    // Property commands.
    template <void (DisplayObject::*Set)(float)>
    uint32_t floatSetter(uint32_t at);
    template <void (DisplayObject::*Set)(bool)>
    uint32_t boolSetter(uint32_t at);
    template <void (DisplayObject::*Set)(const Rect&)>
    uint32_t rectSetter(uint32_t at);
    uint32_t setBlendMode(uint32_t at);
    uint32_t setScale9Grid(uint32_t at);
    uint32_t setMatrix(uint32_t at);
    uint32_t setMask(uint32_t at);
    uint32_t setFilters(uint32_t at);
    uint32_t setIsTyping(uint32_t at);
    uint32_t setBitmapFillMode(uint32_t at);
    uint32_t setTint(uint32_t at);
    uint32_t setSmoothing(uint32_t at);

    // Release commands.
    uint32_t releaseNode(uint32_t at);
    uint32_t releaseFilter(uint32_t at);
    uint32_t disposeNativeBitmapData(uint32_t at);

    // Mesh, text and graphics commands.
    uint32_t setMeshArray(uint32_t at);
    uint32_t disposeTextData(uint32_t at);
    uint32_t setTextProperty(uint32_t at);
    uint32_t disposeGraphicData(uint32_t at);
    template <int ArgumentWords, typename Draw>
    uint32_t drawGraphics(uint32_t at, Draw draw);
    uint32_t setBeginFill(uint32_t at);
    uint32_t setBeginGradientFill(uint32_t at);
    uint32_t setEndFill(uint32_t at);
    uint32_t setLineStyle(uint32_t at);
    uint32_t setDrawRect(uint32_t at);
    uint32_t setDrawRoundRect(uint32_t at);
    uint32_t setDrawCircle(uint32_t at);
    uint32_t setDrawEllipse(uint32_t at);
    uint32_t setMoveTo(uint32_t at);
    uint32_t setLineTo(uint32_t at);
    uint32_t setCurveTo(uint32_t at);
    uint32_t setCubicCurveTo(uint32_t at);
    uint32_t setDrawArc(uint32_t at);
    uint32_t setGraphicsClear(uint32_t at);

    // Bitmap data commands.
    uint32_t setSourceToNativeBitmapData(uint32_t at);
    uint32_t setValuesToNativeBitmapData(uint32_t at);
    uint32_t setTexture(uint32_t at);
    uint32_t setBitmapDataToMesh(uint32_t at);
    uint32_t setBitmapDataToParticle(uint32_t at);
    uint32_t setDataToBitmapNode(uint32_t at);

    // Filter commands.
    uint32_t setFilterPadding(uint32_t at);
    uint32_t setFilterUniform(uint32_t at);
    uint32_t setFilterShaders(uint32_t at);
    uint32_t setFilterValues(uint32_t at);

    // Particle commands.
    uint32_t setParticleConfig(uint32_t at);
    uint32_t setStopToParticle(uint32_t at);
    uint32_t setStartToParticle(uint32_t at);
    uint32_t configureParticles(uint32_t at, bool thenStart);

    DisplayListRoot& root;
    const NativeObjectTable& nodes;
    const uint32_t* words;
    uint32_t end;
    int32_t command = 0;
    std::vector<float> floatScratch;
    std::vector<double> doubleScratch;
};

}  // namespace velmo
