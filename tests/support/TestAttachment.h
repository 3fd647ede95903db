#pragma once
// A render context as a GLContext sees it: fixed viewport and scissor boxes in canvas pixels.

#include "runtime/graphics/GLContext.h"

namespace velmo::test {

struct TestAttachment : GLContextAttachment {
    GLBox viewport;
    GLBox scissor;
    GLBox viewportBox() const override { return viewport; }
    GLBox scissorBox() const override { return scissor; }
};

}  // namespace velmo::test
