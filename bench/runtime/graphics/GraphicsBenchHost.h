#pragma once
// The graphics host of the benchmark programs that draw offscreen: a page's host around a window
// GL context the program makes (no layer, no screen), as the runtime's contexts ask for it.

#include <memory>

#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GraphicsHost.h"

namespace velmo::bench {

class GraphicsBenchHost final : public GraphicsHost {
public:
    GLContext* windowGLContext() override { return window.get(); }
    RuntimeMode runtimeMode() const override { return RuntimeMode::Page; }
    std::unique_ptr<GLContext> window;
};

}  // namespace velmo::bench
