// The display list's executor on the headless GL test bed: the programs, pictures read back from
// drawn frames (sprites, alpha, blend modes, clips, render buffers, filters, compressed textures
// with alpha masks), the executor's GL state after each command, the index offset kept aligned
// across skipped draws, targets and active buffers, a GL context shared with WebGL, and scenes
// held to the pictures headless Chromium drew of them (tests/tools/displayListGoldens.mjs). Every
// flush is followed by a check that the GL state record still equals GL.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "ShadowAudit.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/webgl/WebGLTestHost.h"
#include "runtime/displaylist/BitmapNode.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FilterRecord.h"
#include "runtime/displaylist/MeshNode.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"
#include "SolidImages.h"

namespace velmo::test {
namespace {

constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF, kClear = 0;

// The reference pictures' atlas (tests/tools/displayListScenes.html draws it), as image 1.
struct AtlasImage : ImageTextureSource {
    bool uploadImage(WebGLContext& gl, int32_t imageId) override {
        if (imageId != 1 || picture.rgba.empty())
            return false;
        gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      picture.rgba.data(), picture.rgba.size());
        return true;
    }
    Picture picture;
};

class OpenGLRendererTest : public WebGLTest {
protected:
    void SetUp() override {
        WebGLTest::SetUp();
        ASSERT_TRUE(resetDisplayListTables());
        root = NativeRender::createDisplayList();
        renderer = std::make_unique<OpenGLRenderer>();
        renderer->setImageSource(&images);
        renderer->initGL();
        renderer->resize(kWidth, kHeight);
        stage = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeStage));
        nodes.push_back(stage->id);
    }
    void TearDown() override {
        for (uint32_t id : nodes)
            NativeRender::destroyNode(int32_t(id));
        for (uint32_t id : filters)
            destroyFilterRecord(int32_t(id));
        handles.clear();
        renderer.reset();
        NativeRender::destroyDisplayList();
        EXPECT_EQ(renderTargetTable().live(), 0u);
        WebGLTest::TearDown();
    }

    // A bitmap data drawing image `imageId` (colour given, or none: not decoded).
    BitmapData* imageData(int32_t imageId, uint32_t colour) {
        images.colours[imageId] = colour;
        handles.push_back(BitmapData::create(*root));
        BitmapData* data = handles.back()->target;
        data->setSource(BitmapSourceImage, imageId);
        return data;
    }
    BitmapNode* sprite(ContainerNode* parent, BitmapData* data, float x, float y, float w, float h) {
        auto* node = static_cast<BitmapNode*>(NativeRender::createNode(ScriptTypeBitmap));
        nodes.push_back(node->id);
        node->setTexture(data);
        node->region = TextureRegion{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0};
        node->setWidth(w);
        node->setHeight(h);
        node->setX(x);
        node->setY(y);
        parent->addChildAt(node, 1 << 30);
        return node;
    }
    ContainerNode* container(ContainerNode* parent) {
        auto* node = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeContainer));
        nodes.push_back(node->id);
        parent->addChildAt(node, 1 << 30);
        return node;
    }
    FilterRecord* filter(int32_t type, const char* names, std::vector<double> block, float padding = 0) {
        auto* record = new FilterRecord();
        filters.push_back(record->id);
        record->type = type;
        record->setPadding(padding, padding, padding, padding);
        record->setUniformNames(names);
        record->setUniformValues(block.data(), uint32_t(block.size()));
        return record;
    }

    // Draws the stage, checks the state record against GL and answers the screen.
    Picture frame(DisplayObject* node = nullptr) {
        renderer->beginFrame();
        renderer->clear();
        renderer->render(node ? node : stage, Matrix2D());
        renderer->flush();
        EXPECT_EQ(auditShadow(*shadow()), "");
        return readFramebuffer(0, 0, kWidth, kHeight);
    }
    GLStateShadow* shadow() { return renderer->context()->getGLContext()->getStateShadow(); }

    DisplayListRoot* root = nullptr;
    SolidImages images;
    std::unique_ptr<OpenGLRenderer> renderer;
    ContainerNode* stage = nullptr;
    std::vector<uint32_t> nodes, filters;
    std::vector<CountedRef<BitmapDataRef>> handles;
};

TEST_F(OpenGLRendererTest, TheBuiltInProgramsLinkAndAreValidGlslEs100) {
    ShaderProgramCache& cache = *renderer->programCache();
    for (int32_t number = 0; number < kBuiltInProgramCount; ++number) {
        ShaderProgram* program = cache.getProgram(number);
        EXPECT_TRUE(program->linked) << builtInProgram(number).name;
    }
    // One record a program, no more.
    EXPECT_EQ(cache.size(), 8u);
    if (std::system("command -v glslangValidator > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "glslangValidator is not installed";
    for (int32_t number = 0; number < kBuiltInProgramCount; ++number) {
        const ShaderProgramSource& source = builtInProgram(number);
        for (const char* stage : {"vert", "frag"}) {
            std::string path = ::testing::TempDir() + "dlrender_" + source.name + "." + stage;
            std::ofstream(path) << "#version 100\n"
                                << (stage[0] == 'v' ? source.vertexSource : source.fragmentSource);
            std::string command = "glslangValidator " + path + " > /dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << source.name << " " << stage;
        }
    }
}

TEST_F(OpenGLRendererTest, ProgramsAreSharedBySourceAndFailuresAreLogged) {
    ShaderProgramCache& cache = *renderer->programCache();
    const std::string vertex = builtInProgram(0).vertexSource;
    const std::string fragment = "precision lowp float; void main() { gl_FragColor = vec4(1.0); }\n";
    ShaderProgram* first = cache.createProgram("custom", vertex, fragment);
    EXPECT_EQ(cache.createProgram("other name", vertex, fragment), first);
    EXPECT_NE(cache.createProgram("custom", vertex, fragment + " "), first);
    ShaderProgram* broken = cache.createProgram("custom", vertex, "void main() { nonsense; }");
    EXPECT_FALSE(broken->linked);
    EXPECT_TRUE(logged("ERROR::SHADER::VERTEX::COMPILATION_FAILED: msg: "));
    EXPECT_TRUE(logged("ERROR::SHADER(custom)::PROGRAM::LINKING_FAILED::"));
    EXPECT_EQ(ShaderProgramCache::hashSource("ab"), uint32_t('a') * 131 + uint32_t('b'));
    EXPECT_EQ(ShaderProgramCache::hashSource("\xff"), uint32_t(-1));
}

TEST_F(OpenGLRendererTest, SpritesAlphaAndBlendModes) {
    BitmapData* red = imageData(1, kRed);
    BitmapData* green = imageData(2, kGreen);
    BitmapNode* a = sprite(stage, red, 2, 3, 10, 10);
    Picture picture = frame();
    EXPECT_EQ(picture.at(2, 3), kRed);
    EXPECT_EQ(picture.at(11, 12), kRed);
    EXPECT_EQ(picture.at(12, 12), kClear);
    EXPECT_EQ(picture.at(1, 3), kClear);

    a->setAlpha(0.5f);
    EXPECT_EQ(frame().at(5, 5), 0x80000080u);
    a->setAlpha(1);

    BitmapNode* b = sprite(stage, green, 2, 3, 10, 10);
    struct Case {
        int32_t mode;
        uint32_t expected;
    };
    const Case cases[] = {{0, kGreen}, {1, 0xFFFF00FF}, {2, kClear}, {3, kRed}, {7, kGreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        b->setBlendMode(c.mode);
        EXPECT_EQ(frame().at(5, 5), c.expected);
    }
}

TEST_F(OpenGLRendererTest, PlainAndColouredRangesDrawAlike) {
    // Three ranges in one frame: white sprites only (plain), a faded sprite first and white ones
    // after it (coloured), and a white sprite widened by the faded one after it. Each draws as
    // it would with every vertex coloured.
    BitmapData* red = imageData(1, kRed);
    for (int k = 0; k < 4096; ++k)
        sprite(stage, red, 1, 1, 4, 4);
    sprite(stage, red, 7, 1, 4, 4)->setAlpha(0.5f);
    for (int k = 0; k < 4095; ++k)
        sprite(stage, red, 13, 1, 4, 4);
    sprite(stage, red, 19, 1, 4, 4);
    sprite(stage, red, 25, 1, 4, 4)->setAlpha(0.5f);
    Picture picture = frame();
    const std::pair<int, uint32_t> expected[] = {
        {3, kRed}, {9, 0x80000080u}, {15, kRed}, {21, kRed}, {27, 0x80000080u}, {6, kClear}, {30, kClear}};
    for (const auto& [x, colour] : expected)
        EXPECT_EQ(picture.at(x, 3), colour) << x;
    EXPECT_EQ(renderer->frameVertexBytes(), uint64_t(4096 * 64 + 4096 * 80 + 2 * 80))
        << "the first range in 16-byte vertices, the others in 20";
}

TEST_F(OpenGLRendererTest, ScissorAndRotatedStencilClips) {
    renderer->beginFrame();
    RenderState* target = renderer->newRenderState(100, 100);
    renderer->emitScissor(10, -60, 40, 50);
    renderer->flush();
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{10, 40, 40, 50}));
    EXPECT_EQ(auditShadow(*shadow()), "");
    releaseRenderState(target);
    renderer->beginFrame();
    renderer->flush();

    BitmapData* red = imageData(1, kRed);
    ContainerNode* clip = container(stage);
    clip->setX(16);
    clip->setY(4);
    clip->setRotation(45);
    clip->setMaskRect(Rect{0, 0, 12, 12});
    sprite(clip, red, -20, -20, 60, 60);
    Picture picture = frame();
    // The diamond from (16, 4) down to (16, 21): its centre is drawn, its bounding corners not.
    EXPECT_EQ(picture.at(16, 12), kRed);
    EXPECT_EQ(picture.at(9, 5), kClear);
    EXPECT_EQ(picture.at(23, 5), kClear);
    EXPECT_EQ(picture.at(16, 24), kClear);
}

TEST_F(OpenGLRendererTest, ARenderBufferBitmapIsDrawnUpright) {
    BitmapData* red = imageData(1, kRed);
    BitmapData* green = imageData(2, kGreen);
    auto* buffer = new RenderTarget();
    renderer->activeBuffer(int32_t(buffer->id), 16, 16);
    ContainerNode* scene = container(stage);
    sprite(scene, red, 0, 0, 16, 8);    // top half
    sprite(scene, green, 0, 8, 16, 8);  // bottom half
    scene->setVisible(false);
    frame(scene);
    renderer->activeBuffer(0, 0, 0);

    handles.push_back(BitmapData::create(*root));
    BitmapData* picture = handles.back()->target;
    picture->setSource(BitmapSourceRenderBuffer, int32_t(buffer->id));
    BitmapNode* shown = sprite(stage, picture, 0, 0, 16, 16);
    shown->region = TextureRegion{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, 0};
    Picture screen = frame();
    EXPECT_EQ(screen.at(8, 2), kRed);
    EXPECT_EQ(screen.at(8, 13), kGreen);
    destroyRenderTarget(buffer->id);
}

TEST_F(OpenGLRendererTest, ColourMatrixBlurGlowAndAFadingBlur) {
    BitmapData* red = imageData(1, kRed);
    BitmapNode* node = sprite(stage, red, 8, 8, 16, 16);
    // Grey from the red channel: every output channel takes 0.5 · red (a column per channel).
    std::vector<double> grey{16, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0};
    node->setFilters({filter(FilterColorTransform, "matrix colorAdd ", grey)});
    uint32_t pixel = frame().at(12, 12);
    EXPECT_NEAR(int(pixel >> 24), 128, 1);
    EXPECT_EQ(pixel >> 24, (pixel >> 16) & 0xFF);
    EXPECT_EQ(pixel & 0xFF, 0xFFu);

    node->setFilters({filter(FilterBlur, "blur ", {2, 10, 0}, 4)});
    Picture blurred = frame();
    // Spread sideways only: past the left edge, less than opaque inside, nothing above.
    const uint32_t centre = blurred.at(16, 16) & 0xFF;
    EXPECT_GT(blurred.at(6, 16) & 0xFF, 0u);
    EXPECT_LT(blurred.at(8, 16) & 0xFF, centre);
    EXPECT_EQ(blurred.at(16, 6), kClear);
    EXPECT_EQ(blurred.at(16, 16) >> 24, centre);  // premultiplied red

    // Fading a blurred node fades its picture (it stayed opaque).
    node->setAlpha(0.5f);
    EXPECT_NEAR(int(frame().at(16, 16) & 0xFF), int(centre) / 2, 1);
    node->setAlpha(1);

    // A green outer glow around the red square.
    std::vector<double> glow{1, 0, 1, 0, 4, 0, 1, 0, 1, 1, 1, 1, 4, 1, 4, 1, 2, 1, 0, 1, 1, 1, 0};
    node->setFilters({filter(FilterGlow, "dist angle color alpha blurX blurY strength inner knockout hideObject ",
                             glow, 6)});
    Picture glowing = frame();
    EXPECT_EQ(glowing.at(16, 16), kRed);
    uint32_t halo = glowing.at(6, 16);
    EXPECT_GT((halo >> 16) & 0xFF, 0u);
    EXPECT_EQ(halo >> 24, 0u);
}

TEST_F(OpenGLRendererTest, AnEtc1TextureDrawsThroughItsAlphaMask) {
    // One 4 × 4 ETC1 block of a single grey, and a mask image: left half opaque, right half not.
    const uint8_t block[8] = {0x88, 0x88, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
    struct HalfMask : ImageTextureSource {
        bool uploadImage(WebGLContext& gl, int32_t) override {
            uint8_t pixels[4 * 4 * 4];
            for (int i = 0; i < 16; ++i) {
                uint8_t v = (i % 4) < 2 ? 255 : 0;
                pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = v;
                pixels[4 * i + 3] = 255;
            }
            gl.pixelStorei(kUnpackPremultiplyAlphaWebGL, 0);
            gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels, sizeof pixels);
            return true;
        }
    } mask;
    renderer->setImageSource(&mask);
    handles.push_back(BitmapData::create(*root));
    BitmapData* maskData = handles.back()->target;
    maskData->setSource(BitmapSourceImage, 9);
    handles.push_back(BitmapData::create(*root));
    BitmapData* etc = handles.back()->target;
    etc->setCompressedData(block, sizeof block, 4, 4, 0, GL_ETC1_RGB8_OES);
    etc->setSource(BitmapSourceCompanion, int32_t(maskData->id));
    BitmapNode* node = sprite(stage, etc, 0, 0, 16, 16);
    node->region = TextureRegion{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
    node->smoothing = 0;
    Picture picture = frame();
    EXPECT_EQ(picture.at(3, 8) & 0xFF, 255u);
    EXPECT_NE(picture.at(3, 8) >> 8, 0u);
    EXPECT_EQ(picture.at(12, 8), kClear);
    // Under a colour matrix it takes the matrix program with the same mask.
    std::vector<double> identity{16, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 4, 0, 0, 0, 0};
    node->setFilters({filter(FilterColorTransform, "matrix colorAdd ", identity)});
    Picture filtered = frame();
    EXPECT_EQ(filtered.at(3, 8), picture.at(3, 8));
    EXPECT_EQ(filtered.at(12, 8), kClear);
}

TEST_F(OpenGLRendererTest, SkippedDrawsKeepTheFollowingGeometryAligned) {
    BitmapData* red = imageData(1, kRed);
    BitmapData* waiting = imageData(2, kGreen);
    images.colours.erase(2);  // not decoded yet
    sprite(stage, waiting, 0, 0, 8, 8);
    sprite(stage, red, 16, 16, 8, 8);
    Picture picture = frame();
    EXPECT_EQ(picture.at(2, 2), kClear);
    EXPECT_EQ(picture.at(20, 20), kRed);
    // Nothing was cached for the image that was not ready: it is asked for again and drawn.
    images.colours[2] = kGreen;
    EXPECT_EQ(frame().at(2, 2), kGreen);

    renderer->beginFrame();
    renderer->addQuad(false, 0, 0, 8, 8, 0, 0, 8, 8, 8, 8);
    renderer->emitDraw(-1, 0, 2);
    renderer->currentState->matrix = Matrix2D{1, 0, 0, 1, 16, 0};
    renderer->addQuad(false, 0, 0, 8, 8, 0, 0, 8, 8, 8, 8);
    renderer->emitDraw(int32_t(red->id), 0, 2);
    renderer->currentState->matrix = Matrix2D();
    renderer->clear();
    renderer->flush();
    EXPECT_EQ(readFramebuffer(0, 0, kWidth, kHeight).at(18, 2), kClear);  // cleared after
}

TEST_F(OpenGLRendererTest, StaticIndicesComeBackAfterAMeshFrame) {
    BitmapData* red = imageData(1, kRed);
    auto* mesh = static_cast<MeshNode*>(NativeRender::createNode(ScriptTypeMesh));
    nodes.push_back(mesh->id);
    mesh->setTexture(red);
    mesh->region = TextureRegion{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0};
    const float vertices[] = {0, 0, 8, 0, 8, 8, 0, 8}, uvs[] = {0, 0, 1, 0, 1, 1, 0, 1}, indices[] = {2, 1, 0, 0, 3, 2};
    mesh->setArray(MeshNode::Vertices, vertices, 8);
    mesh->setArray(MeshNode::Uvs, uvs, 8);
    mesh->setArray(MeshNode::Indices, indices, 6);
    stage->addChildAt(mesh, 0);
    sprite(stage, red, 20, 20, 8, 8);
    Picture picture = frame();
    EXPECT_EQ(picture.at(4, 4), kRed);
    EXPECT_EQ(picture.at(24, 24), kRed);
    stage->removeChild(mesh);
    picture = frame();
    EXPECT_EQ(picture.at(4, 4), kClear);
    EXPECT_EQ(picture.at(24, 24), kRed);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(bytes, OpenGLRenderer::kStaticIndexCount * 2);
}

TEST_F(OpenGLRendererTest, TargetsActiveBuffersAndPixelReads) {
    auto* buffer = new RenderTarget();
    const uint32_t id = buffer->id;
    renderer->activeBuffer(int32_t(id), 0, 0);
    EXPECT_EQ(buffer->width, 3u);  // a side of 0 becomes 3
    renderer->activeBuffer(int32_t(id), 20, 10);
    renderer->beginFrame();
    renderer->emitBindTarget(0, 99, 99);
    renderer->flush();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 20);
    EXPECT_EQ(viewport[3], 10);
    EXPECT_EQ(renderer->getBoundTarget(), buffer);

    // A destination shorter than the rectangle is refused, not overrun.
    std::vector<uint8_t> pixels(4 * 4 * 4 + 8, 0xAB);
    renderer->getPixels(0, 0, 4, 4, pixels.data(), 4 * 4 * 4 - 1);
    EXPECT_TRUE(logged("buffer size not big enough"));
    EXPECT_EQ(pixels[0], 0xAB);

    destroyRenderTarget(id);
    EXPECT_EQ(renderer->getActiveTarget(), nullptr);
    EXPECT_EQ(renderer->getBoundTarget(), nullptr);
    BitmapData* red = imageData(1, kRed);
    sprite(stage, red, 0, 0, 8, 8);
    EXPECT_EQ(frame().at(4, 4), kRed);

    OpenGLRenderer unready;
    unready.resize(10, 10);
    unready.getPixels(0, 0, 1, 1, pixels.data(), pixels.size());
    EXPECT_TRUE(logged("OpenGLRenderer::resize: gl context is null"));
    EXPECT_TRUE(logged("OpenGLRenderer::getPixels: gl context is null"));
}

TEST_F(OpenGLRendererTest, AContextSharedWithWebGLDrawsEachPictureExactly) {
    // A WebGL context drawing into the same window GL context, with its own program, buffers,
    // blend state and viewport left behind.
    ObjectRef<HTMLCanvasElement> canvas = makeCanvas(false);
    ObjectRef<WebGLContext> webgl = ObjectRef<WebGLContext>::adopt(new WebGLContext(canvas.get(), 15));
    webgl->createGLContext(renderer->context()->getGLContext());
    auto webglFrame = [&] {
        ObjectRef<WebGLShader> vs = webgl->createShader(GL_VERTEX_SHADER);
        webgl->shaderSource(vs.get(), "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }");
        webgl->compileShader(vs.get());
        ObjectRef<WebGLShader> fs = webgl->createShader(GL_FRAGMENT_SHADER);
        webgl->shaderSource(fs.get(), "precision mediump float; void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }");
        webgl->compileShader(fs.get());
        ObjectRef<WebGLProgram> program = webgl->createProgram();
        webgl->attachShader(program.get(), vs.get());
        webgl->attachShader(program.get(), fs.get());
        webgl->linkProgram(program.get());
        webgl->useProgram(program.get());
        const float quad[] = {-1, -1, 0, -1, -1, 0, 0, 0};
        ObjectRef<WebGLBuffer> buffer = webgl->createBuffer();
        webgl->bindBuffer(GL_ARRAY_BUFFER, buffer.get());
        webgl->bufferDataRaw(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        webgl->enableVertexAttribArray(0);
        webgl->vertexAttribPointer(0, 2, GL_FLOAT, false, 8, 0);
        webgl->viewport(0, 0, 16, 16);
        webgl->disable(GL_BLEND);
        webgl->blendFunc(GL_ZERO, GL_ZERO);
        webgl->clearColor(0, 0, 0, 0);
        webgl->clear(GL_COLOR_BUFFER_BIT);
        webgl->drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        webgl->deleteBuffer(buffer.get());
        webgl->deleteProgram(program.get());
        return readFramebuffer(0, 0, kWidth, kHeight);
    };
    BitmapData* red = imageData(1, kRed);
    sprite(stage, red, 16, 16, 8, 8);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Picture fromWebGL = webglFrame();
        EXPECT_EQ(fromWebGL.at(2, 29), 0x0000FFFFu);  // bottom-left quarter of the 16 × 16 viewport
        Picture fromList = frame();
        EXPECT_EQ(fromList.at(20, 20), kRed);
        EXPECT_EQ(fromList.at(2, 29), kClear);
        EXPECT_EQ(fromList.at(28, 28), kClear);
    }
}

// The scenes of the reference pictures (tests/tools/displayListScenes.html): bitmaps of regions
// of its atlas, each sampling its nearest texel as the page does, drawn into an active buffer of
// the picture's size.
class ReferenceSceneTest : public OpenGLRendererTest {
protected:
    struct Region {
        float x, y, w, h;
    };
    static constexpr Region nine{0, 0, 12, 12}, checker{16, 0, 8, 8}, yellow{24, 0, 8, 8}, cyan{0, 16, 8, 8},
        grey{8, 16, 8, 8}, gradient{16, 16, 8, 8}, magenta{24, 16, 8, 8};

    void SetUp() override {
        OpenGLRendererTest::SetUp();
        const char* source = getenv("VELMO_SOURCE_DIR");
        ASSERT_TRUE(loadPNG(std::string(source ? source : ".") + "/tests/golden/dlrender_atlas.png", atlas.picture));
        renderer->setImageSource(&atlas);
        handles.push_back(BitmapData::create(*root));
        data = handles.back()->target;
        data->setSource(BitmapSourceImage, 1);
    }
    BitmapNode* add(ContainerNode* parent, Region r, float x, float y, float w, float h) {
        BitmapNode* node = sprite(parent, data, x, y, w, h);
        node->region = TextureRegion{r.x, r.y, r.w, r.h, 0, 0, r.w, r.h, 32, 32, 0};
        node->smoothing = 0;
        return node;
    }
    void repeat(ContainerNode* parent, Region r, float x, float y, float w, float h) {
        add(parent, r, x, y, w, h)->fillMode = FillRepeat;
    }
    ContainerNode* group(float x, float y) {
        ContainerNode* node = container(stage);
        node->setX(x);
        node->setY(y);
        return node;
    }
    Picture scene(int width, int height) {
        auto* buffer = new RenderTarget();
        renderer->activeBuffer(int32_t(buffer->id), width, height);
        renderer->beginFrame();
        renderer->clear();
        renderer->render(stage, Matrix2D());
        renderer->flush();
        EXPECT_EQ(auditShadow(*shadow()), "");
        Picture picture = readFramebuffer(0, 0, width, height);
        renderer->activeBuffer(0, 0, 0);
        destroyRenderTarget(buffer->id);
        return picture;
    }

    AtlasImage atlas;
    BitmapData* data = nullptr;
};

// The composite scene, drawn by headless Chromium's 2D canvas: transforms, alpha, a nine-slice, a
// repeat fill, a scissor and a stencil clip, add on a leaf and on a container, erase and a mask.
// Channels within 2; at most 0.5 % of the pixels differ more, each on an edge (the canvas smooths
// the edges of the turned square, GL does not).
TEST_F(ReferenceSceneTest, ACompositeSceneMatchesTheBrowsersCanvas) {
    add(stage, grey, 0, 0, 256, 192);
    add(stage, gradient, 16, 16, 32, 32);
    BitmapNode* turned = add(stage, gradient, 88, 16, 8, 8);
    turned->setRotation(90);
    turned->setScaleX(3);
    turned->setScaleY(3);
    add(stage, cyan, 120, 20, 16, 16)->setRotation(30);

    add(stage, yellow, 160, 16, 40, 24)->setAlpha(0.5f);
    ContainerNode* faded = group(0, 0);
    faded->setAlpha(0.5f);
    add(faded, yellow, 208, 16, 32, 24)->setAlpha(0.5f);

    add(stage, nine, 16, 64, 64, 40)->setScale9Grid(Rect{4, 4, 4, 4});
    repeat(stage, checker, 88, 64, 60, 28);

    ContainerNode* scrolled = group(160, 64);
    scrolled->setScrollRect(Rect{10, 20, 60, 40});
    add(scrolled, gradient, 0, 0, 64, 64);
    repeat(scrolled, checker, 40, 40, 40, 30);

    ContainerNode* clipped = group(56, 112);
    clipped->setRotation(90);
    clipped->setMaskRect(Rect{0, 0, 30, 50});
    repeat(clipped, checker, -5, -5, 60, 60);

    add(stage, cyan, 72, 128, 32, 32);
    add(stage, magenta, 88, 120, 32, 32)->setBlendMode(1);
    ContainerNode* added = group(0, 0);
    added->setBlendMode(1);
    add(added, yellow, 128, 120, 24, 24);
    add(added, cyan, 140, 132, 24, 24);

    add(stage, yellow, 176, 120, 16, 16)->setBlendMode(2);

    ContainerNode* masked = group(0, 0);
    add(masked, gradient, 200, 120, 32, 32);
    add(masked, cyan, 224, 136, 24, 24);
    masked->setMask(add(stage, magenta, 210, 130, 20, 20));

    EXPECT_TRUE(matchesReference(scene(256, 192), "dlrender_composite.png", 2, 0.005));
}

// The filter scenes, drawn by Chromium's WebGL with the filters' formulas: a colour matrix drawn
// directly, a blur through one target, two blurs through two, a blur at alpha 0.5; and apart, a
// green outer glow. The glow's samples turn by a pseudo-random angle per pixel, a sine of a large
// argument that each GPU rounds its own way, so its halo is held within 24 instead of 2.
TEST_F(ReferenceSceneTest, FiltersMatchTheBrowsersWebGL) {
    add(stage, grey, 0, 0, 128, 40);
    add(stage, gradient, 8, 12, 16, 16)->setFilters({filter(FilterColorTransform, "matrix colorAdd ",
        {16, 0.5, 0.3, 0.1, 0, 0.2, 0.6, 0.1, 0, 0.1, 0.2, 0.7, 0, 0, 0, 0, 1, 4, 0.05, 0, 0.1, 0})});
    add(stage, gradient, 40, 12, 16, 16)->setFilters({filter(FilterBlur, "blur ", {2, 10, 0}, 4)});
    add(stage, gradient, 72, 12, 16, 16)->setFilters(
        {filter(FilterBlur, "blur ", {2, 0, 5}, 4), filter(FilterBlur, "blur ", {2, 5, 0})});
    BitmapNode* faded = add(stage, gradient, 104, 12, 16, 16);
    faded->setFilters({filter(FilterBlur, "blur ", {2, 10, 0}, 4)});
    faded->setAlpha(0.5f);
    EXPECT_TRUE(matchesReference(scene(128, 40), "dlrender_filters.png", 2, 0.005));
}

TEST_F(ReferenceSceneTest, AGlowMatchesTheBrowsersWebGL) {
    add(stage, grey, 0, 0, 32, 40);
    add(stage, gradient, 8, 12, 16, 16)->setFilters(
        {filter(FilterGlow, "dist angle color alpha blurX blurY strength inner knockout hideObject ",
                {1, 0, 1, 0, 4, 0, 1, 0, 1, 1, 1, 1, 4, 1, 4, 1, 2, 1, 0, 1, 1, 1, 0}, 6)});
    EXPECT_TRUE(matchesReference(scene(32, 40), "dlrender_glow.png", 24, 0));
}

}  // namespace
}  // namespace velmo::test
