#pragma once
// Writes node command buffers from C++ with the script writer's rules, for tests, fuzz seeds and
// benchmarks: one method per command, named as the script's writer names it; f64 values padded
// to an even word; strings as UTF-8 up to their first NUL, a NUL, and zero fill to the word;
// counts written before their items. Before a command that would not fit the capacity
// (800,000 words by default) the buffer is flushed to the flush handler, so that a flushed
// command always starts at word 2 of a fresh buffer; without a handler the buffer just grows.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/displaylist/DisplayGeometry.h"
#include "runtime/displaylist/NodeCommand.h"
#include "runtime/displaylist/TextNode.h"
#include "runtime/displaylist/TextureRegion.h"

namespace velmo {

// One run of a text flow; values left at -1 (and an empty family) take the node's.
struct TextFlowRun {
    bool styled = false;
    int32_t textColor = -1;  // 0xRRGGBB
    int32_t strokeColor = -1;
    float size = -1;
    float stroke = -1;
    int32_t bold = -1;
    int32_t italic = -1;
    bool underline = false;
    std::string fontFamily;
    std::string text;
};

class NodeCommandBufferBuilder {
public:
    // Receives each full buffer: its words (word 0 the command count, word 1 the words in use).
    using FlushHandler = std::function<void(const uint32_t* words, size_t byteLength)>;

    explicit NodeCommandBufferBuilder(uint32_t capacityWords = kNodeCommandBufferWords);
    void setFlushHandler(FlushHandler handler) { flushHandler = std::move(handler); }

    // Words 0 and 1 filled in: the buffer as the parser reads it, without consuming it.
    const std::vector<uint32_t>& buffer();
    // The buffer, and a fresh one begins.
    std::vector<uint32_t> take();
    // Hands the buffer to the flush handler when any command was written; a fresh one begins.
    void flush();
    uint32_t commandCount() const { return count; }
    uint32_t nextWord() const { return uint32_t(words.size()); }
    // Appends words as they are, counted as one command: malformed input for tests.
    void raw(std::initializer_list<uint32_t> values);

    // Child commands.
    void removeChild(int32_t container, int32_t child);
    void addChildAt(int32_t container, int32_t child, int32_t index);
    void swapChild(int32_t container, int32_t first, int32_t second);
    void setChildrenSortMode(int32_t container, int32_t mode);

    // Property commands.
    void setX(int32_t id, float value) { floatProperty(NodeCommand::setX, id, value); }
    void setY(int32_t id, float value) { floatProperty(NodeCommand::setY, id, value); }
    void setRotation(int32_t id, float degrees) { floatProperty(NodeCommand::setRotation, id, degrees); }
    void setScaleX(int32_t id, float value) { floatProperty(NodeCommand::setScaleX, id, value); }
    void setScaleY(int32_t id, float value) { floatProperty(NodeCommand::setScaleY, id, value); }
    void setSkewX(int32_t id, float degrees) { floatProperty(NodeCommand::setSkewX, id, degrees); }
    void setSkewY(int32_t id, float degrees) { floatProperty(NodeCommand::setSkewY, id, degrees); }
    void setAlpha(int32_t id, float value) { floatProperty(NodeCommand::setAlpha, id, value); }
    void setWidth(int32_t id, float value) { floatProperty(NodeCommand::setWidth, id, value); }
    void setHeight(int32_t id, float value) { floatProperty(NodeCommand::setHeight, id, value); }
    void setAnchorOffsetX(int32_t id, float value) { floatProperty(NodeCommand::setAnchorOffsetX, id, value); }
    void setAnchorOffsetY(int32_t id, float value) { floatProperty(NodeCommand::setAnchorOffsetY, id, value); }
    void setZIndex(int32_t id, float value) { floatProperty(NodeCommand::setZIndex, id, value); }
    void setVisible(int32_t id, bool value) { wordProperty(NodeCommand::setVisible, id, value); }
    void setCacheAsBitmap(int32_t id, bool value) { wordProperty(NodeCommand::setCacheAsBitmap, id, value); }
    void setIsTyping(int32_t id, bool value) { wordProperty(NodeCommand::setIsTyping, id, value); }
    void setSortableChildren(int32_t id, bool value) { wordProperty(NodeCommand::setSortableChildren, id, value); }
    void setSmoothing(int32_t id, bool value) { wordProperty(NodeCommand::setSmoothing, id, value); }
    void setBlendMode(int32_t id, int32_t mode) { wordProperty(NodeCommand::setBlendMode, id, uint32_t(mode)); }
    void setBitmapFillMode(int32_t id, int32_t mode) { wordProperty(NodeCommand::setBitmapFillMode, id, uint32_t(mode)); }
    void setMask(int32_t id, int32_t maskId) { wordProperty(NodeCommand::setMask, id, uint32_t(maskId)); }
    void setTint(int32_t id, uint32_t rgb) { wordProperty(NodeCommand::setTint, id, rgb); }
    void setScale9Grid(int32_t id, const Rect& grid) { rectCommand(NodeCommand::setScale9Grid, id, grid); }
    void setMaskRect(int32_t id, const Rect& rect) { rectCommand(NodeCommand::setMaskRect, id, rect); }
    void setScrollRect(int32_t id, const Rect& rect) { rectCommand(NodeCommand::setScrollRect, id, rect); }
    void setMatrix(int32_t id, const Matrix2D& m);
    void setFilters(int32_t id, std::span<const int32_t> filterIds);
    void sortChildren(int32_t id) { command(NodeCommand::sortChildren, id, {}); }

    // Release commands (the script's writer never sends them).
    void releaseNode(int32_t id) { command(NodeCommand::releaseNode, id, {}); }
    void releaseFilter(int32_t id) { command(NodeCommand::releaseFilter, id, {}); }

    // Mesh commands: vertices (144), uvs (146), indices (145), in that order.
    void setDataToMesh(int32_t id, std::span<const float> vertices, std::span<const float> uvs,
                       std::span<const float> indices);
    void setMeshArray(NodeCommand which, int32_t id, std::span<const float> values);

    // Text commands.
    void disposeTextData(int32_t id) { command(NodeCommand::disposeTextData, id, {}); }
    void setTextWord(int32_t id, TextProperty key, uint32_t value);
    void setTextFloat(int32_t id, TextProperty key, float value);
    // Nothing is written for an empty font family, as the script's writer does.
    void setTextString(int32_t id, TextProperty key, std::string_view value);
    void setTextFlow(int32_t id, std::span<const TextFlowRun> runs);

    // Graphics commands.
    void disposeGraphicData(int32_t id) { command(NodeCommand::disposeGraphicData, id, {}); }
    void setBeginFill(int32_t id, uint32_t rgb, float alpha = 1);
    // Colours 0xRRGGBB with their alphas and ratios (0 to 255); the matrix as the script's
    // gradient box gives it (a to d are scaled by 819.2 here).
    void setBeginGradientFill(int32_t id, bool linear, std::span<const uint32_t> colours, std::span<const float> alphas,
                              std::span<const float> ratios, const Matrix2D& matrix);
    void setEndFill(int32_t id) { command(NodeCommand::setEndFill, id, {}); }
    void setLineStyle(int32_t id, int32_t thickness, uint32_t rgb = 0, float alpha = 1);
    void setDrawRect(int32_t id, float x, float y, float width, float height);
    void setDrawRoundRect(int32_t id, float x, float y, float width, float height, float ellipseWidth,
                          float ellipseHeight);
    void setDrawCircle(int32_t id, float x, float y, float radius);
    void setDrawEllipse(int32_t id, float x, float y, float width, float height);
    void setMoveTo(int32_t id, float x, float y);
    void setLineTo(int32_t id, float x, float y);
    void setCurveTo(int32_t id, float controlX, float controlY, float anchorX, float anchorY);
    void setCubicCurveTo(int32_t id, float control1X, float control1Y, float control2X, float control2Y, float anchorX,
                         float anchorY);
    void setDrawArc(int32_t id, float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise);
    void setGraphicsClear(int32_t id) { command(NodeCommand::setGraphicsClear, id, {}); }

    // Bitmap data commands.
    // Kind -1 (no source) writes no value.
    void setSourceToNativeBitmapData(int32_t bitmapDataId, int32_t kind, int32_t value = 0);
    void setValuesToNativeBitmapData(int32_t id, const TextureRegion& region);
    void setTexture(int32_t id, int32_t bitmapDataId) { wordProperty(NodeCommand::setTexture, id, uint32_t(bitmapDataId)); }
    void setBitmapDataToMesh(int32_t id, int32_t bitmapDataId) {
        wordProperty(NodeCommand::setBitmapDataToMesh, id, uint32_t(bitmapDataId));
    }
    void setBitmapDataToParticle(int32_t id, int32_t bitmapDataId) {
        wordProperty(NodeCommand::setBitmapDataToParticle, id, uint32_t(bitmapDataId));
    }
    // Ten floats per entry.
    void setDataToBitmapNode(int32_t id, int32_t bitmapDataId, std::span<const float> quads);
    void disposeNativeBitmapData(int32_t bitmapDataId) { command(NodeCommand::disposeNativeBitmapData, bitmapDataId, {}); }

    // Filter commands.
    void setFilterPadding(int32_t filterId, float top, float bottom, float left, float right);
    void setFilterUniform(int32_t filterId, int32_t index, std::span<const double> values);
    // Writes 174 (type, sources, names) and then 175 (the value block).
    void setDataToFilter(int32_t filterId, int32_t type, std::string_view vertexSource, std::string_view fragmentSource,
                         std::string_view uniformNames, std::span<const double> values);
    void setFilterShaders(int32_t filterId, int32_t type, std::string_view vertexSource,
                          std::string_view fragmentSource, std::string_view uniformNames);
    void setFilterValues(int32_t filterId, std::span<const double> values);

    // Particle commands.
    void setParticleConfig(int32_t id, std::span<const float> values) {
        floatsCommand(NodeCommand::setParticleConfig, id, values);
    }
    void setStopToParticle(int32_t id, bool clear) { wordProperty(NodeCommand::setStopToParticle, id, clear); }
    void setStartToParticle(int32_t id, std::span<const float> values) {
        floatsCommand(NodeCommand::setStartToParticle, id, values);
    }

private:
    // Makes room for a command of `size` words (flushing first when it would not fit) and starts
    // it; the caller appends the rest.
    void begin(NodeCommand number, int32_t id, size_t size);
    void command(NodeCommand number, int32_t id, std::initializer_list<uint32_t> arguments);
    void floatProperty(NodeCommand number, int32_t id, float value);
    void wordProperty(NodeCommand number, int32_t id, uint32_t value);
    void rectCommand(NodeCommand number, int32_t id, const Rect& rect);
    void floatsCommand(NodeCommand number, int32_t id, std::span<const float> values);
    void pushFloat(float value);
    void pushString(std::string_view text);
    void pushDoubles(std::span<const double> values);  // with the pad word when needed
    // A command of `headerWords` and `doubles` f64 values written at the current end.
    size_t doublesCommandWords(size_t headerWords, size_t doubles) const;
    void reset();

    uint32_t capacity;
    uint32_t count = 0;
    std::vector<uint32_t> words;
    FlushHandler flushHandler;
};

// Words a string takes in the buffer, counting only its bytes before any NUL.
uint32_t commandStringWordsOf(std::string_view text);

}  // namespace velmo
