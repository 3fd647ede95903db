// The script writer and the C++ NodeCommandBufferBuilder describe one scene the same way: each
// scene of the table is written once by the writer (under node, js/writeScene.mjs) and once by
// the builder, both buffers are parsed into a fresh display list with the same handles, and the
// two lists must hold the same nodes, field by field.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestTempDir.h"
#include "runtime/displaylist/BitmapBatchNode.h"
#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/GraphicsPath.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeCommandBufferBuilder.h"
#include "runtime/displaylist/NodeCommandParser.h"
#include "runtime/displaylist/ParticleEmitterNode.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo::test {
namespace {

// What the writer made for one scene: the handles (node script types in id order, filter and
// bitmap data counts) and the buffers it sent.
struct Written {
    // The script type of each node the writer created, in id order, so that applyAndDescribe can
    // create the same nodes in the same order.
    std::vector<int32_t> nodeTypes;
    // The number of filter handles the writer made; they are created again as ids 1 to this count.
    int filters = 0;
    // The number of bitmap data objects the writer made; they are created again in the same order.
    int data = 0;
    // Each buffer the writer sent, as unsigned 32-bit words, kept in the order sent.
    std::vector<std::vector<uint32_t>> buffers;
};

// Runs node on writeScene.mjs with the output path and the scene's code, then reads the JSON it
// wrote. A non-zero exit status, or text that fails to parse as a JSON object, returns false.
// Empty buffers are caught by the test itself.
bool runWriter(const std::string& code, Written& out) {
    TempDir dir;
    std::string json = dir / "scene.json";
    int status = runProgram({VELMO_NODE, VELMO_SOURCE_ROOT "/tests/runtime/displaylist/js/writeScene.mjs",
                             json, code});
    if (status != 0)
        return false;
    rapidjson::Document doc;
    doc.Parse(fileContents(json).c_str());
    if (doc.HasParseError() || !doc.IsObject())
        return false;
    // Node types, counts and buffers are read in the order the writer listed them. Each buffer
    // word is read as an unsigned value.
    for (const auto& type : doc["nodes"].GetArray())
        out.nodeTypes.push_back(type.GetInt());
    out.filters = doc["filters"].GetInt();
    out.data = doc["data"].GetInt();
    for (const auto& buffer : doc["buffers"].GetArray()) {
        std::vector<uint32_t> words;
        for (const auto& word : buffer.GetArray())
            words.push_back(word.GetUint());
        out.buffers.push_back(std::move(words));
    }
    return true;
}

// Nine significant digits are enough to give every distinct float its own text, so two
// descriptions differ whenever any float field differs.
std::string number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

// Converts each value to float and prints it with number(), separated by spaces inside brackets:
// {1, 0.5} gives "[1 0.5 ]".
template <class Values>
std::string list(const Values& values) {
    std::string text = "[";
    for (const auto& value : values)
        text += number(float(value)) + " ";
    return text + "]";
}

// Prints x, y, width and height joined by commas, each with full float precision.
std::string rect(const Rect& r) {
    return number(r.x) + "," + number(r.y) + "," + number(r.width) + "," + number(r.height);
}

// The ten region floats as one list, followed by " rotated" when the region's rotated flag is set.
std::string region(const TextureRegion& r) {
    return list(std::vector<float>{r.bitmapX, r.bitmapY, r.bitmapWidth, r.bitmapHeight, r.offsetX, r.offsetY,
                                   r.textureWidth, r.textureHeight, r.sourceWidth, r.sourceHeight}) +
           (r.rotated ? " rotated" : "");
}

// The id of the bitmap data the reference still reaches, or 0 when liveBitmapData finds none.
int32_t dataId(const CountedRef<BitmapDataRef>& ref) {
    BitmapData* data = liveBitmapData(ref);
    return data ? int32_t(data->id) : 0;
}

// Text and stroke colours print in hex, and the font family is quoted so that an empty family
// still shows.
std::string format(const TextFormat& f) {
    std::ostringstream out;
    out << std::hex << f.textColor << "/" << f.strokeColor << std::dec << " size " << number(f.size) << " stroke "
        << number(f.stroke) << " b" << f.bold << " i" << f.italic << " u" << f.underline << " '" << f.fontFamily
        << "'";
    return out.str();
}

// Every field the command buffer sets, by kind.
std::string describe(DisplayObject& node) {
    // Nodes are named by id, with 0 for none: parent, mask, children and filters. The two lists
    // therefore compare only because both got the same handles in the same order.
    std::ostringstream out;
    out << "kind " << node.kind << " parent " << (node.parent ? int32_t(node.parent->id) : 0) << " at "
        << number(node.x) << "," << number(node.y) << " rot " << number(node.rotation) << " scale "
        << number(node.scaleX) << "," << number(node.scaleY) << " skew " << number(node.skewXDegrees) << ","
        << number(node.skewYDegrees) << " alpha " << number(node.alpha) << " visible " << int(node.visible)
        << " size " << number(node.width) << "," << number(node.height) << " anchor " << number(node.anchorOffsetX)
        << "," << number(node.anchorOffsetY) << " blend " << node.blendMode << " maskRect " << rect(node.maskRect)
        << " scrollRect " << rect(node.scrollRect) << " mask " << (node.mask ? int32_t(node.mask->id) : 0)
        << " cache " << int(node.cacheAsBitmap) << " z " << number(node.zIndex) << " sortable "
        << int(node.sortableChildren) << " sort " << node.childrenSortMode << " tint " << std::hex << node.tint
        << std::dec;
    // The matrix as the node reports it, so a transform set through properties or through
    // setMatrix shows in one form.
    const Matrix2D& m = node.getMatrix();
    out << " matrix " << list(std::vector<float>{m.a, m.b, m.c, m.d, m.tx, m.ty});
    out << " filters [";
    for (FilterRecord* filter : node.filters)
        out << (filter ? int32_t(filter->id) : 0) << " ";
    out << "]";
    // Only containers list their children, by id and in child order, so reordering, swapping and
    // removal all show.
    if (node.isContainer()) {
        out << " children [";
        for (DisplayObject* child : static_cast<ContainerNode&>(node).children)
            out << child->id << " ";
        out << "]";
    }
    // The kind picks which extra fields are written. Kinds not listed add nothing beyond the
    // common fields.
    switch (node.kind) {
    case NodeKindBitmap: {
        auto& bitmap = static_cast<BitmapNode&>(node);
        out << " data " << dataId(bitmap.bitmapData) << " region " << region(bitmap.region) << " grid "
            << rect(bitmap.scale9Grid) << " quads " << list(bitmap.quads);
        break;
    }
    case NodeKindBitmapBatch: {
        auto& batch = static_cast<BitmapBatchNode&>(node);
        out << " data " << dataId(batch.bitmapData) << " smoothing " << int(batch.smoothing);
        for (const BitmapBatchEntry& entry : batch.entries)
            out << " quad " << list(entry.quad);
        break;
    }
    case NodeKindMesh: {
        auto& mesh = static_cast<MeshNode&>(node);
        out << " data " << dataId(mesh.bitmapData) << " region " << region(mesh.region) << " vertices "
            << list(mesh.vertices) << " uvs " << list(mesh.uvs);
        break;
    }
    case NodeKindText: {
        auto& text = static_cast<TextNode&>(node);
        out << " text '" << text.text << "' family '" << text.fontFamily << "' format "
            << format(text.defaultFormat);
        for (const TextRun& run : text.runs)
            out << " run '" << run.text << "' " << (run.format ? format(*run.format) : "default");
        break;
    }
    case NodeKindGraphics: {
        auto& graphics = static_cast<GraphicsNode&>(node);
        // Each path writes its kind, the fields of that kind, and its command numbers in order.
        for (const auto& path : graphics.paths) {
            out << " path " << path->kind;
            if (path->kind == GraphicsPathFill)
                out << " colour " << std::hex << static_cast<FillPath&>(*path).colour << std::dec;
            if (path->kind == GraphicsPathStroke) {
                auto& stroke = static_cast<StrokePath&>(*path);
                out << " thickness " << stroke.thickness << " colour " << std::hex << stroke.colour << std::dec;
            }
            if (path->kind == GraphicsPathGradientFill) {
                auto& gradient = static_cast<GradientFillPath&>(*path);
                out << " gradient " << gradient.gradientType << " data [";
                for (uint32_t word : gradient.data)
                    out << std::hex << word << std::dec << " ";
                out << "]";
            }
            out << " commands " << list(path->commands);
        }
        break;
    }
    case NodeKindParticle: {
        auto& emitter = static_cast<ParticleEmitterNode&>(node);
        out << " config " << list(emitter.config);
        break;
    }
    default: break;
    }
    return out.str();
}

std::string describe(FilterRecord& filter) {
    std::string uniforms;
    // Each uniform is written with its name, its index, the first value slot and the count, so
    // renaming, reordering or resizing a uniform changes the text.
    for (const auto& [name, index] : filter.uniformIndex) {
        const FilterUniform& u = filter.uniforms[index];
        uniforms += name + "#" + std::to_string(index) + "@" + std::to_string(u.first) + "x" +
                    std::to_string(u.count) + " ";
    }
    return "type " + std::to_string(filter.type) + " padding " +
           list(std::vector<float>{filter.paddingTop, filter.paddingBottom, filter.paddingLeft,
                                   filter.paddingRight}) +
           " vertex '" + filter.vertexSource + "' fragment '" + filter.fragmentSource + "' uniforms [" + uniforms +
           "] values " + (filter.hasValues ? list(filter.values) : "none");
}

// A fresh display list with the handles the writer made, the buffers applied, then described
// node by node and filter by filter (keyed "node 3", "filter 1").
std::map<std::string, std::string> applyAndDescribe(const Written& handles,
                                                    const std::vector<std::vector<uint32_t>>& buffers) {
    std::map<std::string, std::string> described;
    // Each application starts from reset tables. The comparison by "node N" keys relies on both
    // applications giving out the same ids.
    EXPECT_TRUE(resetDisplayListTables());
    DisplayListRoot* root = NativeRender::createDisplayList();
    std::vector<int32_t> nodes;
    // Nodes are created in the writer's id order, so the node numbers in each buffer land on nodes
    // of the same types. A node that fails to be made is recorded as 0.
    for (int32_t type : handles.nodeTypes) {
        DisplayObject* node = NativeRender::createNode(type);
        nodes.push_back(node ? int32_t(node->id) : 0);
    }
    // The filters are created bare; their type, shaders, uniforms and padding come from the
    // buffers.
    for (int k = 0; k < handles.filters; ++k)
        new FilterRecord();
    std::vector<CountedRef<BitmapDataRef>> data;
    // The bitmap data references are held in `data` until the end, so the data stays alive while
    // the buffers name it.
    for (int k = 0; k < handles.data; ++k)
        data.push_back(BitmapData::create(*root));
    for (const std::vector<uint32_t>& words : buffers)
        EXPECT_TRUE(NodeCommandParser::parse(*root, words.data(), words.size() * 4));
    for (int32_t id : nodes) {
        // Only nodes that can still be found after parsing are described.
        if (DisplayObject* node = findDisplayObject(id))
            described["node " + std::to_string(id)] = describe(*node);
    }
    for (int k = 1; k <= handles.filters; ++k) {
        if (FilterRecord* filter = findFilterRecord(k))
            described["filter " + std::to_string(k)] = describe(*filter);
    }
    // Everything created here is destroyed again, so the next application starts from an empty
    // list.
    for (int32_t id : nodes)
        NativeRender::destroyNode(id);
    for (int k = 1; k <= handles.filters; ++k)
        destroyFilterRecord(k);
    data.clear();
    NativeRender::destroyDisplayList();
    return described;
}

struct Scene {
    const char* name;
    const char* script;  // the writer's calls (see js/writeScene.mjs)
    std::function<void(NodeCommandBufferBuilder&)> build;  // the same calls through the builder
};

// The same numbers as the script's texture() helper, so both sides set equal regions.
TextureRegion atlasRegion() {
    TextureRegion r;
    r.bitmapX = 2;
    r.bitmapY = 4;
    r.bitmapWidth = 30;
    r.bitmapHeight = 20;
    r.offsetX = 1;
    r.offsetY = 0.5f;
    r.textureWidth = 32;
    r.textureHeight = 24;
    r.sourceWidth = 128;
    r.sourceHeight = 64;
    return r;
}

const Scene kScenes[] = {
    {"a tree with every transform and appearance property",
     R"(const stage = node(13), box = node(0), a = node(1), b = node(1), m = node(1);
        stage.addChildAt(box, 0); box.addChildAt(a, 0); box.addChildAt(b, 1); box.addChildAt(m, 2);
        box.swapChild(0, 1); box.removeChild(m); box.setChildrenSortMode('decreaseY');
        a.setX(10.5); a.setY(-3); a.setRotation(30); a.setScaleX(2); a.setScaleY(0.5);
        a.setSkewX(5); a.setSkewY(-5); a.setAlpha(0.25); a.setVisible(false);
        a.setAnchorOffsetX(4); a.setAnchorOffsetY(6); a.setBlendMode(1); a.setTint(0x336699);
        a.setMaskRect(1, 2, 3, 4); a.setScrollRect(0, 0, 50, 40); a.setMask(m); a.setCacheAsBitmap(true);
        a.setWidth(64); a.setHeight(32); a.setZIndex(3); box.setSortableChildren(true); box.sortChildren();
        b.setMatrix(1, 0.5, -0.5, 1, 7, 8); b.setSmoothing(false); b.setBitmapFillMode('repeat');)",
     [](NodeCommandBufferBuilder& b) {
         // Node ids follow the order of the script's node() calls: stage 1, box 2, a 3, b 4, m 5.
         // addChildAt takes the parent, the child and the index.
         b.addChildAt(1, 2, 0);
         b.addChildAt(2, 3, 0);
         b.addChildAt(2, 4, 1);
         b.addChildAt(2, 5, 2);
         b.swapChild(2, 0, 1);
         b.removeChild(2, 5);
         // The builder gives the sort mode and the fill mode as numbers where the script names
         // them ('decreaseY', 'repeat'). The descriptions match only if those names arrive as
         // these numbers.
         b.setChildrenSortMode(2, 2);
         b.setX(3, 10.5f);
         b.setY(3, -3);
         b.setRotation(3, 30);
         b.setScaleX(3, 2);
         b.setScaleY(3, 0.5f);
         b.setSkewX(3, 5);
         b.setSkewY(3, -5);
         b.setAlpha(3, 0.25f);
         b.setVisible(3, false);
         b.setAnchorOffsetX(3, 4);
         b.setAnchorOffsetY(3, 6);
         b.setBlendMode(3, 1);
         b.setTint(3, 0x336699);
         b.setMaskRect(3, {1, 2, 3, 4});
         b.setScrollRect(3, {0, 0, 50, 40});
         // Node 5 (m) becomes a's mask after it has been removed from box.
         b.setMask(3, 5);
         b.setCacheAsBitmap(3, true);
         b.setWidth(3, 64);
         b.setHeight(3, 32);
         b.setZIndex(3, 3);
         b.setSortableChildren(2, true);
         b.sortChildren(2);
         b.setMatrix(4, {1, 0.5f, -0.5f, 1, 7, 8});
         b.setSmoothing(4, false);
         b.setBitmapFillMode(4, 1);
     }},
    {"pictures: a bitmap with a grid, a batch and a mesh on bitmap data",
     R"(const pic = node(1), batch = node(11), mesh = node(12);
        const data = new N.NativeBitmapData(), other = new N.NativeBitmapData();
        D.setSourceToNativeBitmapData(data, { $nrImageId: 7 });
        D.setSourceToNativeBitmapData(other, { $nrRenderTextureId: 3 });
        const texture = (d) => ({ $bitmapData: { $id: d.nativeId, source: {} }, bitmapX: 2, bitmapY: 4,
            bitmapWidth: 30, bitmapHeight: 20, offsetX: 1, offsetY: 0.5, textureWidth: 32,
            textureHeight: 24, sourceWidth: 128, sourceHeight: 64 });
        pic.setTexture(Object.assign(texture(data), { scale9Grid: { x: 2, y: 3, width: 10, height: 12 } }));
        batch.setDataToBitmapNode(texture(other), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
        mesh.setDataToMesh([0, 0, 10, 0, 0, 10], [0, 0, 1, 0, 0, 1], [0, 1, 2]);
        mesh.setBitmapDataToMesh(texture(data));)",
     [](NodeCommandBufferBuilder& b) {
         // The bitmap data ids are 1 and 2 in creation order. The image source and the
         // render-texture source differ in the second argument, 0 and 1.
         b.setSourceToNativeBitmapData(1, 0, 7);
         b.setSourceToNativeBitmapData(2, 1, 3);
         // Each of the script's texture() objects carries the region values, so the builder sends
         // them before each of the three calls that use one.
         b.setValuesToNativeBitmapData(1, atlasRegion());
         b.setTexture(1, 1);
         b.setScale9Grid(1, {2, 3, 10, 12});
         b.setValuesToNativeBitmapData(2, atlasRegion());
         // Ten floats make one quad. The script's twelve numbers must produce this same batch for
         // the descriptions to match.
         const float quads[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
         b.setDataToBitmapNode(2, 2, quads);
         // The mesh indices travel as floats, like the other mesh arrays.
         const float vertices[] = {0, 0, 10, 0, 0, 10}, uvs[] = {0, 0, 1, 0, 0, 1}, indices[] = {0, 1, 2};
         b.setDataToMesh(3, vertices, uvs, indices);
         b.setValuesToNativeBitmapData(3, atlasRegion());
         b.setBitmapDataToMesh(3, 1);
     }},
    {"text: properties, a string beyond the basic plane and a flow",
     "const t = node(7); t.setFontSize(24); t.setTextColor(0xFF8800); t.setFontFamily('Serif');"
     "t.setText('h\\u00e9\\u4e16\\ud83d\\ude00!'); t.setBold(true); t.setItalic(true); t.setStroke(2);"
     "t.setStrokeColor(0x102030); t.setTextFieldWidth(200); t.setTextAlign('center');"
     "t.setTextFlow([{ text: 'plain' }, { text: 'red', style: { textColor: 0xFF0000, size: 12, bold: true,"
     " fontFamily: 'Mono' } }]);",
     [](NodeCommandBufferBuilder& b) {
         // Numeric properties go through setTextFloat; colours, flags and alignment through
         // setTextWord; strings through setTextString.
         b.setTextFloat(1, TextFontSize, 24);
         b.setTextWord(1, TextColor, 0xFF8800);
         b.setTextString(1, TextFontFamily, "Serif");
         // The same text in UTF-8. The script wrote U+1F600 as a UTF-16 surrogate pair, so the
         // match shows the pair arrived as one code point.
         b.setTextString(1, TextText, "h\u00e9\u4e16\U0001F600!");
         b.setTextWord(1, TextBold, 1);
         b.setTextWord(1, TextItalic, 1);
         b.setTextFloat(1, TextStroke, 2);
         b.setTextWord(1, TextStrokeColor, 0x102030);
         b.setTextFloat(1, TextFieldWidth, 200);
         // The script's 'center' must arrive as this alignment number, 2.
         b.setTextWord(1, TextAlign, 2);
         // plain sets no style, so it prints as "default". red sets only the fields that the
         // script's style object named.
         TextFlowRun plain, red;
         plain.text = "plain";
         red.styled = true;
         red.textColor = 0xFF0000;
         red.size = 12;
         red.bold = 1;
         red.fontFamily = "Mono";
         red.text = "red";
         const TextFlowRun runs[] = {plain, red};
         b.setTextFlow(1, runs);
     }},
    {"graphics: fills, a hairline, shapes, paths and a gradient",
     R"(const g = node(8); g.setBeginFill(0x112233, 0.5); g.setDrawRect(1, 2, 30, 40);
        g.setDrawRoundRect(0, 0, 20, 10, 4, 4); g.setEndFill(); g.setLineStyle(0.5, 0xFF0000, 1);
        g.setMoveTo(0, 0); g.setLineTo(10, 10); g.setCurveTo(5, 0, 10, 5);
        g.setCubicCurveTo(1, 2, 3, 4, 5, 6); g.setDrawArc(20, 20, 5, 0, 3.14159, true);
        g.setDrawCircle(50, 50, 8); g.setDrawEllipse(0, 0, 12, 6);
        g.setBeginGradientFill('radial', [0xFF0000, 0x0000FF], [1, 0.5], [0, 255],
            { a: 0.5, b: 0, c: 0, d: 0.25, tx: 5, ty: 6 });
        g.setDrawRect(0, 0, 8, 8); g.setEndFill();)",
     [](NodeCommandBufferBuilder& b) {
         b.setBeginFill(1, 0x112233, 0.5f);
         b.setDrawRect(1, 1, 2, 30, 40);
         b.setDrawRoundRect(1, 0, 0, 20, 10, 4, 4);
         b.setEndFill(1);
         // The builder gives a thickness of 1 where the script asked for 0.5. The descriptions
         // match only if the script's hairline arrives as 1.
         b.setLineStyle(1, 1, 0xFF0000, 1);
         b.setMoveTo(1, 0, 0);
         b.setLineTo(1, 10, 10);
         b.setCurveTo(1, 5, 0, 10, 5);
         b.setCubicCurveTo(1, 1, 2, 3, 4, 5, 6);
         b.setDrawArc(1, 20, 20, 5, 0, 3.14159f, true);
         b.setDrawCircle(1, 50, 50, 8);
         b.setDrawEllipse(1, 0, 0, 12, 6);
         const uint32_t colours[] = {0xFF0000, 0x0000FF};
         const float alphas[] = {1, 0.5f}, ratios[] = {0, 255};
         // The script's 'radial' is passed here as false. Colours, alphas and ratios are parallel
         // arrays, and the last argument is the gradient's matrix.
         b.setBeginGradientFill(1, false, colours, alphas, ratios, {0.5f, 0, 0, 0.25f, 5, 6});
         b.setDrawRect(1, 0, 0, 8, 8);
         b.setEndFill(1);
     }},
    // Empty value lists (a filter without uniforms, a uniform set to {} or to text) carry no
    // padding word; two filters in a row put one of them at an odd word whatever came before,
    // and the node's moves after them must still arrive.
    {"filters: a custom filter's uniforms, empty value lists and a split blur on a node",
     R"(const n = node(1);
        const custom = { type: 'custom', $vertexSrc: 'v', $fragmentSrc: 'f',
            $uniforms: { tint: [1, 0.5, 0.25], level: 2 } };
        D.createFilter(custom); D.setDataToFilter(custom); D.setFilterPadding(custom, 1, 2, 3, 4);
        custom.uniforms.level = 3;
        custom.uniforms.level = {};
        custom.uniforms.tint = 'abc';
        const bx = { type: 'colorTransform', $uniforms: {} }, by = { type: 'glow', $uniforms: {} };
        D.createFilter(bx); D.createFilter(by); D.setDataToFilter(bx); D.setDataToFilter(by);
        n.setFilters([custom, { type: 'blur', $blurX: 4, $blurY: 0, blurXFilter: bx, blurYFilter: by }]);
        n.setX(5); n.setY(6);)",
     [](NodeCommandBufferBuilder& b) {
         // Each uniform is a count followed by its values, in the order of the names: tint gives 3
         // then 1, 0.5, 0.25, and level gives 1 then 2. Filter type 4 stands for the script's
         // 'custom'.
         const double values[] = {3, 1, 0.5, 0.25, 1, 2};
         // The uniform names are a single space-terminated string; the filters without uniforms
         // pass an empty string.
         b.setDataToFilter(1, 4, "v", "f", "tint level ", values);
         b.setFilterPadding(1, 1, 2, 3, 4);
         const double level[] = {3};
         // Uniform 1 is level and uniform 0 is tint, by their order in the names. An empty value
         // list stands in for both {} and the text 'abc'.
         b.setFilterUniform(1, 1, level);
         b.setFilterUniform(1, 1, {});
         b.setFilterUniform(1, 0, {});
         // The blur's two passes, bx and by, become filters 2 and 3, with empty shaders and no
         // uniforms.
         b.setDataToFilter(2, 1, "", "", "", {});
         b.setDataToFilter(3, 3, "", "", "", {});
         // The node's list names filter 1 and filter 2 only. With $blurY 0, the script's blur must
         // come through as its X pass alone.
         const int32_t filters[] = {1, 2};
         b.setFilters(1, filters);
         b.setX(1, 5);
         b.setY(1, 6);
     }},
    {"particles: a configuration and a start",
     "const p = node(10); p.setParticleConfig([0, 20, 1, 0.5]); p.setStartToParticle([3, 4]);",
     [](NodeCommandBufferBuilder& b) {
         // The configuration and start values go to node 1 as float arrays, the same numbers as
         // the script's arrays.
         const float config[] = {0, 20, 1, 0.5f}, start[] = {3, 4};
         b.setParticleConfig(1, config);
         b.setStartToParticle(1, start);
     }},
};

// The test is parameterised by a scene's index in kScenes.
class ScriptWriterParityTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ScriptWriterParityTest, TheWritersBuffersMakeTheBuildersNodes) {
    const Scene& scene = kScenes[GetParam()];
    SCOPED_TRACE(scene.name);
    Written written;
    ASSERT_TRUE(runWriter(scene.script, written)) << "the writer did not run";
    // A scene must produce at least one buffer, or there would be nothing to compare.
    ASSERT_FALSE(written.buffers.empty());
    NodeCommandBufferBuilder builder;
    scene.build(builder);
    // The writer's buffers and the builder's single buffer from take() are each applied to a fresh
    // list with the writer's handles.
    std::map<std::string, std::string> fromScript = applyAndDescribe(written, written.buffers);
    std::map<std::string, std::string> fromBuilder = applyAndDescribe(written, {builder.take()});
    ASSERT_EQ(fromScript.size(), fromBuilder.size());
    // One entry per node and per filter handle means every node and filter created was still found
    // after parsing.
    ASSERT_EQ(fromScript.size(), written.nodeTypes.size() + size_t(written.filters));
    // Each key from the script's side is looked up in the builder's map. A key missing there
    // compares against an empty description, because operator[] inserts one.
    for (const auto& [what, description] : fromScript)
        EXPECT_EQ(description, fromBuilder[what]) << what;
}

// The range makes one test instance per scene.
INSTANTIATE_TEST_SUITE_P(Scenes, ScriptWriterParityTest, ::testing::Range<size_t>(0, std::size(kScenes)));

}  // namespace
}  // namespace velmo::test
