/*
 * Writes node command buffers as a vector of words whose two header words are filled only by
 * `buffer`, `take` or `flush`. Each command first calls `begin` with its full word count. With a
 * flush handler set, `begin` hands off the current buffer when the command would not fit, so
 * commands are never split. Floats go in as their bit patterns, strings as NUL-ended bytes
 * zero-padded to whole words, and doubles start at even buffer word indices.
 */
#include "runtime/displaylist/NodeCommandBufferBuilder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace velmo {

namespace {

// bit_cast keeps the exact bits, including NaN payloads and negative zero.
uint32_t floatWord(float value) { return std::bit_cast<uint32_t>(value); }

// Cuts at the first NUL, since the reader stops there; with no NUL the whole text is kept.
std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

// Measures the same cut text that `pushString` writes, so size and content agree.
uint32_t commandStringWordsOf(std::string_view text) { return commandStringWords(beforeNul(text).size()); }

NodeCommandBufferBuilder::NodeCommandBufferBuilder(uint32_t capacityWords) : capacity(capacityWords) { reset(); }

void NodeCommandBufferBuilder::reset() {
    // Words 0 and 1 stay zero until `buffer` fills in the command count and the used length.
    words.assign(kNodeCommandHeaderWords, 0);
    count = 0;
}

const std::vector<uint32_t>& NodeCommandBufferBuilder::buffer() {
    words[0] = count;
    // The used length is the index one past the last word written.
    words[1] = uint32_t(words.size());
    return words;
}

std::vector<uint32_t> NodeCommandBufferBuilder::take() {
    buffer();
    // The words are moved out and the builder restarts empty, ready for the next batch.
    std::vector<uint32_t> out = std::move(words);
    reset();
    return out;
}

void NodeCommandBufferBuilder::flush() {
    // A buffer holding only the header is not handed over, and without a handler flushing just
    // discards the commands; the reset happens either way. The handler receives a byte length of
    // four per word.
    if (words.size() > kNodeCommandHeaderWords && flushHandler) {
        buffer();
        flushHandler(words.data(), words.size() * 4);
    }
    reset();
}

void NodeCommandBufferBuilder::begin(NodeCommand number, int32_t id, size_t size) {
    // `size` counts the command's number and id too. The flush happens before anything is written,
    // so a command always lands whole in one buffer; one larger than the capacity still goes whole
    // into the fresh buffer. Without a handler the buffer just grows.
    if (flushHandler && capacity < words.size() + size)
        flush();
    words.push_back(uint32_t(number));
    words.push_back(uint32_t(id));
    ++count;
}

// Appends words the caller already laid out, number and id included, and counts them as one
// command without any capacity check.
void NodeCommandBufferBuilder::raw(std::initializer_list<uint32_t> values) {
    words.insert(words.end(), values);
    ++count;
}

void NodeCommandBufferBuilder::command(NodeCommand number, int32_t id, std::initializer_list<uint32_t> arguments) {
    // The 2 is for the command number and the target id.
    begin(number, id, 2 + arguments.size());
    words.insert(words.end(), arguments);
}

void NodeCommandBufferBuilder::floatProperty(NodeCommand number, int32_t id, float value) {
    command(number, id, {floatWord(value)});
}

void NodeCommandBufferBuilder::wordProperty(NodeCommand number, int32_t id, uint32_t value) {
    command(number, id, {value});
}

void NodeCommandBufferBuilder::rectCommand(NodeCommand number, int32_t id, const Rect& rect) {
    command(number, id, {floatWord(rect.x), floatWord(rect.y), floatWord(rect.width), floatWord(rect.height)});
}

void NodeCommandBufferBuilder::floatsCommand(NodeCommand number, int32_t id, std::span<const float> values) {
    // 3 covers number, id and the element count that precedes the floats.
    begin(number, id, 3 + values.size());
    words.push_back(uint32_t(values.size()));
    for (float value : values)
        pushFloat(value);
}

void NodeCommandBufferBuilder::pushFloat(float value) { words.push_back(floatWord(value)); }

void NodeCommandBufferBuilder::pushString(std::string_view text) {
    text = beforeNul(text);
    size_t first = words.size();
    // Zero-filled first, so the NUL and the padding after the text are zero: "abc" takes 1 word,
    // "abcd" takes 2.
    words.resize(first + commandStringWords(text.size()), 0);
    memcpy(words.data() + first, text.data(), text.size());
}

size_t NodeCommandBufferBuilder::doublesCommandWords(size_t headerWords, size_t doubles) const {
    // Parity is taken where the doubles would start, after the header words. Example: 7 words in
    // use and a 4-word header put them at index 11, odd, so one pad word is added, giving 4 + 1 +
    // 2n.
    size_t pad = doubles ? f64PadWords(words.size() + headerWords) : 0;
    return headerWords + pad + 2 * doubles;
}

void NodeCommandBufferBuilder::pushDoubles(std::span<const double> values) {
    // Parity counts from the start of the vector, which is buffer word 0, so the pad keeps each
    // double at an even word index.
    if (!values.empty() && f64PadWords(words.size()))
        words.push_back(0);
    size_t first = words.size();
    words.resize(first + 2 * values.size());
    if (!values.empty())
        memcpy(words.data() + first, values.data(), values.size() * 8);
}

// ---------------------------------------------------------------------------------------------

void NodeCommandBufferBuilder::removeChild(int32_t container, int32_t child) {
    // Ids and indices are cast to words with their bits unchanged, so a negative value arrives as
    // its two's complement.
    command(NodeCommand::removeChild, container, {uint32_t(child)});
}

void NodeCommandBufferBuilder::addChildAt(int32_t container, int32_t child, int32_t index) {
    command(NodeCommand::addChildAt, container, {uint32_t(child), uint32_t(index)});
}

void NodeCommandBufferBuilder::swapChild(int32_t container, int32_t first, int32_t second) {
    command(NodeCommand::swapChild, container, {uint32_t(first), uint32_t(second)});
}

void NodeCommandBufferBuilder::setChildrenSortMode(int32_t container, int32_t mode) {
    command(NodeCommand::setChildrenSortMode, container, {uint32_t(mode)});
}

void NodeCommandBufferBuilder::setMatrix(int32_t id, const Matrix2D& m) {
    command(NodeCommand::setMatrix, id,
            {floatWord(m.a), floatWord(m.b), floatWord(m.c), floatWord(m.d), floatWord(m.tx), floatWord(m.ty)});
}

void NodeCommandBufferBuilder::setFilters(int32_t id, std::span<const int32_t> filterIds) {
    // The filter count goes first, then one word per filter id; an empty span sends only the
    // count.
    begin(NodeCommand::setFilters, id, 3 + filterIds.size());
    words.push_back(uint32_t(filterIds.size()));
    for (int32_t filterId : filterIds)
        words.push_back(uint32_t(filterId));
}

void NodeCommandBufferBuilder::setDataToMesh(int32_t id, std::span<const float> vertices, std::span<const float> uvs,
                                             std::span<const float> indices) {
    // Three separate commands, always in the order vertices, uvs, indices; indices travel as
    // floats like the other two.
    setMeshArray(NodeCommand::setMeshVertices, id, vertices);
    setMeshArray(NodeCommand::setMeshUvs, id, uvs);
    setMeshArray(NodeCommand::setMeshIndices, id, indices);
}

void NodeCommandBufferBuilder::setMeshArray(NodeCommand which, int32_t id, std::span<const float> values) {
    floatsCommand(which, id, values);
}

// ---------------------------------------------------------------------------------------------
// Text: [151, id, payload length L, key, payload]

void NodeCommandBufferBuilder::setTextWord(int32_t id, TextProperty key, uint32_t value) {
    // A one-word payload: length 1, then the key, then the value.
    command(NodeCommand::setTextProperty, id, {1, uint32_t(key), value});
}

void NodeCommandBufferBuilder::setTextFloat(int32_t id, TextProperty key, float value) {
    setTextWord(id, key, floatWord(value));
}

void NodeCommandBufferBuilder::setTextString(int32_t id, TextProperty key, std::string_view value) {
    // An empty font family is not sent at all, so the text keeps its current family.
    if (key == TextFontFamily && beforeNul(value).empty())
        return;
    // The payload length counts only the string's words; the 4 in `begin` covers number, id,
    // length and key.
    uint32_t length = commandStringWordsOf(value);
    begin(NodeCommand::setTextProperty, id, 4 + length);
    words.push_back(length);
    words.push_back(uint32_t(key));
    pushString(value);
}

void NodeCommandBufferBuilder::setTextFlow(int32_t id, std::span<const TextFlowRun> runs) {
    // Starts at 1 for the run count. Each run adds a styled flag word, then seven style words and
    // its family string when styled, then its text. Example: one unstyled run "hi" gives 1 + 1 + 1
    // = 3; a styled run with family "Arial" and text "hi" gives 1 + 1 + 7 + 2 + 1 = 12.
    uint32_t length = 1;
    for (const TextFlowRun& run : runs)
        length += 1 + (run.styled ? 7 + commandStringWordsOf(run.fontFamily) : 0) + commandStringWordsOf(run.text);
    begin(NodeCommand::setTextProperty, id, 4 + length);
    words.push_back(length);
    words.push_back(uint32_t(TextFlow));
    words.push_back(uint32_t(runs.size()));
    for (const TextFlowRun& run : runs) {
        words.push_back(run.styled ? 1 : 0);
        if (run.styled) {
            words.insert(words.end(), {uint32_t(run.textColor), uint32_t(run.strokeColor), floatWord(run.size),
                                       floatWord(run.stroke), uint32_t(run.bold), uint32_t(run.italic),
                                       uint32_t(run.underline ? 1 : 0)});
            pushString(run.fontFamily);
        }
        pushString(run.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Graphics

void NodeCommandBufferBuilder::setBeginFill(int32_t id, uint32_t rgb, float alpha) {
    command(NodeCommand::setBeginFill, id, {rgb, floatWord(alpha)});
}

void NodeCommandBufferBuilder::setBeginGradientFill(int32_t id, bool linear, std::span<const uint32_t> colours,
                                                    std::span<const float> alphas, std::span<const float> ratios,
                                                    const Matrix2D& matrix) {
    // The gradient box's matrix maps the unit gradient square (-819.2 to 819.2) to the node.
    constexpr float kGradientBoxScale = 819.2f;
    // Only as many stops as the shortest of the three lists; extra entries in the longer lists are
    // dropped.
    size_t stops = std::min({colours.size(), alphas.size(), ratios.size()});
    // 10 covers number, id, type, stop count and the six matrix floats; each stop adds a ratio and
    // a colour word.
    begin(NodeCommand::setBeginGradientFill, id, 10 + 2 * stops);
    // Only a, b, c and d are scaled; the translation is sent as given.
    words.insert(words.end(), {linear ? 0u : 1u, uint32_t(stops), floatWord(matrix.a * kGradientBoxScale),
                               floatWord(matrix.b * kGradientBoxScale), floatWord(matrix.c * kGradientBoxScale),
                               floatWord(matrix.d * kGradientBoxScale), floatWord(matrix.tx), floatWord(matrix.ty)});
    for (size_t i = 0; i < stops; ++i) {
        // Ratios on the 0–255 scale become 0–1: 255 gives 1, 128 about 0.502.
        pushFloat(ratios[i] / 255);
        // The colour takes the top three bytes and the truncated alpha the low byte: 0xFF0000 with
        // alpha 0.5 gives 0xFF00007F.
        words.push_back(((colours[i] & 0xFFFFFF) << 8) | (uint32_t(int32_t(255 * alphas[i])) & 255));
    }
}

void NodeCommandBufferBuilder::setLineStyle(int32_t id, int32_t thickness, uint32_t rgb, float alpha) {
    // A negative thickness is sent as 0.
    command(NodeCommand::setLineStyle, id, {uint32_t(std::max(thickness, 0)), rgb, floatWord(alpha)});
}

void NodeCommandBufferBuilder::setDrawRect(int32_t id, float x, float y, float width, float height) {
    command(NodeCommand::setDrawRect, id, {floatWord(x), floatWord(y), floatWord(width), floatWord(height)});
}

void NodeCommandBufferBuilder::setDrawRoundRect(int32_t id, float x, float y, float width, float height,
                                                float ellipseWidth, float ellipseHeight) {
    command(NodeCommand::setDrawRoundRect, id,
            {floatWord(x), floatWord(y), floatWord(width), floatWord(height), floatWord(ellipseWidth),
             floatWord(ellipseHeight)});
}

void NodeCommandBufferBuilder::setDrawCircle(int32_t id, float x, float y, float radius) {
    command(NodeCommand::setDrawCircle, id, {floatWord(x), floatWord(y), floatWord(radius)});
}

void NodeCommandBufferBuilder::setDrawEllipse(int32_t id, float x, float y, float width, float height) {
    command(NodeCommand::setDrawEllipse, id, {floatWord(x), floatWord(y), floatWord(width), floatWord(height)});
}

void NodeCommandBufferBuilder::setMoveTo(int32_t id, float x, float y) {
    command(NodeCommand::setMoveTo, id, {floatWord(x), floatWord(y)});
}

void NodeCommandBufferBuilder::setLineTo(int32_t id, float x, float y) {
    command(NodeCommand::setLineTo, id, {floatWord(x), floatWord(y)});
}

void NodeCommandBufferBuilder::setCurveTo(int32_t id, float controlX, float controlY, float anchorX, float anchorY) {
    command(NodeCommand::setCurveTo, id, {floatWord(controlX), floatWord(controlY), floatWord(anchorX), floatWord(anchorY)});
}

void NodeCommandBufferBuilder::setCubicCurveTo(int32_t id, float control1X, float control1Y, float control2X,
                                               float control2Y, float anchorX, float anchorY) {
    command(NodeCommand::setCubicCurveTo, id,
            {floatWord(control1X), floatWord(control1Y), floatWord(control2X), floatWord(control2Y), floatWord(anchorX),
             floatWord(anchorY)});
}

void NodeCommandBufferBuilder::setDrawArc(int32_t id, float x, float y, float radius, float startAngle, float endAngle,
                                          bool anticlockwise) {
    // The direction is sent as a word, 1 for anticlockwise, else 0.
    command(NodeCommand::setDrawArc, id,
            {floatWord(x), floatWord(y), floatWord(radius), floatWord(startAngle), floatWord(endAngle),
             uint32_t(anticlockwise ? 1 : 0)});
}

// ---------------------------------------------------------------------------------------------
// Bitmap data

void NodeCommandBufferBuilder::setSourceToNativeBitmapData(int32_t bitmapDataId, int32_t kind, int32_t value) {
    // Kind -1 carries no value word, making the command 3 words instead of 4.
    if (kind == -1)
        command(NodeCommand::setSourceToNativeBitmapData, bitmapDataId, {uint32_t(kind)});
    else
        command(NodeCommand::setSourceToNativeBitmapData, bitmapDataId, {uint32_t(kind), uint32_t(value)});
}

void NodeCommandBufferBuilder::setValuesToNativeBitmapData(int32_t id, const TextureRegion& r) {
    // Eleven argument words: the ten region floats in field order, then 1 or 0 for rotated.
    command(NodeCommand::setValuesToNativeBitmapData, id,
            {floatWord(r.bitmapX), floatWord(r.bitmapY), floatWord(r.bitmapWidth), floatWord(r.bitmapHeight),
             floatWord(r.offsetX), floatWord(r.offsetY), floatWord(r.textureWidth), floatWord(r.textureHeight),
             floatWord(r.sourceWidth), floatWord(r.sourceHeight), r.rotated ? 1u : 0u});
}

void NodeCommandBufferBuilder::setDataToBitmapNode(int32_t id, int32_t bitmapDataId, std::span<const float> quads) {
    // Only whole quads are sent; floats past the last complete quad are dropped.
    size_t entries = quads.size() / kQuadFloats;
    // 4 covers number, id, bitmap data id and entry count.
    begin(NodeCommand::setDataToBitmapNode, id, 4 + entries * kQuadFloats);
    words.push_back(uint32_t(bitmapDataId));
    words.push_back(uint32_t(entries));
    for (size_t i = 0; i < entries * kQuadFloats; ++i)
        pushFloat(quads[i]);
}

// ---------------------------------------------------------------------------------------------
// Filters

void NodeCommandBufferBuilder::setFilterPadding(int32_t filterId, float top, float bottom, float left, float right) {
    // Padding is sent in the order top, bottom, left, right.
    command(NodeCommand::setFilterPadding, filterId, {floatWord(top), floatWord(bottom), floatWord(left), floatWord(right)});
}

void NodeCommandBufferBuilder::setFilterUniform(int32_t filterId, int32_t index, std::span<const double> values) {
    // The 4 header words are number, id, uniform index and value count, and the doubles follow
    // them.
    begin(NodeCommand::setFilterUniform, filterId, doublesCommandWords(4, values.size()));
    words.push_back(uint32_t(index));
    words.push_back(uint32_t(values.size()));
    pushDoubles(values);
}

void NodeCommandBufferBuilder::setDataToFilter(int32_t filterId, int32_t type, std::string_view vertexSource,
                                               std::string_view fragmentSource, std::string_view uniformNames,
                                               std::span<const double> values) {
    // Sent as two commands, shaders first, then values.
    setFilterShaders(filterId, type, vertexSource, fragmentSource, uniformNames);
    setFilterValues(filterId, values);
}

void NodeCommandBufferBuilder::setFilterShaders(int32_t filterId, int32_t type, std::string_view vertexSource,
                                                std::string_view fragmentSource, std::string_view uniformNames) {
    // 3 covers number, id and type; the three strings follow in the order vertex, fragment,
    // uniform names.
    begin(NodeCommand::setFilterShaders, filterId,
          3 + commandStringWordsOf(vertexSource) + commandStringWordsOf(fragmentSource) +
              commandStringWordsOf(uniformNames));
    words.push_back(uint32_t(type));
    pushString(vertexSource);
    pushString(fragmentSource);
    pushString(uniformNames);
}

void NodeCommandBufferBuilder::setFilterValues(int32_t filterId, std::span<const double> values) {
    // 3 covers number, id and value count before the doubles.
    begin(NodeCommand::setFilterValues, filterId, doublesCommandWords(3, values.size()));
    words.push_back(uint32_t(values.size()));
    pushDoubles(values);
}

}  // namespace velmo
