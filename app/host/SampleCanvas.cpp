/*
 * Parses the sample's clear colour, then clears the window's framebuffer to it each frame.
 */
#include "app/host/SampleCanvas.h"

#include <cstdio>

#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"

namespace velmo::host {

bool SampleCanvas::setColor(const std::string& rgba) {
    float c[4];
    char tail = 0;
    // The trailing %c makes text after the fourth number raise the count to 5, so "0,0,0,1x" is
    // refused, like fewer than four numbers.
    if (sscanf(rgba.c_str(), "%f,%f,%f,%f%c", &c[0], &c[1], &c[2], &c[3], &tail) != 4)
        return false;
    for (float v : c) {
        // Negated so that a NaN, which fails both comparisons, is refused too.
        if (!(v >= 0 && v <= 1))
            return false;
    }
    // Copied only once all four pass, so a refused colour keeps the previous one.
    for (int i = 0; i < 4; ++i)
        color[i] = c[i];
    return true;
}

bool SampleCanvas::prepareFrame(GLContext* window) {
    window->makeCurrent();
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, window->getFramebuffer());
    GLStateShadow::viewport(0, 0, ScreenMetrics::getSurfaceWidth(), ScreenMetrics::getSurfaceHeight());
    GLStateShadow::clearColor(color[0], color[1], color[2], color[3]);
    GLStateShadow::clear(GL_COLOR_BUFFER_BIT);
    window->setHasContent(true);
    // Nothing is attached to the window: there is no drawing buffer to present through.
    return false;
}

}  // namespace velmo::host
