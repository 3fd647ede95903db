#pragma once
// A GL test with the system's fonts installed, an empty display list and a renderer with its
// text canvas made: where the text painting and text picture tests start. A test destroys its
// nodes before this TearDown runs.

#include <gtest/gtest.h>

#include <memory>

#include "SystemFonts.h"
#include "platform/text/TextServices.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/webgl/WebGLTestHost.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo::test {

class TextRendererTest : public WebGLTest {
protected:
    void SetUp() override {
        WebGLTest::SetUp();
        auto source = makeSystemFontSource();
        ASSERT_TRUE(source);
        platform::TextServices::install(std::move(source));
        ASSERT_TRUE(resetDisplayListTables());
        root = NativeRender::createDisplayList();
        renderer = std::make_unique<OpenGLRenderer>();
        renderer->initGL();
    }
    void TearDown() override {
        renderer->context()->makeCurrent();
        FontCache::shared().clear();
        renderer.reset();
        NativeRender::destroyDisplayList();
        platform::TextServices::reset();
        WebGLTest::TearDown();
    }

    DisplayListRoot* root = nullptr;
    std::unique_ptr<OpenGLRenderer> renderer;
};

}  // namespace velmo::test
