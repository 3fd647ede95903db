/*
 * Works out the layer's drawable size in whole pixels from its point size and scale, accepts only
 * the one drawable format it supports, and on destruction removes any renderbuffer record still
 * naming the layer.
 */
#include "platform/eagl/CAEAGLLayer.h"

#include <cmath>
#include <cstring>

#include "platform/eagl/EAGLContext.h"

namespace velmo::platform {

struct EAGLShareState;

CAEAGLLayer::~CAEAGLLayer() {
    EAGLContext::forgetLayer(this);
}

namespace {

int drawableSide(float points, float scale) {
    float pixels = points * scale;
    // Also refuses NaN and sizes no renderbuffer can have.
    if (!(pixels >= 1.0f) || pixels > 1.0e6f)
        return 0;
    // Truncates toward zero: 100.7 points at scale 2 is 201.4, so the drawable side is 201 pixels.
    return int(pixels);
}

}  // namespace

int CAEAGLLayer::drawableWidth() const {
    return drawableSide(boundsWidth, contentsScale);
}

int CAEAGLLayer::drawableHeight() const {
    return drawableSide(boundsHeight, contentsScale);
}

bool CAEAGLLayer::setDrawableProperties(bool retainedBacking, const char* colorFormat) {
    return !retainedBacking && colorFormat && strcmp(colorFormat, kEAGLColorFormatRGBA8) == 0;
}

}  // namespace velmo::platform
