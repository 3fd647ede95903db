/*
 * Each drawing override runs the FakeTextCanvas base method first and then hands the same
 * arguments to the wrapped canvas. The font, alignment, baseline and text calls skip the base
 * method; they build their own record line with record() and then forward. Measuring and
 * texture-size queries are forwarded only and leave no line, so layout sees real answers while the
 * log holds only what was painted. The wrapped canvas is held by reference and must outlive this
 * object.
 */
#pragma once
// A text canvas that records every call (as FakeTextCanvas writes them) and passes it on to a
// real one, which measures and paints: the calls a painting made, beside the picture it made.
// Text calls carry what a browser's canvas needs to draw them the same way, the text last:
// "setFontPath Arial", "setFontInfo 20 1 0", "fillText 2 10 Hello, world".

#include "../FakeTextCanvas.h"

namespace velmo::test {

class RecordingTextCanvas final : public FakeTextCanvas {
public:
    // Only a reference is kept: this canvas owns nothing of the real one.
    explicit RecordingTextCanvas(TextCanvas& real) : real(real) {}

    // The base writes its record line before the real canvas acts, so the log order follows the
    // call order.
    void resize(int32_t w, int32_t h) override { FakeTextCanvas::resize(w, h); real.resize(w, h); }
    void setTransform(float a, float b, float c, float d, float e, float f) override {
        FakeTextCanvas::setTransform(a, b, c, d, e, f); real.setTransform(a, b, c, d, e, f);
    }
    void translate(float x, float y) override { FakeTextCanvas::translate(x, y); real.translate(x, y); }
    void transform(float a, float b, float c, float d, float e, float f) override {
        FakeTextCanvas::transform(a, b, c, d, e, f); real.transform(a, b, c, d, e, f);
    }
    void save() override { FakeTextCanvas::save(); real.save(); }
    void restore() override { FakeTextCanvas::restore(); real.restore(); }
    void beginPath() override { FakeTextCanvas::beginPath(); real.beginPath(); }
    void moveTo(float x, float y) override { FakeTextCanvas::moveTo(x, y); real.moveTo(x, y); }
    void lineTo(float x, float y) override { FakeTextCanvas::lineTo(x, y); real.lineTo(x, y); }
    void quadraticCurveTo(float cx, float cy, float x, float y) override {
        FakeTextCanvas::quadraticCurveTo(cx, cy, x, y); real.quadraticCurveTo(cx, cy, x, y);
    }
    void bezierCurveTo(float a, float b, float c, float d, float x, float y) override {
        FakeTextCanvas::bezierCurveTo(a, b, c, d, x, y); real.bezierCurveTo(a, b, c, d, x, y);
    }
    void fill() override { FakeTextCanvas::fill(); real.fill(); }
    void stroke() override { FakeTextCanvas::stroke(); real.stroke(); }
    void setLineWidth(float w) override { FakeTextCanvas::setLineWidth(w); real.setLineWidth(w); }
    void setFillStyle(uint32_t c) override { FakeTextCanvas::setFillStyle(c); real.setFillStyle(c); }
    void setStrokeStyle(uint32_t c) override { FakeTextCanvas::setStrokeStyle(c); real.setStrokeStyle(c); }
    // The gradient bytes are passed by pointer to both canvases, so they read the same buffer.
    void setFillGradient(int32_t kind, const void* data, size_t bytes) override {
        FakeTextCanvas::setFillGradient(kind, data, bytes); real.setFillGradient(kind, data, bytes);
    }
    void setFontPath(const std::string& path) override {
        record("setFontPath %s", path.c_str());
        real.setFontPath(path);
    }
    void setFontInfo(float s, bool b, bool i) override {
        // Size goes through %g, so 12.5 prints as "12.5" and 20 prints without a decimal point;
        // the bools print as 1 or 0.
        record("setFontInfo %g %d %d", double(s), int(b), int(i));
        real.setFontInfo(s, b, i);
    }
    void setTextAlign(const std::string& name) override {
        record("setTextAlign %s", name.c_str());
        real.setTextAlign(name);
    }
    void setTextBaseline(const std::string& name) override {
        record("setTextBaseline %s", name.c_str());
        real.setTextBaseline(name);
    }
    void fillText(const std::string& t, float x, float y) override {
        // The coordinates use %g as well, so x = 2.5 prints as "2.5".
        record("fillText %g %g %s", double(x), double(y), t.c_str());
        real.fillText(t, x, y);
    }
    void strokeText(const std::string& t, float x, float y) override {
        record("strokeText %g %g %s", double(x), double(y), t.c_str());
        real.strokeText(t, x, y);
    }
    // The width comes from the real canvas so that cutting and layout match what gets painted.
    float getTextWidth(const std::string& text) override { return real.getTextWidth(text); }
    int32_t cutTextWithWidth(const std::string& text, float width) override {
        return real.cutTextWithWidth(text, width);
    }
    // The line is recorded before the real flush runs.
    void flushToTexture(CountedRef<NodeTexture>& texture) override {
        record("flushToTexture");
        real.flushToTexture(texture);
    }
    int32_t getMaxTextureSize() override { return real.getMaxTextureSize(); }

private:
    TextCanvas& real;
};

}  // namespace velmo::test
