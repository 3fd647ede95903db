#pragma once
// A graphics host for the WebGL tests: a window GL context on a W × H layer (content scale 1)
// with the main canvas filling it (screen scale 1, no offset), the runtime mode, the main-canvas
// adoption, and the log lines of the test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HeadlessGL.h"
#include "LogCapture.h"
#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/dom/CanvasHost.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/webgl/WebGLBindings.h"
#include "runtime/graphics/webgl/WebGLContext.h"
#include "runtime/ios/IOSWindowGLContext.h"

namespace velmo::test {

class WebGLTestHost : public GraphicsHost, public CanvasHost {
public:
    GLContext* windowGLContext() override { return window.get(); }
    RuntimeMode runtimeMode() const override { return mode; }
    bool adoptMainCanvas(HTMLCanvasElement* canvas) override {
        if (mainCanvas)
            return false;
        canvas->isMain = true;
        mainCanvas = canvas;
        return true;
    }

    // Files under `tempDir` named "tmp<n><extension>", seen by scripts as "velmo://tmp<n>...";
    // none while it is empty.
    bool makeTempFilePath(const std::string& extension, std::string& filePath,
                          std::string& scriptPath) override {
        if (tempDir.empty())
            return false;
        std::string name = "tmp" + std::to_string(++tempFiles) + extension;
        filePath = tempDir + "/" + name;
        scriptPath = "velmo://" + name;
        return true;
    }

    std::unique_ptr<IOSWindowGLContext> window;
    ObjectRef<HTMLCanvasElement> mainCanvas;
    std::string tempDir;
    int tempFiles = 0;
    RuntimeMode mode = RuntimeMode::Page;
};

// The pixel at (x, y) of a texture as 0xRRGGBBAA, through a framebuffer of GL alone (the
// record's binding is put back; WebGL's framebufferTexture2D would count as drawing into the
// texture).
inline uint32_t texel(const WebGLTexture* texture, int x, int y) {
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name(),
                           0);
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_FRAMEBUFFER, GLStateShadow::current()->framebuffer);
    glDeleteFramebuffers(1, &fb);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

class WebGLTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 32;

    void SetUp() override {
        keepMesaDriverLoaded();
        log = std::make_unique<LogCapture>();
        layer.setBounds(kWidth, kHeight);
        layer.setContentsScale(1);
        layer.setPresentTarget(&screen);
        ScreenMetrics::reset(nullptr);
        ScreenMetrics::setViewSize(1, kWidth, kHeight);
        setCanvasBox(kWidth, kHeight, kWidth, kHeight, 0, 0);
        BindingGroupTable groups;
        useWebGL(groups);
        host = std::make_unique<WebGLTestHost>();
        host->window = std::make_unique<IOSWindowGLContext>();
        host->window->makeCurrent();
        host->window->attachLayerSurface(&layer);
    }
    void TearDown() override {
        host->mainCanvas = nullptr;
        host->window.reset();
        host.reset();
        log.reset();
        ScreenMetrics::reset(nullptr);
    }

    // The main canvas's size and its style box in points.
    static void setCanvasBox(int width, int height, int styleWidth, int styleHeight, int left,
                             int top) {
        ScreenMetrics::setCanvasWidth(width);
        ScreenMetrics::setCanvasHeight(height);
        ScreenMetrics::setCanvasStyleWidth(styleWidth);
        ScreenMetrics::setCanvasStyleHeight(styleHeight);
        ScreenMetrics::setCanvasStyleLeft(left);
        ScreenMetrics::setCanvasStyleTop(top);
    }

    // A detached canvas of the size; `main` makes it the host's main canvas.
    ObjectRef<HTMLCanvasElement> makeCanvas(bool main, int width = kWidth, int height = kHeight) {
        ObjectRef<HTMLCanvasElement> canvas =
            ObjectRef<HTMLCanvasElement>::adopt(new HTMLCanvasElement());
        canvas->width = width;
        canvas->height = height;
        if (main)
            host->adoptMainCanvas(canvas.get());
        return canvas;
    }
    // A WebGL context for the canvas, as getContext makes it.
    ObjectRef<WebGLContext> makeContext(HTMLCanvasElement* canvas, uint32_t attributes = 15) {
        ObjectRef<CanvasRenderingContext> context =
            HTMLCanvasElement::getContext(canvas, CanvasRenderingContext::kTypeWebGL, attributes);
        return ObjectRef<WebGLContext>(nativeCast<WebGLContext>(context.get()));
    }

    bool logged(const std::string& text) { return log->contains(text); }
    size_t loggedCount(const std::string& text) { return log->count(text); }
    void clearLog() { log->clear(); }

    std::unique_ptr<LogCapture> log;
    platform::CAEAGLLayer layer;
    platform::EAGLCaptureBuffer screen;
    std::unique_ptr<WebGLTestHost> host;
};

}  // namespace velmo::test
