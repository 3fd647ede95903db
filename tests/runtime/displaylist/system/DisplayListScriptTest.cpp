// The display list through its script face: handles made from scripts, their objects released
// after the next flush once the script objects are collected, a reload's two roots, the nr*
// calls before and after nrInit, coordinate conversions and text metrics.

#include <gtest/gtest.h>

#include "runtime/graphics/webgl/WebGLTestHost.h"
#include "runtime/context/NativeContext.h"
#include "runtime/context/NativeContextFactories.h"
#include "runtime/displaylist/system/DisplayListHandles.h"
#include "runtime/displaylist/system/DisplayListSystem.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeCommandBufferBuilder.h"
#include "runtime/displaylist/RenderTarget.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ValueWords.h"

// Drives the display list from JavaScriptCore scripts. The fixture builds a script context,
// registers the native render bindings on a global named velmo_native and owns a
// DisplayListSystem. Tests evaluate scripts to make handles, send node commands to nrUpdate as
// word buffers, and check the native tables. collect() finalizes the handles that scripts dropped,
// but while a display list runs their natives stay until the next nrRender flush, or go with the
// root when it or its context is destroyed.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

namespace velmo::test {
namespace {

// Each test gets a fresh script context and system, and the node tables are reset first, so ids
// and live counts start from zero in every test.
class DisplayListScriptTest : public WebGLTest {
protected:
    // The steps run in order: tables reset, then value words and the name table made, then handles
    // left by an earlier test released, all before the bindings are registered on the native
    // object.
    void SetUp() override {
        WebGLTest::SetUp();
        ASSERT_TRUE(resetDisplayListTables());
        ctx = JSGlobalContextCreate(nullptr);
        initValueWords(ctx);
        ScriptNameTable::create();
        releaseAllHandedOutObjects();
        native = JSObjectMake(ctx, nullptr, nullptr);
        // The protection keeps the native object alive apart from the global that holds it, until
        // TearDown unprotects it first.
        JSValueProtect(ctx, native);
        registerNativeRenderBindings(ctx, native);
        JsString name(std::string_view("velmo_native"));
        JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), name.get(), native, kJSPropertyAttributeNone, nullptr);
        system = std::make_unique<DisplayListSystem>(nullptr);
    }
    // The script side goes before the system: releasing the context finalizes its objects, and the
    // drain frees their natives. Only then is the system reset, by which time no render target may
    // still be live.
    void TearDown() override {
        JSValueUnprotect(ctx, native);
        releaseScriptObjectsForTeardown();
        JSGlobalContextRelease(ctx);
        drainFinalizedScriptObjects();
        setValueWordsDirect(true);
        system.reset();
        EXPECT_EQ(renderTargetTable().live(), 0u);
        WebGLTest::TearDown();
    }

    JSValueRef eval(const std::string& code) {
        JsString source(code);
        JSValueRef exception = nullptr;
        JSValueRef result = JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, &exception);
        EXPECT_EQ(exception, nullptr) << code;
        return result;
    }
    // The number is truncated toward zero by the int32_t cast, so an id comes back exactly.
    int32_t evalInt(const std::string& code) { return int32_t(JSValueToNumber(ctx, eval(code), nullptr)); }
    // A full collection, then the natives of collected script objects go.
    void collect() {
        JSSynchronousGarbageCollectForDebugging(ctx);
        drainFinalizedScriptObjects();
    }
    // Through the fixture's own display list system unless another is given.
    void apply(NodeCommandBufferBuilder& builder, ContextDisplayList* list = nullptr) {
        // nrUpdate takes the length in bytes, which is four per command word.
        const std::vector<uint32_t>& words = builder.buffer();
        (list ? list : system.get())->nrUpdate(words.data(), words.size() * 4);
    }
    // The script variables b (a bitmap node put on `stage`), d (the bitmap data it draws), f (a
    // filter) and r (a render buffer): their ids, the node and its hold on the data.
    struct DrawnBitmap {
        // These are zero when not set. A refused handle reads as -1.
        int32_t node = 0, data = 0, filter = 0, buffer = 0;
        BitmapNode* bitmap = nullptr;
        // The counted hold lets a test ask liveBitmapData whether the data still exists after the
        // node and script let go of it.
        CountedRef<BitmapDataRef> seen;
    };
    // The script variable stage must exist first, from init() or the test itself. Only b is put on
    // the stage, at index 0, drawing d. f and r are made but never attached.
    DrawnBitmap drawBitmap(ContextDisplayList* list = nullptr) {
        DrawnBitmap drawn;
        drawn.node = evalInt("var b = new velmo_native.NrNode(1); b.nativeId");
        drawn.data = evalInt("var d = new velmo_native.NativeBitmapData(); d.nativeId");
        drawn.filter = evalInt("var f = new velmo_native.NativeFilter(); f.nativeId");
        drawn.buffer = evalInt("var r = new velmo_native.NativeRenderBuffer(); r.nativeId");
        NodeCommandBufferBuilder builder;
        builder.addChildAt(evalInt("stage.nativeId"), drawn.node, 0);
        builder.setTexture(drawn.node, drawn.data);
        apply(builder, list);
        drawn.bitmap = static_cast<BitmapNode*>(findDisplayObject(drawn.node));
        // If the node is not found, bitmap stays null and seen stays empty, and the caller's
        // assertions report it.
        if (drawn.bitmap)
            drawn.seen = drawn.bitmap->bitmapData;
        return drawn;
    }
    // nrInit comes before nrResize, and the stage is node type 13, kept in the script variable
    // stage, which drawBitmap and the tests read.
    void init() {
        system->nrInit();
        system->nrResize(kWidth, kHeight);
        evalInt("var stage = new velmo_native.NrNode(13); stage.nativeId");
    }

    JSGlobalContextRef ctx = nullptr;
    JSObjectRef native = nullptr;
    std::unique_ptr<DisplayListSystem> system;
};

TEST_F(DisplayListScriptTest, NodeTypesAndIds) {
    init();
    EXPECT_GT(evalInt("new velmo_native.NrNode(1).nativeId"), 0);
    // Type 5 is refused with the id -1 and a log line, and no node is made.
    EXPECT_EQ(evalInt("new velmo_native.NrNode(5).nativeId"), -1);
    EXPECT_TRUE(log->contains("create unknown type(5) node"));
    EXPECT_GT(evalInt("new velmo_native.NativeFilter().nativeId"), 0);
    EXPECT_GT(evalInt("new velmo_native.NativeBitmapData().nativeId"), 0);
    EXPECT_GT(evalInt("new velmo_native.NativeRenderBuffer().nativeId"), 0);
    EXPECT_EQ(NativeRender::displayList()->stage, findDisplayObject(evalInt("stage.nativeId")));
}

TEST_F(DisplayListScriptTest, CollectedNodeAndBitmapDataLiveUntilTheNextFlush) {
    init();
    DrawnBitmap drawn = drawBitmap();
    int32_t nodeId = drawn.node, filterId = drawn.filter, bufferId = drawn.buffer;
    BitmapNode* bitmap = drawn.bitmap;
    ASSERT_NE(bitmap, nullptr);
    CountedRef<BitmapDataRef> seen = drawn.seen;
    ASSERT_NE(liveBitmapData(seen), nullptr);

    // All four references are cleared in one statement so the collection finalizes every handle
    // together.
    eval("b = d = f = r = null;");
    collect();
    EXPECT_EQ(findDisplayObject(nodeId), bitmap) << "still drawable in this frame";
    EXPECT_NE(liveBitmapData(seen), nullptr);
    EXPECT_NE(findFilterRecord(filterId), nullptr);
    EXPECT_NE(renderTargetTable().lookupAs<RenderTarget>(uint32_t(bufferId)), nullptr);

    // The flush releases each native that was finalized since the last frame: the node, data,
    // filter and render target all go.
    system->nrRender();
    EXPECT_EQ(findDisplayObject(nodeId), nullptr);
    EXPECT_EQ(liveBitmapData(seen), nullptr);
    EXPECT_EQ(findFilterRecord(filterId), nullptr);
    EXPECT_EQ(renderTargetTable().lookupAs<RenderTarget>(uint32_t(bufferId)), nullptr);
}

// A destroyed root restarts its id table, so a new handle can reuse a stale handle's id.
// Collecting the stale handle after the second nrInit must leave the new data alone.
TEST_F(DisplayListScriptTest, ALateHandleOfAReloadedGameLeavesTheNewGamesData) {
    init();
    int32_t oldId = evalInt("var old = new velmo_native.NativeBitmapData(); old.nativeId");
    system->destroy();
    EXPECT_EQ(NativeRender::displayList(), nullptr);
    EXPECT_EQ(evalInt("old.nativeId"), -1) << "the old root destroyed its data";
    system->nrInit();
    int32_t newId = evalInt("var fresh = new velmo_native.NativeBitmapData(); fresh.nativeId");
    EXPECT_EQ(newId, oldId) << "the new root's table starts again";
    eval("old = null;");
    collect();
    system->nrRender();
    EXPECT_NE(NativeRender::displayList()->findBitmapData(newId), nullptr);
    EXPECT_EQ(evalInt("fresh.nativeId"), newId);
}

TEST_F(DisplayListScriptTest, CallsBeforeInitAndASecondInit) {
    // Before nrInit, bitmap data and render buffers are refused with -1, but a node handle is
    // still made.
    system->nrResize(100, 50);
    EXPECT_EQ(evalInt("new velmo_native.NativeBitmapData().nativeId"), -1);
    EXPECT_EQ(evalInt("new velmo_native.NativeRenderBuffer().nativeId"), -1);
    EXPECT_EQ(evalInt("var early = new velmo_native.NrNode(0); early.nativeId") > 0, true);
    eval("early = null;");
    collect();  // without a display list the node goes at once
    EXPECT_EQ(displayListNodeTable().live(), 0u);
    system->nrRender();
    system->nrActiveBuffer(1, 4, 4);
    EXPECT_EQ(system->nrGetTextWidth(1), -1);
    EXPECT_TRUE(log->contains("getTextWidth no displaylist!"));

    // A second nrInit keeps the first root and renderer and only logs.
    system->nrInit();
    DisplayListRoot* first = NativeRender::displayList();
    OpenGLRenderer* renderer = system->renderer();
    system->nrInit();
    EXPECT_EQ(NativeRender::displayList(), first);
    EXPECT_EQ(system->renderer(), renderer);
    EXPECT_TRUE(log->contains("nrInit: the display list is running already"));
}

TEST_F(DisplayListScriptTest, CoordinatesMetricsAndRenderWithoutStage) {
    system->nrInit();
    // With no stage, the render logs that its root is missing.
    system->nrRender();
    EXPECT_TRUE(log->contains("customRender render root is nullptr"));
    int32_t id = evalInt("var n = new velmo_native.NrNode(0); n.nativeId");
    NodeCommandBufferBuilder builder;
    builder.setX(id, 10);
    builder.setY(id, 20);
    apply(builder);
    // Id 0 answers "0,0". The node at (10, 20) moves the point (1, 2) to (11, 22), and the reverse
    // conversion brings it back.
    EXPECT_EQ(system->nrLocalToGlobal(0, 1, 2), "0,0");
    EXPECT_EQ(system->nrLocalToGlobal(id, 1, 2), "11.000000,22.000000");
    EXPECT_EQ(system->nrGlobalToLocal(id, 11, 22), "1.000000,2.000000");
    log->clear();
    // A node that is not text, and an unknown id, both give -1 without the no-display-list log,
    // since a root exists now.
    EXPECT_EQ(system->nrGetTextWidth(id), -1);
    EXPECT_EQ(system->nrGetTextFieldHeight(999), -1);
    EXPECT_FALSE(log->contains("no displaylist"));
    int32_t text = evalInt("var t = new velmo_native.NrNode(7); t.nativeId");
    NodeCommandBufferBuilder sizes;
    sizes.setWidth(text, 120);
    apply(sizes);
    // Type 7 is a text node, and the width set by command comes back as its field width.
    EXPECT_EQ(system->nrGetTextFieldWidth(text), 120);
}

TEST_F(DisplayListScriptTest, PixelsReadIntoBytesAndAFloatArrayIsRefused) {
    init();
    // Every byte starts at 7, so a 0 afterwards proves the read wrote into the buffer.
    std::vector<uint8_t> bytes(4 * 4 * 4, 7);
    system->nrGetPixels(0, 0, 4, 4, bytes.data(), bytes.size(), 1);
    EXPECT_EQ(bytes[0], 0) << "the cleared screen";
    std::vector<float> floats(4 * 4 * 4, 7);
    // The float buffer is refused with a log, so its 7s stay.
    system->nrGetPixels(0, 0, 4, 4, floats.data(), floats.size() * 4, 4);
    EXPECT_TRUE(log->contains("ArrayBufferView was the wrong type for the pixel format"));
    EXPECT_EQ(floats[0], 7);
}

TEST_F(DisplayListScriptTest, CompressedDataAndFilterDataFromScripts) {
    init();
    // Only the first call is kept. The empty array and the negative width are refused and logged,
    // so the record holds 8 bytes and is of the compressed kind.
    int32_t id = evalInt(
        "var c = new velmo_native.NativeBitmapData();"
        "c.addCompressTextureData(new Uint8Array(8), 4, 4, 0, 0x8D64);"
        "c.addCompressTextureData(new Uint8Array(0), 4, 4, 0, 0x8D64);"
        "c.addCompressTextureData(new Uint8Array(8), -4, 4, 0, 0x8D64); c.nativeId");
    BitmapData* record = NativeRender::displayList()->findBitmapData(id);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->compressedData, nullptr);
    EXPECT_EQ(record->compressedData->bytes.size(), 8u);
    EXPECT_EQ(record->sourceKind, BitmapSourceCompressed);
    EXPECT_TRUE(log->contains("addCompressTextureData: no bytes or a negative size"));
    // Of the three strings given, the record's fragmentSource keeps the second.
    int32_t filter = evalInt(
        "var f = new velmo_native.NativeFilter(); f.setFilterData('v', 'f', 'a b '); f.nativeId");
    ASSERT_NE(findFilterRecord(filter), nullptr);
    EXPECT_EQ(findFilterRecord(filter)->fragmentSource, "f");
}

// Handles made and dropped every frame for 300 frames, half of the nodes on the stage, each
// bitmap data drawing the render buffer made with it, with a full collection before every frame
// drawn: built with the address sanitizer, no use after free and no leak; at the end only the
// stage is left.
TEST_F(DisplayListScriptTest, HandlesMadeAndDroppedEveryFrameFor300Frames) {
    init();
    int32_t stageId = evalInt("stage.nativeId");
    constexpr int kPerFrame = 10;
    for (int frame = 0; frame < 300; ++frame) {
        // Each frame makes 40 handles, four per k, and reads them back from made by slot 4*k to
        // 4*k+3.
        eval("var made = [];"
             "for (var k = 0; k < 10; k++)"
             "  made.push(new velmo_native.NrNode(1), new velmo_native.NativeBitmapData(),"
             "            new velmo_native.NativeFilter(), new velmo_native.NativeRenderBuffer());");
        NodeCommandBufferBuilder builder;
        for (int k = 0; k < kPerFrame; ++k) {
            auto id = [&](int slot) { return evalInt("made[" + std::to_string(4 * k + slot) + "].nativeId"); };
            int32_t node = id(0), data = id(1), filter = id(2), target = id(3);
            // Only odd k puts its node on the stage. The rest are never attached, yet all are
            // released the same way.
            if (k % 2)
                builder.addChildAt(stageId, node, 0);
            builder.setSourceToNativeBitmapData(data, 1, target);
            builder.setTexture(node, data);
            const int32_t filters[] = {filter};
            builder.setFilters(node, filters);
        }
        apply(builder);
        // Dropping made, collecting, then rendering frees that frame's handles before the next
        // frame makes more.
        eval("made = null;");
        collect();
        system->nrRender();
    }
    // After 300 frames only the stage is left, and no filters or render targets.
    EXPECT_EQ(displayListNodeTable().live(), 1u) << "the stage";
    EXPECT_EQ(displayListFilterTable().live(), 0u);
    EXPECT_EQ(renderTargetTable().live(), 0u);
}

// A running game's display list ends with the context: the handles the script side let go of
// wait for a flush that never comes, and the stop drains them and frees every node, bitmap
// data, filter and render target with the root.
TEST_F(DisplayListScriptTest, StoppingTheContextDestroysTheDisplayList) {
    // The display list factories are swapped in only to make this context, then the saved ones are
    // put back.
    NativeContextFactories saved = NativeContextFactories::shared();
    useDisplayList(NativeContextFactories::shared());
    auto context = std::make_unique<NativeContext>();
    context->setNativeRenderEnabled(true);
    context->init();
    NativeContextFactories::shared() = saved;
    ContextDisplayList* list = context->getDisplayList();
    ASSERT_NE(list, nullptr);
    list->nrInit();
    list->nrResize(kWidth, kHeight);
    eval("var stage = new velmo_native.NrNode(13);");
    DrawnBitmap drawn = drawBitmap(list);
    list->nrRender();
    ASSERT_NE(drawn.bitmap, nullptr);
    ASSERT_NE(liveBitmapData(drawn.seen), nullptr);

    // The stage is dropped too. Since no flush follows, the natives are still found after the
    // collection.
    eval("stage = b = d = f = r = null;");
    collect();
    EXPECT_NE(findDisplayObject(drawn.node), nullptr) << "released at the next flush";
    // Stopping drains the finalized handles and destroys the root, so every table is empty without
    // a render.
    context->stop(true);
    EXPECT_EQ(context->getDisplayList(), nullptr);
    EXPECT_EQ(NativeRender::displayList(), nullptr);
    EXPECT_EQ(liveBitmapData(drawn.seen), nullptr);
    EXPECT_EQ(displayListNodeTable().live(), 0u);
    EXPECT_EQ(displayListFilterTable().live(), 0u);
    EXPECT_EQ(renderTargetTable().live(), 0u);
}

}  // namespace
}  // namespace velmo::test
