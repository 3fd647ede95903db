/*
 * Connects the script-facing nr calls to the display list and to the OpenGL renderer that
 * DisplayListSystem owns. nrInit creates the root and the renderer once; most calls that draw or
 * read pixels return early without a renderer. Node queries go through findDisplayObject by id and
 * answer fixed fallbacks, "0,0" or -1, when nothing is found. Each frame, nrRender begins, clears,
 * draws the stage scaled by the canvas scale and flushes.
 */
#include "runtime/displaylist/system/DisplayListSystem.h"

#include <time.h>

#include <cstdio>

#include "runtime/context/NativeContext.h"
#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/displaylist/system/DisplayListHandles.h"
#include "runtime/graphics/image/ImageRegistry.h"
#include "runtime/graphics/image/NativeTexture.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/FrameCallbacks.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/TextNode.h"

namespace velmo {

namespace {

// Formats with %f, so (1.5, -2) becomes "1.500000,-2.000000".
std::string printPoint(float x, float y) {
    char text[96];
    std::snprintf(text, sizeof text, "%f,%f", double(x), double(y));
    return text;
}

// The text node with this id, or null; -1 is the answer for anything else.
TextNode* textNodeOf(int32_t id, const char* call, bool& noDisplayList) {
    // noDisplayList tells the caller whether a null answer came from a missing root; a missing
    // node, or a node of another kind, also answers null.
    noDisplayList = !NativeRender::displayList();
    if (noDisplayList) {
        VELMO_LOGW("%s no displaylist!", call);
        return nullptr;
    }
    DisplayObject* node = findDisplayObject(id);
    return node && node->kind == NodeKindText ? static_cast<TextNode*>(node) : nullptr;
}

}  // namespace

// Returns false without uploading for a missing registry, an id of 0 or less, an image that is not
// loaded or has no pixel source, or an internal format of GL_INVALID_VALUE. Otherwise it uploads
// level 0 of the bound 2D texture.
bool RegisteredImageSource::uploadImage(WebGLContext& gl, int32_t imageId) {
    ImageRegistry* registry = ImageRegistry::current();
    NativeTexture* image = registry && imageId > 0 ? registry->find(uint32_t(imageId)) : nullptr;
    if (!image || !image->isLoaded() || !image->hasPixelSource())
        return false;
    const GLenum internalFormat = image->getInternalFormat();
    if (internalFormat == GL_INVALID_VALUE)
        return false;
    gl.texImage2DFromImage(GL_TEXTURE_2D, 0, internalFormat, image->getFormat(), image->getType(), image);
    return true;
}

DisplayListSystem::DisplayListSystem(NativeContext* owner) : context(owner) {}

DisplayListSystem::~DisplayListSystem() { destroy(); }

void DisplayListSystem::destroy() {
    // The display list is destroyed before the renderer is released; the destructor runs the same
    // steps.
    NativeRender::destroyDisplayList();
    glRenderer.reset();
}

void DisplayListSystem::nrInit() {
    if (NativeRender::displayList() || glRenderer) {
        // A second root would orphan the first one's handles and pending releases.
        VELMO_LOGW("nrInit: the display list is running already; the call is ignored");
        return;
    }
    if (context) {
        if (ContextFpsBoard* board = context->getFpsBoard())
            board->onNativeRenderInitialized();
    }
    NativeRender::createDisplayList();
    glRenderer = std::make_unique<OpenGLRenderer>();
    // The image source is set before initGL, and the started flag is raised only after both the
    // root and the renderer exist.
    glRenderer->setImageSource(&images);
    glRenderer->initGL();
    if (context)
        context->setNativeRenderStarted(true);
}

void DisplayListSystem::nrResize(float width, float height) {
    // Script sizes are scaled to canvas pixels: width 360 at scale 2 gives 720. The canvas keeps
    // the truncated int, and the renderer gets the float.
    const float w = ScreenMetrics::getCanvasScaleX() * width;
    const float h = ScreenMetrics::getCanvasScaleY() * height;
    ScreenMetrics::setCanvasWidth(int(w));
    ScreenMetrics::setCanvasHeight(int(h));
    if (!glRenderer) {
        VELMO_LOGW("nrResize: no renderer before nrInit; only the canvas size is kept");
        return;
    }
    glRenderer->requestResize(w, h);
}

void DisplayListSystem::nrUpdate(const void* words, size_t byteLength) { NativeRender::update(words, byteLength); }

void DisplayListSystem::nrUpdateCallbackList(float elapsed) { FrameCallbacks::run(elapsed); }

namespace {

// Measures thread CPU time, not wall time: tv_sec 2 and tv_nsec 500000000 give 2500 ms.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

void DisplayListSystem::nrRender() {
    if (!glRenderer)
        return;
    const double start = threadCpuMs();
    glRenderer->beginFrame();
    glRenderer->clear();
    DisplayListRoot* root = NativeRender::displayList();
    // A missing root or stage is logged, but the cleared frame is still flushed.
    if (!root || !root->stage) {
        VELMO_LOGE("%s render root is nullptr", "customRender");
    } else {
        Matrix2D matrix{ScreenMetrics::getCanvasScaleX(), 0, 0, ScreenMetrics::getCanvasScaleY(), 0, 0};
        glRenderer->render(root->stage, matrix);
    }
    // lastBuildCpuMs covers beginFrame, clear and render, and excludes flush.
    glRenderer->lastBuildCpuMs = threadCpuMs() - start;
    glRenderer->flush();
}

void DisplayListSystem::renderNode(int32_t id, const Matrix2D& matrix) {
    DisplayObject* node = findDisplayObject(id);
    // With no node or no renderer, no frame is begun or flushed.
    if (!node || !glRenderer)
        return;
    glRenderer->beginFrame();
    glRenderer->clear();
    glRenderer->render(node, matrix);
    glRenderer->flush();
}

void DisplayListSystem::nrRenderDisplayObject(int32_t id, float scale, bool useOffset, float offsetX,
                                              float offsetY, float, float) {
    DisplayObject* node = findDisplayObject(id);
    if (!node)
        return;
    float ox = 0, oy = 0;
    // Without useOffset, the translation is zero. With it, the offset is negated and scaled: scale
    // 2 and offset (10, 5) give tx -20 and ty -10. The last two arguments are not read.
    if (!useOffset) {
        node->getBounds(false);
    } else {
        ox = -offsetX;
        oy = -offsetY;
    }
    renderNode(id, Matrix2D{scale, 0, 0, scale, ox * scale, oy * scale});
}

void DisplayListSystem::nrRenderDisplayObject2(int32_t id, float x, float y, bool) {
    // Applies a translation only, at scale 1; the flag is not read.
    renderNode(id, Matrix2D{1, 0, 0, 1, x, y});
}

void DisplayListSystem::nrSendTextFieldData(int32_t, const std::string&) {
    VELMO_LOGE("%s DEPRECATE TEXTFIELD INTERFACE !! ", "sendTextFieldData");
}

std::string DisplayListSystem::nrLocalToGlobal(int32_t id, float x, float y) {
    DisplayObject* node = findDisplayObject(id);
    if (!node)
        return "0,0";
    const Matrix2D& m = node->getConcatenatedMatrix();
    // Computes x' = tx + a x + c y and y' = ty + b x + d y. Under a pure translation (5, 7), the
    // point (1, 1) gives "6.000000,8.000000".
    return printPoint(m.tx + m.a * x + m.c * y, m.ty + m.b * x + m.d * y);
}

std::string DisplayListSystem::nrGlobalToLocal(int32_t id, float x, float y) {
    DisplayObject* node = findDisplayObject(id);
    if (!node)
        return "0,0";
    Point2D p = node->globalToLocal(x, y);
    return printPoint(p.x, p.y);
}

void DisplayListSystem::nrGetPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* target,
                                    size_t byteLength, uint32_t elementSize) {
    if (!glRenderer)
        return;
    // Without a context, the read is logged and skipped. Otherwise pixels are read as RGBA bytes
    // into target, with elementSize and byteLength passed along.
    if (!glRenderer->context()) {
        VELMO_LOGE("OpenGLRenderer::getPixels: gl context is null");
        return;
    }
    glRenderer->context()->readPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, target, elementSize,
                                      byteLength);
}

void DisplayListSystem::nrActiveBuffer(int32_t id, int32_t width, int32_t height) {
    if (glRenderer)
        glRenderer->activeBuffer(id, width, height);
}

void DisplayListSystem::nrSetCustomFont(const std::string& name, const std::string& path) {
    NativeRender::setCustomFont(name, path);
}

// Answers -1 when there is no display list, no node with this id, or the node is not text; the
// other text queries follow the same rule.
float DisplayListSystem::nrGetTextFieldWidth(int32_t id) {
    bool none;
    TextNode* node = textNodeOf(id, "getTextFieldWidth", none);
    return node ? node->getWidth() : -1;
}

float DisplayListSystem::nrGetTextFieldHeight(int32_t id) {
    bool none;
    TextNode* node = textNodeOf(id, "getTextFieldHeight", none);
    return node ? node->getHeight() : -1;
}

float DisplayListSystem::nrGetTextWidth(int32_t id) {
    bool none;
    TextNode* node = textNodeOf(id, "getTextWidth", none);
    if (!node)
        return -1;
    // textWidth is a field, and it is read only after getLinesArr has run on the node.
    node->getLinesArr();
    return node->textWidth;
}

float DisplayListSystem::nrGetTextHeight(int32_t id) {
    bool none;
    TextNode* node = textNodeOf(id, "getTextHeight", none);
    return node ? node->getTextHeight() : -1;
}

void useDisplayList(NativeContextFactories& factories) {
    // Every context built from these factories gets its own DisplayListSystem pointing back at it.
    factories.displayList = [](NativeContext& context) -> std::unique_ptr<ContextDisplayList> {
        return std::make_unique<DisplayListSystem>(&context);
    };
    factories.bindingGroups.set(BindingGroup::NativeRender, &registerNativeRenderBindings);
}

}  // namespace velmo
