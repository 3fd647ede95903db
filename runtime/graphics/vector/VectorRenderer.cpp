#include "runtime/graphics/vector/VectorRenderer.h"

#include "runtime/graphics/vector/VectorContext.h"
#include "runtime/graphics/vector/VectorRenderBackend.h"

namespace velmo {

VectorRenderer::VectorRenderer(int yDown, GLuint framebuffer, GLuint stencilRenderbuffer)
    : context(VectorRenderBackend::createContext(kCanvasFlags, yDown, framebuffer,
                                                 stencilRenderbuffer)) {}

VectorRenderer::~VectorRenderer() = default;

void VectorRenderer::beginFrame(float width, float height) {
    if (context)
        context->beginFrame(width, height, 1.0f);
}

void VectorRenderer::endFrame(bool flipY) {
    if (context)
        context->endFrame(flipY ? 1 : 0);
}

float VectorRenderer::getLineWidth() const {
    return context ? context->getLineWidth() : 0.0f;
}

void VectorRenderer::drawText(std::unique_ptr<TextDrawCommand> command) {
    if (context)
        context->drawText(std::move(command));
}

void VectorRenderer::drawImage(std::unique_ptr<ImageDrawCommand> command) {
    if (context)
        context->drawImage(std::move(command));
}

void VectorRenderer::save() {
    if (context)
        context->save();
}

void VectorRenderer::restore() {
    if (context)
        context->restore();
}

void VectorRenderer::setTransform(float a, float b, float c, float d, float e, float f) {
    if (context)
        context->setTransform(a, b, c, d, e, f);
}

void VectorRenderer::transform(float a, float b, float c, float d, float e, float f) {
    if (context)
        context->transform(a, b, c, d, e, f);
}

void VectorRenderer::translate(float x, float y) {
    if (context)
        context->translate(x, y);
}

void VectorRenderer::rotate(float angle) {
    if (context)
        context->rotate(angle);
}

void VectorRenderer::scale(float x, float y) {
    if (context)
        context->scale(x, y);
}

void VectorRenderer::setGlobalAlpha(float alpha) {
    if (context)
        context->setGlobalAlpha(alpha);
}

void VectorRenderer::setCompositeOperation(int code) {
    if (context)
        context->setCompositeOperation(code);
}

void VectorRenderer::setFillColor(uint32_t rgba) {
    if (context)
        context->setFillColor(rgba);
}

void VectorRenderer::setStrokeColor(uint32_t rgba) {
    if (context)
        context->setStrokeColor(rgba);
}

void VectorRenderer::setFillGradient(int kind, const void* data, size_t byteLength) {
    if (context)
        context->setFillGradient(kind, data, byteLength);
}

void VectorRenderer::setStrokeGradient(int kind, const void* data, size_t byteLength) {
    if (context)
        context->setStrokeGradient(kind, data, byteLength);
}

void VectorRenderer::setLineWidth(float width) {
    if (context)
        context->setLineWidth(width);
}

void VectorRenderer::setLineCap(int cap) {
    if (context)
        context->setLineCap(cap);
}

void VectorRenderer::beginPath() {
    if (context)
        context->beginPath();
}

void VectorRenderer::closePath() {
    if (context)
        context->closePath();
}

void VectorRenderer::moveTo(float x, float y) {
    if (context)
        context->moveTo(x, y);
}

void VectorRenderer::lineTo(float x, float y) {
    if (context)
        context->lineTo(x, y);
}

void VectorRenderer::quadraticCurveTo(float cx, float cy, float x, float y) {
    if (context)
        context->quadraticCurveTo(cx, cy, x, y);
}

void VectorRenderer::bezierCurveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    if (context)
        context->bezierCurveTo(c1x, c1y, c2x, c2y, x, y);
}

void VectorRenderer::arc(float x, float y, float radius, float startAngle, float endAngle, bool anticlockwise) {
    if (context)
        context->arc(x, y, radius, startAngle, endAngle, anticlockwise);
}

void VectorRenderer::rect(float x, float y, float w, float h) {
    if (context)
        context->rect(x, y, w, h);
}

void VectorRenderer::fill() {
    if (context)
        context->fill();
}

void VectorRenderer::stroke() {
    if (context)
        context->stroke();
}

void VectorRenderer::clip() {
    if (context)
        context->clip();
}

void VectorRenderer::fillRect(float x, float y, float w, float h) {
    if (context)
        context->fillRect(x, y, w, h);
}

void VectorRenderer::clearRect(float x, float y, float w, float h) {
    if (context)
        context->clearRect(x, y, w, h);
}

}  // namespace velmo
