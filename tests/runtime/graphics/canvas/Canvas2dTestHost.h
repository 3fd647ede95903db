#pragma once
// The fixture of the 2D canvas tests: the WebGL tests' window (32 × 32) and host, with the 2D
// context's factory installed, 2D contexts made as getContext makes them, and pixel reads in
// canvas orientation. The shared 2D GL context goes before the window does.

#include <gtest/gtest.h>

#include <vector>

#include "runtime/graphics/webgl/WebGLTestHost.h"
#include "runtime/graphics/canvas/Canvas2dBindings.h"
#include "runtime/graphics/canvas/Canvas2dContext.h"

namespace velmo::test {

class Canvas2dTest : public WebGLTest {
protected:
    void SetUp() override {
        WebGLTest::SetUp();
        BindingGroupTable groups;
        useCanvas2d(groups);
    }
    void TearDown() override {
        host->mainCanvas = nullptr;
        host->releaseOffscreenTarget();
        WebGLTest::TearDown();
    }

    ObjectRef<Canvas2dContext> make2d(HTMLCanvasElement* canvas) {
        ObjectRef<CanvasRenderingContext> context =
            HTMLCanvasElement::getContext(canvas, CanvasRenderingContext::kType2d, 0);
        return ObjectRef<Canvas2dContext>(nativeCast<Canvas2dContext>(context.get()));
    }
    // A detached canvas of the size with its 2D context.
    ObjectRef<Canvas2dContext> make2d(int width, int height) {
        canvases.push_back(makeCanvas(false, width, height));
        return make2d(canvases.back().get());
    }
    // 0xRRGGBBAA at canvas (x, y), straight alpha, read through getImageData.
    static uint32_t pixel(Canvas2dContext& ctx, int x, int y) {
        uint8_t p[4];
        ctx.getImageData(x, y, 1, 1, p);
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }

    std::vector<ObjectRef<HTMLCanvasElement>> canvases;
};

}  // namespace velmo::test
