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

// Every command, in one list that the enum below and the parser's dispatch are both made from:
// X(name as the script's writer names it, number, words it takes (0: it carries a count and
// measures itself), the NodeCommandParser member that applies it). Only the parser expands the
// last column.
#define VELMO_NODE_COMMANDS(X) \
    X(removeChild,                 2,   3,  removeChild)                                     \
    X(addChildAt,                  3,   4,  addChildAt)                                      \
    X(swapChild,                   4,   4,  swapChild)                                       \
    X(setChildrenSortMode,         5,   3,  setChildrenSortMode)                             \
    X(setX,                        101, 3,  floatSetter<&DisplayObject::setX>)               \
    X(setY,                        102, 3,  floatSetter<&DisplayObject::setY>)               \
    X(setRotation,                 103, 3,  floatSetter<&DisplayObject::setRotation>)        \
    X(setScaleX,                   104, 3,  floatSetter<&DisplayObject::setScaleX>)          \
    X(setScaleY,                   105, 3,  floatSetter<&DisplayObject::setScaleY>)          \
    X(setSkewX,                    106, 3,  floatSetter<&DisplayObject::setSkewX>)           \
    X(setSkewY,                    107, 3,  floatSetter<&DisplayObject::setSkewY>)           \
    X(setAlpha,                    108, 3,  floatSetter<&DisplayObject::setAlpha>)           \
    X(setWidth,                    114, 3,  floatSetter<&DisplayObject::setWidth>)           \
    X(setHeight,                   115, 3,  floatSetter<&DisplayObject::setHeight>)          \
    X(setAnchorOffsetX,            116, 3,  floatSetter<&DisplayObject::setAnchorOffsetX>)   \
    X(setAnchorOffsetY,            117, 3,  floatSetter<&DisplayObject::setAnchorOffsetY>)   \
    X(setVisible,                  118, 3,  boolSetter<&DisplayObject::setVisible>)          \
    X(setScale9Grid,               124, 6,  setScale9Grid)                                   \
    X(setMatrix,                   125, 8,  setMatrix)                                       \
    X(setBlendMode,                126, 3,  setBlendMode)                                    \
    X(setMaskRect,                 127, 6,  rectSetter<&DisplayObject::setMaskRect>)         \
    X(setScrollRect,               128, 6,  rectSetter<&DisplayObject::setScrollRect>)       \
    X(setMask,                     131, 3,  setMask)                                         \
    X(setFilters,                  134, 0,  setFilters)                                      \
    X(setCacheAsBitmap,            135, 3,  boolSetter<&DisplayObject::setCacheAsBitmap>)    \
    X(setFilterPadding,            136, 6,  setFilterPadding)                                \
    X(setIsTyping,                 137, 3,  setIsTyping)                                     \
    X(releaseNode,                 140, 2,  releaseNode)                                     \
    X(releaseFilter,               142, 2,  releaseFilter)                                   \
    X(setMeshVertices,             144, 0,  setMeshArray)                                    \
    X(setMeshIndices,              145, 0,  setMeshArray)                                    \
    X(setMeshUvs,                  146, 0,  setMeshArray)                                    \
    X(disposeGraphicData,          148, 2,  disposeGraphicData)                              \
    X(disposeTextData,             149, 2,  disposeTextData)                                 \
    X(setBitmapFillMode,           150, 3,  setBitmapFillMode)                               \
    X(setTextProperty,             151, 0,  setTextProperty)                                 \
    X(setBeginFill,                152, 4,  setBeginFill)                                    \
    X(setBeginGradientFill,        153, 0,  setBeginGradientFill)                            \
    X(setEndFill,                  154, 2,  setEndFill)                                      \
    X(setLineStyle,                155, 5,  setLineStyle)                                    \
    X(setDrawRect,                 156, 6,  setDrawRect)                                     \
    X(setDrawRoundRect,            157, 8,  setDrawRoundRect)                                \
    X(setDrawCircle,               158, 5,  setDrawCircle)                                   \
    X(setDrawEllipse,              159, 6,  setDrawEllipse)                                  \
    X(setMoveTo,                   160, 4,  setMoveTo)                                       \
    X(setLineTo,                   161, 4,  setLineTo)                                       \
    X(setCurveTo,                  162, 6,  setCurveTo)                                      \
    X(setCubicCurveTo,             163, 8,  setCubicCurveTo)                                 \
    X(setDrawArc,                  164, 8,  setDrawArc)                                      \
    X(setGraphicsClear,            165, 2,  setGraphicsClear)                                \
    X(setSourceToNativeBitmapData, 166, 0,  setSourceToNativeBitmapData)                     \
    X(setValuesToNativeBitmapData, 167, 13, setValuesToNativeBitmapData)                     \
    X(setTexture,                  168, 3,  setTexture)                                      \
    X(setBitmapDataToMesh,         169, 3,  setBitmapDataToMesh)                             \
    X(setBitmapDataToParticle,     170, 3,  setBitmapDataToParticle)                         \
    X(setDataToBitmapNode,         171, 0,  setDataToBitmapNode)                             \
    X(disposeNativeBitmapData,     172, 2,  disposeNativeBitmapData)                         \
    X(setFilterUniform,            173, 0,  setFilterUniform)                                \
    X(setFilterShaders,            174, 0,  setFilterShaders)                                \
    X(setFilterValues,             175, 0,  setFilterValues)                                 \
    X(setZIndex,                   176, 3,  floatSetter<&DisplayObject::setZIndex>)          \
    X(sortChildren,                177, 2,  sortChildren)                                    \
    X(setSortableChildren,         178, 3,  boolSetter<&DisplayObject::setSortableChildren>) \
    X(setTint,                     179, 3,  setTint)                                         \
    X(setSmoothing,                180, 3,  setSmoothing)                                    \
    X(setParticleConfig,           901, 0,  setParticleConfig)                               \
    X(setStopToParticle,           903, 3,  setStopToParticle)                               \
    X(setStartToParticle,          904, 0,  setStartToParticle)

enum class NodeCommand : int32_t {
#define VELMO_NODE_COMMAND_NUMBER(name, number, words, handler) name = number,
    VELMO_NODE_COMMANDS(VELMO_NODE_COMMAND_NUMBER)
#undef VELMO_NODE_COMMAND_NUMBER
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
