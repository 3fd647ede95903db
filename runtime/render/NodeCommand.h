#pragma once
// The node command buffer's format, shared by its reader (NodeCommandParser) and the C++ writer
// (NodeCommandBufferBuilder).
//
// One buffer of 32-bit little-endian words: word 0 the number of commands (not read), word 1 the
// number of words in use (the index one past the last word written), commands from word 2. Each
// command is its number, a target id (node, filter or bitmap data) and its arguments: i32, f32,
// b32 (1 or 0), f64 (two words, starting at an even word index: one zero word pads when needed)
// and strings (UTF-8 and a NUL from the word's first byte, floor(bytes / 4) + 1 words; the bytes
// after the NUL are ignored).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmo {

// The script's buffer: 800,000 words.
constexpr uint32_t kNodeCommandBufferWords = 800000;
// Words 0 and 1.
constexpr uint32_t kNodeCommandHeaderWords = 2;

// Command numbers, named as the script's writer names them.
enum class NodeCommand : int32_t {
    removeChild = 2,
    addChildAt = 3,
    swapChild = 4,
    setChildrenSortMode = 5,
    setX = 101,
    setY = 102,
    setRotation = 103,
    setScaleX = 104,
    setScaleY = 105,
    setSkewX = 106,
    setSkewY = 107,
    setAlpha = 108,
    setWidth = 114,
    setHeight = 115,
    setAnchorOffsetX = 116,
    setAnchorOffsetY = 117,
    setVisible = 118,
    setScale9Grid = 124,
    setMatrix = 125,
    setBlendMode = 126,
    setMaskRect = 127,
    setScrollRect = 128,
    setMask = 131,
    setFilters = 134,
    setCacheAsBitmap = 135,
    setFilterPadding = 136,
    setIsTyping = 137,
    releaseNode = 140,
    releaseFilter = 142,
    setMeshVertices = 144,
    setMeshIndices = 145,
    setMeshUvs = 146,
    disposeGraphicData = 148,
    disposeTextData = 149,
    setBitmapFillMode = 150,
    setTextProperty = 151,
    setBeginFill = 152,
    setBeginGradientFill = 153,
    setEndFill = 154,
    setLineStyle = 155,
    setDrawRect = 156,
    setDrawRoundRect = 157,
    setDrawCircle = 158,
    setDrawEllipse = 159,
    setMoveTo = 160,
    setLineTo = 161,
    setCurveTo = 162,
    setCubicCurveTo = 163,
    setDrawArc = 164,
    setGraphicsClear = 165,
    setSourceToNativeBitmapData = 166,
    setValuesToNativeBitmapData = 167,
    setTexture = 168,
    setBitmapDataToMesh = 169,
    setBitmapDataToParticle = 170,
    setDataToBitmapNode = 171,
    disposeNativeBitmapData = 172,
    setFilterUniform = 173,
    setFilterShaders = 174,
    setFilterValues = 175,
    setZIndex = 176,
    sortChildren = 177,
    setSortableChildren = 178,
    setTint = 179,
    setSmoothing = 180,
    setParticleConfig = 901,
    setStopToParticle = 903,
    setStartToParticle = 904,
};

// Words a string of `bytes` bytes (without its NUL) takes.
constexpr uint32_t commandStringWords(size_t bytes) { return uint32_t(bytes / 4 + 1); }

// The string at `words`, which may use up to `available` words: its text up to the NUL and the
// words it takes. False when no NUL lies within the available words.
bool readCommandString(const uint32_t* words, size_t available, std::string_view& text, uint32_t& wordsUsed);

// One pad word goes before the first f64 when it would start at an odd word index (none when no
// f64 follows).
constexpr uint32_t f64PadWords(size_t wordIndex) { return uint32_t(wordIndex & 1); }

}  // namespace velmo
