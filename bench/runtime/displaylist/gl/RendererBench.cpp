// Figures for the display list's renderer: 10,000 sprites of one atlas, every one moved each
// frame, recorded (traversal and geometry) and executed (uploads and draws through the GL state
// shadow), with GL's completion (llvmpipe's raster work, glFinish) timed apart. Beside it a
// hand-written batcher makes the same quads, uploads and draws through the same WebGLContext:
// the floor the renderer's own CPU work is measured against. Each prints CPU milliseconds per
// frame, draw calls per frame (from the shadow's counter) and vertex bytes per frame. On llvmpipe
// the draw calls process the vertices and sort the triangles into tiles on the calling thread:
// that is in "execute" on both sides. Both refuse to report a last frame that drew nothing.
//
// Text and graphics: 500 static and 50 changing text fields with 100 static graphics nodes,
// painted only when changed, beside the same scene with every node repainted each frame: the
// paintings per frame and the CPU milliseconds per frame (GL's completion apart) of each.
// Run with MESA_GLES_VERSION_OVERRIDE=2.0.

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/eagl/EAGLContext.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/CanvasHost.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "platform/text/FreeTypeFontSource.h"
#include "platform/text/TextServices.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/GraphicsNode.h"
#include "runtime/displaylist/NodeCommand.h"
#include "runtime/displaylist/NodeRasteriser.h"
#include "runtime/displaylist/TextNode.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo {
namespace {

constexpr int kScreen = 512;
constexpr int kSprites = 10000;
constexpr int kAtlas = 256;

double cpuMilliseconds() {
    return bench::threadMs();
}

// What both sides of the comparison count per frame, reported the same way.
struct FrameTotals {
    double build = 0, execute = 0, finish = 0, draws = 0, bytes = 0;

    // t0..t1 builds the frame, t1..t2 issues its GL calls, t2..t3 waits for GL to complete.
    void add(double t0, double t1, double t2, double t3, uint32_t drawCalls) {
        build += t1 - t0;
        execute += t2 - t1;
        finish += t3 - t2;
        draws += drawCalls;
    }

    void report(benchmark::State& state) const {
        using benchmark::Counter;
        state.counters["build_ms"] = Counter(build, Counter::kAvgIterations);
        state.counters["execute_ms"] = Counter(execute, Counter::kAvgIterations);
        state.counters["finish_ms"] = Counter(finish, Counter::kAvgIterations);
        state.counters["draws"] = Counter(draws, Counter::kAvgIterations);
        state.counters["vertex_bytes"] = Counter(bytes, Counter::kAvgIterations);
    }
};

class BenchHost : public GraphicsHost, public CanvasHost {
public:
    GLContext* windowGLContext() override { return window.get(); }
    RuntimeMode runtimeMode() const override { return RuntimeMode::Page; }
    bool adoptMainCanvas(HTMLCanvasElement*) override { return false; }
    std::unique_ptr<IOSWindowGLContext> window;
};

// A grey atlas with straight alpha.
struct Atlas : ImageTextureSource {
    bool uploadImage(WebGLContext& gl, int32_t) override {
        std::vector<uint8_t> pixels(kAtlas * kAtlas * 4, 200);
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kAtlas, kAtlas, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data(),
                      pixels.size());
        return true;
    }
};

struct World {
    World() {
        // The program's allocator settings: without them the driver's per-upload stores are
        // mapped and faulted in again every frame, and the figures swing from 2 ms to 50.
        platform::EAGLContext::keepDriverStoresInHeap();
        layer.setBounds(kScreen, kScreen);
        layer.setContentsScale(1);
        layer.setPresentTarget(&screen);
        ScreenMetrics::reset(nullptr);
        ScreenMetrics::setViewSize(1, kScreen, kScreen);
        // The canvas fills the window, as the program's nrResize makes it. Without a canvas size
        // the window's scale is 0: every viewport maps to 0 × 0 and llvmpipe drops the draws
        // before their vertices are processed, so the figures would leave out the driver's work.
        ScreenMetrics::setCanvasWidth(kScreen);
        ScreenMetrics::setCanvasHeight(kScreen);
        host.window = std::make_unique<IOSWindowGLContext>();
        host.window->makeCurrent();
        host.window->attachLayerSurface(&layer);
    }
    platform::CAEAGLLayer layer;
    platform::EAGLCaptureBuffer screen;
    BenchHost host;
};

// Pixels of the window with any alpha: a frame that drew nothing gives no figures.
size_t drawnPixels() {
    std::vector<uint8_t> rgba(size_t(kScreen) * kScreen * 4);
    glReadPixels(0, 0, kScreen, kScreen, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    size_t drawn = 0;
    for (size_t i = 3; i < rgba.size(); i += 4)
        drawn += rgba[i] != 0;
    return drawn;
}

// Where sprite i is in frame f, and which 16 × 16 cell of the atlas it shows.
float spriteX(int i, int f) { return float((i * 37 + f * 3) % (kScreen - 16)); }
float spriteY(int i) { return float((i * 53) % (kScreen - 16)); }
float cellX(int i) { return float((i % 16) * 16); }
float cellY(int i) { return float((i / 16 % 16) * 16); }

void BM_DisplayListSprites(benchmark::State& state) {
    World world;
    DisplayListRoot* root = NativeRender::createDisplayList();
    Atlas atlas;
    auto renderer = std::make_unique<OpenGLRenderer>();
    renderer->setImageSource(&atlas);
    renderer->initGL();
    renderer->resize(kScreen, kScreen);
    CountedRef<BitmapDataRef> data = BitmapData::create(*root);
    data->target->setSource(BitmapSourceImage, 1);
    auto* stage = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeStage));
    std::vector<BitmapNode*> sprites;
    for (int i = 0; i < kSprites; ++i) {
        auto* sprite = static_cast<BitmapNode*>(NativeRender::createNode(ScriptTypeBitmap));
        sprite->setTexture(data->target);
        sprite->region = TextureRegion{cellX(i), cellY(i), 16, 16, 0, 0, 16, 16, kAtlas, kAtlas, 0};
        sprite->setY(spriteY(i));
        stage->addChildAt(sprite, kSprites);
        sprites.push_back(sprite);
    }
    FrameTotals totals;
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i)
            sprites[size_t(i)]->setX(spriteX(i, frame));
        double t0 = cpuMilliseconds();
        renderer->beginFrame();
        renderer->clear();
        renderer->render(stage, Matrix2D());
        double t1 = cpuMilliseconds();
        uint32_t before = GLStateShadow::drawCallsThisFrame;
        renderer->flush();
        double t2 = cpuMilliseconds();
        uint32_t drawCalls = GLStateShadow::drawCallsThisFrame - before;
        glFinish();
        totals.add(t0, t1, t2, cpuMilliseconds(), drawCalls);
        totals.bytes += double(renderer->frameVertexBytes());
        ++frame;
    }
    totals.report(state);
    if (drawnPixels() == 0)
        state.SkipWithError("the last frame drew nothing");
    for (BitmapNode* sprite : sprites)
        NativeRender::destroyNode(int32_t(sprite->id));
    NativeRender::destroyNode(int32_t(stage->id));
    data.reset();
    renderer.reset();
    NativeRender::destroyDisplayList();
}
BENCHMARK(BM_DisplayListSprites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same quads by hand: positions, texture coordinates and colour into one array, uploaded in
// ranges of 4,096 quads over a static index list, one draw per range.
void BM_HandBatcherSprites(benchmark::State& state) {
    World world;
    ObjectRef<WebGLContext> gl = ObjectRef<WebGLContext>::adopt(new WebGLContext(nullptr, 11));
    ShaderProgramCache programs(gl.get());
    ShaderProgram* program = programs.getProgram(ProgramTexture);
    gl->useProgram(program->program.get());
    for (const ShaderUniform& u : program->uniforms) {
        if (u.name == "projectionVector")
            gl->uniform2f(u.location, kScreen * 0.5f, kScreen * -0.5f);
    }
    ObjectRef<WebGLBuffer> vertices = gl->createBuffer(), indices = gl->createBuffer();
    gl->bindBuffer(GL_ARRAY_BUFFER, vertices.get());
    gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.get());
    std::vector<uint16_t> quadIndices(4096 * 6);
    for (int q = 0; q < 4096; ++q) {
        const uint16_t b = uint16_t(4 * q);
        const uint16_t six[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(six, six + 6, quadIndices.begin() + 6 * q);
    }
    gl->bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, int64_t(quadIndices.size() * 2), quadIndices.data(), GL_STATIC_DRAW);
    // The pointers read the vertex buffer bound now, sized for all the sprites.
    gl->bufferDataRaw(GL_ARRAY_BUFFER, int64_t(kSprites) * 80, nullptr, GL_STREAM_DRAW);
    for (const ShaderAttribute& a : program->attributes) {
        gl->enableVertexAttribArray(uint32_t(a.location));
        if (a.name == "aVertexPosition")
            gl->vertexAttribPointer(uint32_t(a.location), 2, GL_FLOAT, false, 20, 0);
        else if (a.name == "aTextureCoord")
            gl->vertexAttribPointer(uint32_t(a.location), 2, GL_FLOAT, false, 20, 8);
        else
            gl->vertexAttribPointer(uint32_t(a.location), 4, GL_UNSIGNED_BYTE, true, 20, 16);
    }
    ObjectRef<WebGLTexture> texture = gl->createTexture();
    gl->bindTexture(GL_TEXTURE_2D, texture.get());
    gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    Atlas atlas;
    atlas.uploadImage(*gl, 1);
    gl->enable(GL_BLEND);
    gl->blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl->viewport(0, 0, kScreen, kScreen);
    struct V {
        float x, y, u, v;
        uint32_t colour;
    };
    std::vector<V> array(size_t(kSprites) * 4);
    FrameTotals totals;
    int frame = 0;
    for (auto _ : state) {
        double t0 = cpuMilliseconds();
        for (int i = 0; i < kSprites; ++i) {
            float x = spriteX(i, frame), y = spriteY(i), u = cellX(i) / kAtlas, v = cellY(i) / kAtlas;
            const float du = 16.0f / kAtlas;
            V* at = &array[size_t(i) * 4];
            at[0] = {x, y, u, v, 0xFFFFFFFF};
            at[1] = {x + 16, y, u + du, v, 0xFFFFFFFF};
            at[2] = {x + 16, y + 16, u + du, v + du, 0xFFFFFFFF};
            at[3] = {x, y + 16, u, v + du, 0xFFFFFFFF};
        }
        double t1 = cpuMilliseconds();
        uint32_t before = GLStateShadow::drawCallsThisFrame;
        gl->clearColor(0, 0, 0, 0);
        gl->clear(GL_COLOR_BUFFER_BIT);
        for (int first = 0; first < kSprites; first += 4096) {
            int quads = std::min(4096, kSprites - first);
            gl->bufferDataRaw(GL_ARRAY_BUFFER, int64_t(quads) * 80, &array[size_t(first) * 4], GL_STREAM_DRAW);
            gl->drawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, 0);
            totals.bytes += quads * 80.0;
        }
        double t2 = cpuMilliseconds();
        uint32_t drawCalls = GLStateShadow::drawCallsThisFrame - before;
        glFinish();
        totals.add(t0, t1, t2, cpuMilliseconds(), drawCalls);
        ++frame;
    }
    totals.report(state);
    if (drawnPixels() == 0)
        state.SkipWithError("the last frame drew nothing");
}
BENCHMARK(BM_HandBatcherSprites)->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr int kStaticFields = 500;
constexpr int kChangingFields = 50;
constexpr int kGraphics = 100;

void setText(TextNode* node, const std::string& value) {
    std::vector<uint32_t> words(commandStringWords(value.size()), 0);
    memcpy(words.data(), value.data(), value.size());
    node->setProperty(TextText, words.data(), uint32_t(words.size()));
}

// range(0) 0: only changed nodes are painted; 1: every node is painted every frame; 2: nothing
// changes (the floor: traversal and one draw per node).
void BM_TextAndGraphicsFields(benchmark::State& state) {
    World world;
    platform::TextServices::install(platform::FreeTypeFontSource::create({}));
    NativeRender::createDisplayList();
    auto renderer = std::make_unique<OpenGLRenderer>();
    renderer->initGL();
    renderer->resize(kScreen, kScreen);
    auto* stage = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeStage));
    std::vector<TextNode*> fields;
    std::vector<GraphicsNode*> shapes;
    for (int i = 0; i < kStaticFields + kChangingFields; ++i) {
        auto* field = static_cast<TextNode*>(NativeRender::createNode(ScriptTypeText));
        uint32_t size = std::bit_cast<uint32_t>(16.0f);
        field->setProperty(TextFontSize, &size, 1);
        setText(field, "Label " + std::to_string(i));
        field->setX(float((i * 41) % (kScreen - 80)));
        field->setY(float((i * 29) % (kScreen - 20)));
        stage->addChildAt(field, 1 << 30);
        fields.push_back(field);
    }
    for (int i = 0; i < kGraphics; ++i) {
        auto* shape = static_cast<GraphicsNode*>(NativeRender::createNode(ScriptTypeGraphics));
        shape->beginFill(0x3366CC, 1);
        shape->drawRoundRect(0, 0, 40, 24, 8, 8);
        shape->lineStyle(2, 0xFFFFFF, 1);
        shape->drawCircle(20, 12, 8);
        shape->endFill();
        shape->setX(float((i * 67) % (kScreen - 40)));
        shape->setY(float((i * 43) % (kScreen - 24)));
        stage->addChildAt(shape, 1 << 30);
        shapes.push_back(shape);
    }
    const bool repaintAll = state.range(0) == 1;
    // The first frame paints everything and loads the fonts: kept out of the figures.
    renderer->beginFrame();
    renderer->render(stage, Matrix2D());
    renderer->flush();
    glFinish();
    renderer->rasteriser()->takePaintings();
    double cpu = 0, finish = 0, paintings = 0;
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < kChangingFields && state.range(0) != 2; ++i)
            setText(fields[size_t(kStaticFields + i)], "Score " + std::to_string(frame * 7 + i));
        if (repaintAll) {
            for (TextNode* field : fields)
                field->textureDirty = 1;
            for (GraphicsNode* shape : shapes)
                shape->graphicsDirty = 1;
        }
        double t0 = cpuMilliseconds();
        renderer->beginFrame();
        renderer->clear();
        renderer->render(stage, Matrix2D());
        renderer->flush();
        double t1 = cpuMilliseconds();
        glFinish();
        cpu += t1 - t0;
        finish += cpuMilliseconds() - t1;
        paintings += double(renderer->rasteriser()->takePaintings());
        ++frame;
    }
    using benchmark::Counter;
    state.counters["cpu_ms"] = Counter(cpu, Counter::kAvgIterations);
    state.counters["finish_ms"] = Counter(finish, Counter::kAvgIterations);
    state.counters["paintings"] = Counter(paintings, Counter::kAvgIterations);
    for (TextNode* field : fields)
        NativeRender::destroyNode(int32_t(field->id));
    for (GraphicsNode* shape : shapes)
        NativeRender::destroyNode(int32_t(shape->id));
    NativeRender::destroyNode(int32_t(stage->id));
    renderer->context()->makeCurrent();
    FontCache::shared().clear();
    renderer.reset();
    NativeRender::destroyDisplayList();
    platform::TextServices::reset();
}
BENCHMARK(BM_TextAndGraphicsFields)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace velmo

BENCHMARK_MAIN();
