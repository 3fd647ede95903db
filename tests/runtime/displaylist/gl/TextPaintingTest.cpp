// Text and graphics nodes painted on GL by the renderer's text canvas: texture sizes and
// orientation, a frame mixing text with sprites (the GL state record stays true), drawn widths
// equal to laid-out widths, and ink kept inside the text rectangle.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "HeadlessGL.h"
#include "NodeTexturePixels.h"
#include "ShadowAudit.h"
#include "SolidImages.h"
#include "TextRendererTest.h"
#include "SystemFonts.h"
#include "platform/text/TextServices.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/webgl/WebGLTestHost.h"
#include "runtime/displaylist/BitmapData.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/DisplayListHandle.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeCommand.h"
#include "runtime/displaylist/NodeRasteriser.h"
#include "runtime/displaylist/RenderTarget.h"
#include "runtime/displaylist/TextMeasure.h"
#include "runtime/displaylist/TextNode.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo::test {
namespace {

using S = GLStateShadow;

// Each test gets a fresh stage. Every node id made through the helpers is kept in nodes so
// TearDown can destroy it.
class TextPaintingTest : public TextRendererTest {
protected:
    void SetUp() override {
        TextRendererTest::SetUp();
        // Bitmaps whose source is an image id get solid colours from images.colours.
        renderer->setImageSource(&images);
        renderer->resize(kWidth, kHeight);
        // The stage's id goes into nodes as well, so TearDown destroys it with the rest.
        stage = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeStage));
        nodes.push_back(stage->id);
    }
    void TearDown() override {
        // Nodes are destroyed before the bitmap handles are released and before the base fixture
        // tears down the renderer.
        for (uint32_t id : nodes)
            NativeRender::destroyNode(int32_t(id));
        handles.clear();
        TextRendererTest::TearDown();
    }

    // The helper creates a node, records its id, places it, and asks for index 1 << 30, far past
    // any child count here, so later nodes come after earlier ones in drawing order.
    template <typename T>
    T* node(int32_t type, float x = 0, float y = 0) {
        auto* made = static_cast<T*>(NativeRender::createNode(type));
        nodes.push_back(made->id);
        made->setX(x);
        made->setY(y);
        stage->addChildAt(made, 1 << 30);
        return made;
    }
    TextNode* text(const std::string& value, float size, float x = 0, float y = 0) {
        auto* t = node<TextNode>(ScriptTypeText, x, y);
        // The size travels as the float's own bit pattern in one 32-bit word.
        uint32_t word = std::bit_cast<uint32_t>(size);
        t->setProperty(TextFontSize, &word, 1);
        uint32_t black = 0;
        t->setProperty(TextColor, &black, 1);
        // The words are zero-filled first, so the unused bytes of the last word stay zero after
        // the copy.
        std::vector<uint32_t> words(commandStringWords(value.size()), 0);
        memcpy(words.data(), value.data(), value.size());
        t->setProperty(TextText, words.data(), uint32_t(words.size()));
        return t;
    }
    // The image id is handles.size() + 1 before the push, which equals handles.size() after it.
    // The colour key and the source id therefore agree: the first sprite uses id 1.
    BitmapNode* sprite(uint32_t colour, float x, float w) {
        images.colours[int32_t(handles.size() + 1)] = colour;
        handles.push_back(BitmapData::create(*root));
        BitmapData* data = handles.back()->target;
        data->setSource(BitmapSourceImage, int32_t(handles.size()));
        auto* b = node<BitmapNode>(ScriptTypeBitmap, x, 0);
        b->setTexture(data);
        // The region covers the whole 8 × 8 image, which is then stretched to w by kHeight.
        b->region = TextureRegion{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0};
        b->setWidth(w);
        b->setHeight(kHeight);
        return b;
    }
    // The frame renders the given node, or the stage if none is given, with an identity matrix.
    // The GL state shadow must then audit clean (an empty string) before the framebuffer is read
    // back.
    Picture frame(DisplayObject* drawn = nullptr) {
        renderer->beginFrame();
        renderer->clear();
        renderer->render(drawn ? drawn : stage, Matrix2D());
        renderer->flush();
        EXPECT_EQ(auditShadow(*renderer->context()->getGLContext()->getStateShadow()), "");
        return readFramebuffer(0, 0, kWidth, kHeight);
    }
    // The texture's pixels, its first row first (the picture's top).
    Picture pixels(const CountedRef<NodeTexture>& texture) { return nodeTexturePixels(*renderer, texture); }
    // Columns [left, right) and rows [top, bottom) holding alpha of at least 128.
    static void inkBox(const Picture& p, int& left, int& top, int& right, int& bottom) {
        // The box starts inverted, so a picture with no ink leaves left > right and top > bottom.
        // The mask 0xFF picks alpha from 0xRRGGBBAA.
        left = p.width, top = p.height, right = 0, bottom = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if ((p.at(x, y) & 0xFF) >= 128) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
    }

    SolidImages images;
    ContainerNode* stage = nullptr;
    std::vector<uint32_t> nodes;
    // The handles keep each BitmapData alive while a bitmap node points at it.
    std::vector<CountedRef<BitmapDataRef>> handles;
};

TEST_F(TextPaintingTest, GraphicsTexturesAreSizedAtTheScaleWithTheTopFirst) {
    struct Case {
        float scale;
        int width, height;
    } cases[] = {{2, 21, 20}, {2.5f, 27, 25}, {1, 11, 10}};
    for (const Case& c : cases) {
        // The scale is changed per case and set back to 1 at the end, so later tests see the
        // default.
        ScreenMetrics::setCanvasScaleFactor(1, c.scale, c.scale);
        auto* g = node<GraphicsNode>(ScriptTypeGraphics);
        g->beginFill(0xFF0000, 1);
        g->drawRect(0, 0, 10.5f, 5);
        g->beginFill(0x0000FF, 1);
        g->drawRect(0, 5, 10.5f, 5);
        g->endFill();
        g->bounds = {0, 0, 10.5f, 10};
        frame();
        ASSERT_TRUE(g->graphicsReady) << c.scale;
        auto* held = static_cast<GLNodeTexture*>(g->texture.get());
        EXPECT_EQ(held->width, c.width) << c.scale;
        EXPECT_EQ(held->height, c.height) << c.scale;
        Picture p = pixels(g->texture);
        // Red fills rows 0 to 5 and blue fills rows 5 to 10. Red near row 0 proves the first row
        // read back is the top.
        EXPECT_EQ(p.at(c.width / 2, 1), 0xFF0000FFu) << c.scale << ": the first row is the top";
        EXPECT_EQ(p.at(c.width / 2, c.height - 2), 0x0000FFFFu) << c.scale;
        // Removing the node lets each scale get a fresh node and a fresh texture.
        stage->removeChild(g);
    }
    ScreenMetrics::setCanvasScaleFactor(1, 1, 1);
}

TEST_F(TextPaintingTest, TextBetweenSpritesAndARenderBufferDrawsRightAndOnlyChangesArePainted) {
    // A render buffer painted with text inside: red over green, the text under both.
    auto* buffer = new RenderTarget();
    // Rendering goes into the 16 × 16 buffer until activeBuffer(0, 0, 0) switches back to the
    // screen.
    renderer->activeBuffer(int32_t(buffer->id), 16, 16);
    auto* scene = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeContainer));
    nodes.push_back(scene->id);
    stage->addChildAt(scene, 0);
    // The text is made on the stage and then moved to index 0 of the scene, so it lies under both
    // sprites.
    TextNode* hidden = text("I", 12);
    stage->removeChild(hidden);
    scene->addChildAt(hidden, 0);
    BitmapNode* top = sprite(0xFF0000FF, 0, 16);
    BitmapNode* bottom = sprite(0x00FF00FF, 0, 16);
    for (BitmapNode* b : {top, bottom}) {
        stage->removeChild(b);
        scene->addChildAt(b, 1 << 30);
        b->setHeight(8);
    }
    // Each sprite is 16 × 8; with bottom at y = 8, the buffer is red on top and green below.
    bottom->setY(8);
    frame(scene);
    EXPECT_TRUE(hidden->textReady);
    renderer->activeBuffer(0, 0, 0);
    stage->removeChild(scene);

    // The screen row is laid out as a red sprite on columns 0 to 8, the label at x = 10, and the
    // buffer shown at columns 16 to 32.
    sprite(0xFF0000FF, 0, 8);
    TextNode* label = text("I", 24, 10, 2);
    handles.push_back(BitmapData::create(*root));
    BitmapData* picture = handles.back()->target;
    picture->setSource(BitmapSourceRenderBuffer, int32_t(buffer->id));
    auto* shown = node<BitmapNode>(ScriptTypeBitmap, 16, 0);
    shown->setTexture(picture);
    shown->region = TextureRegion{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0};
    shown->setWidth(16);
    shown->setHeight(16);
    // Taking the paintings empties the count, so the next check sees only the screen frame's
    // paintings.
    renderer->rasteriser()->takePaintings();
    Picture screen = frame();
    EXPECT_EQ(screen.at(4, 16), 0xFF0000FFu);
    // Row 2 of the shown buffer lies in its red top half, and row 13 lies in its green half.
    EXPECT_EQ(screen.at(24, 2), 0xFF0000FFu) << "the render buffer shows upright";
    EXPECT_EQ(screen.at(24, 13), 0x00FF00FFu);
    int ink = 0;
    // Columns 8 to 15 lie between the red sprite and the shown buffer, so ink there can only be
    // the label.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 8; x < 16; ++x)
            ink += (screen.at(x, y) & 0xFF) > 128;
    EXPECT_GT(ink, 10) << "the text is drawn between the sprite and the render buffer";
    // Only the label is painted on this frame; the second frame changes nothing and paints
    // nothing.
    EXPECT_EQ(renderer->rasteriser()->takePaintings(), 1u);
    frame();
    EXPECT_EQ(renderer->rasteriser()->takePaintings(), 0u);
    EXPECT_EQ(label->textReady, 1);
    destroyRenderTarget(buffer->id);
}

// Small pictures share an atlas page, each drawn from its own part; a picture past a slot keeps
// a texture of its own; a node that grows moves to a slot of its new size and the slot it left
// serves the next picture of that size.
TEST_F(TextPaintingTest, SmallPicturesShareAnAtlasPageAndLargeOnesKeepTheirOwn) {
    auto solid = [&](uint32_t colour, float x, float y, float w, float h) {
        auto* g = node<GraphicsNode>(ScriptTypeGraphics, x, y);
        g->beginFill(colour, 1);
        g->drawRect(0, 0, w, h);
        g->endFill();
        g->bounds = {0, 0, w, h};
        return g;
    };
    GraphicsNode* red = solid(0xFF0000, 0, 0, 8, 8);
    GraphicsNode* blue = solid(0x0000FF, 8, 0, 8, 8);
    // The 600-wide strip covers rows 26 to 30, below the 8 × 8 squares and the text.
    GraphicsNode* wide = solid(0x00FF00, 0, 26, 600, 4);
    TextNode* label = text("I", 16, 18, 0);
    Picture screen = frame();
    auto held = [](GraphicsNode* g) { return static_cast<GLNodeTexture*>(g->texture.get()); };
    ASSERT_TRUE(held(red) && held(blue) && held(wide));
    EXPECT_TRUE(held(red)->atlas);
    EXPECT_EQ(held(red)->texture.get(), held(blue)->texture.get()) << "one page";
    EXPECT_EQ(static_cast<GLNodeTexture*>(label->texture.get())->texture.get(), held(red)->texture.get());
    EXPECT_FALSE(held(wide)->atlas) << "600 wide takes a texture of its own";
    // Sampling the first and last column of each square checks that no colour bleeds across from
    // the neighbouring slot.
    for (int x : {0, 7})
        EXPECT_EQ(screen.at(x, 4), 0xFF0000FFu) << x << ": nothing of the neighbouring slot";
    for (int x : {8, 15})
        EXPECT_EQ(screen.at(x, 4), 0x0000FFFFu) << x;
    EXPECT_EQ(screen.at(20, 27), 0x00FF00FFu);
    int ink = 0;
    // The region is to the right of the blue square at x = 8 to 16, where only the label (at x =
    // 18) can leave ink.
    for (int y = 0; y < 24; ++y)
        for (int x = 18; x < 32; ++x)
            ink += (screen.at(x, y) & 0xFF) > 128;
    EXPECT_GT(ink, 10) << "the text from its part of the page";
    EXPECT_EQ(pixels(red->texture).at(4, 4), 0xFF0000FFu);

    // The slot is copied before red grows, so its old place can be compared afterwards.
    const NodeAtlas::Slot left = held(red)->slot;
    red->beginFill(0xFF0000, 1);
    red->drawRect(0, 0, 8, 20);
    red->endFill();
    red->bounds = {0, 0, 8, 20};
    // Setting the dirty flag makes the next frame paint red again at its new 8 × 20 size.
    red->graphicsDirty = 1;
    screen = frame();
    EXPECT_NE(held(red)->slot.classHeight, left.classHeight) << "a slot of the new size";
    EXPECT_EQ(screen.at(4, 16), 0xFF0000FFu);
    // The new picture is 8 × 8, the size red had, so it should take the slot red vacated.
    GraphicsNode* next = solid(0xFFFF00, 20, 20, 8, 8);
    frame();
    EXPECT_EQ(held(next)->slot.x, left.x) << "the slot red left";
    EXPECT_EQ(held(next)->slot.y, left.y);
}

// A custom filter's program reads the picture by texture coordinates: under one the picture
// has a texture of its own, and one already on a shared page is painted again.
TEST_F(TextPaintingTest, APictureUnderACustomFilterHasATextureOfItsOwn) {
    auto* shape = node<GraphicsNode>(ScriptTypeGraphics, 0, 0);
    shape->beginFill(0xFF0000, 1);
    shape->drawRect(0, 0, 8, 8);
    shape->endFill();
    shape->bounds = {0, 0, 8, 8};
    frame();
    // Before the filter, the 8 × 8 shape sits on a shared page.
    ASSERT_TRUE(static_cast<GLNodeTexture*>(shape->texture.get())->atlas);
    auto* custom = new FilterRecord();
    custom->type = FilterCustom;
    shape->setFilters({custom});
    renderer->rasteriser()->takePaintings();
    frame();
    EXPECT_EQ(renderer->rasteriser()->takePaintings(), 1u) << "painted again";
    auto* held = static_cast<GLNodeTexture*>(shape->texture.get());
    EXPECT_FALSE(held->atlas);
    // With a texture of its own, the picture's right edge reaches u = 1.
    EXPECT_EQ(held->u1, 1);
    EXPECT_EQ(pixels(shape->texture).at(4, 4), 0xFF0000FFu);
    frame();
    EXPECT_EQ(renderer->rasteriser()->takePaintings(), 0u) << "and kept";
    // The filters are cleared before the record is destroyed, so the node holds no reference to
    // it.
    shape->setFilters({});
    destroyFilterRecord(int32_t(custom->id));
}

TEST_F(TextPaintingTest, DrawnAdvancesMatchMeasuredWidthsAndInkStaysInsideTheRectangle) {
    const std::string sample = "Hello, world";
    // The bar alone and the sample followed by a bar end at right edges that differ by the
    // sample's advance. r2 - r1 should therefore be within a pixel of the measured width.
    TextNode* bar = text("|", 20);
    TextNode* line = text(sample + "|", 20);
    // The stroke width is passed as float bits in one word, the same way as the font size.
    uint32_t stroke = std::bit_cast<uint32_t>(1.5f);
    TextNode* outlined = text("Wave", 20);
    outlined->setProperty(TextStroke, &stroke, 1);
    frame();
    int l1, t1, r1, b1, l2, t2, r2, b2;
    inkBox(pixels(bar->texture), l1, t1, r1, b1);
    inkBox(pixels(line->texture), l2, t2, r2, b2);
    const float measured =
        sys_measureTextWidth(sample, "Arial", false, false, 20);
    // A width over 80 at size 20 shows the measurement found a font for this 12-character sample.
    EXPECT_GT(measured, 80);
    EXPECT_NEAR(float(r2 - r1), measured, 1.0f);
    // Each ink box must keep at least one clear pixel from every texture edge, including the box
    // of the stroked text.
    for (TextNode* t : {bar, line, outlined}) {
        Picture p = pixels(t->texture);
        int l, top, r, b;
        inkBox(p, l, top, r, b);
        EXPECT_GT(r, l);
        EXPECT_GE(l, 1) << "ink cut on the left";
        EXPECT_GE(top, 1) << "ink cut at the top";
        EXPECT_LE(r, p.width - 1) << "ink cut on the right";
        EXPECT_LE(b, p.height - 1) << "ink cut at the bottom";
    }
}

}  // namespace
}  // namespace velmo::test
