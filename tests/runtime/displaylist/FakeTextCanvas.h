/*
 * Stands in for a text canvas so tests can check canvas traffic as strings. Each drawing call goes
 * through record, which formats one line into calls, and called looks for a whole line there. Font
 * state from setFontPath and setFontInfo feeds unit, which getTextWidth and cutTextWithWidth both
 * use, so measured widths and cuts agree. flushToTexture hands out self-deleting FakeNodeTexture
 * objects. FakeCanvasRenderer returns its own canvas member, so a test reads what a renderer drew
 * from renderer.canvas.calls.
 */
#pragma once
// A text canvas for layout and painting tests without GL: every character (code point) is
// `advance` × size / 10 wide, cuts fall on characters, and each call is recorded as a line of
// text ("resize 21 20", "fillText abc 2 10"...). A renderer that answers it as its canvas.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/displaylist/RenderCommandBuilder.h"
#include "runtime/displaylist/TextCanvas.h"

namespace velmo::test {

// The count starts at zero, so the holder's first retain makes it one. The release that brings it
// back to zero deletes the object, so it must live on the heap, as flushToTexture creates it.
struct FakeNodeTexture final : NodeTexture {
    void retain() override { ++references; }
    void release() override {
        if (--references == 0)
            delete this;
    }
    int references = 0;
};

class FakeTextCanvas : public TextCanvas {
public:
    // Width of one character at font size 10. unit scales it linearly, so size 20 gives 10 per
    // character and "abc" measures 30.
    float advance = 5;  // per character at size 10
    int32_t maxTexture = 4096;
    std::vector<std::string> calls;
    std::string fontPath;
    float size = 10;
    bool bold = false;
    // Counts getTextWidth calls, including the one cutTextWithWidth makes first, so tests can see
    // how often layout measured.
    int measures = 0;

    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx): "a" followed by a
    // three-byte character gives 2, not 4.
    static size_t characters(const std::string& text) {
        size_t n = 0;
        for (unsigned char c : text)
            n += (c & 0xC0) != 0x80;
        return n;
    }
    // Wider for a bold font, and 1.5 times for the family "Wide", so that fonts change widths.
    float unit() const { return advance * size / 10 * (bold ? 1.2f : 1) * (fontPath == "Wide" ? 1.5f : 1); }

    // vsnprintf cuts lines longer than 255 characters. The format attribute counts the implicit
    // this as argument 1.
    void record(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char line[256];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        calls.emplace_back(line);
    }
    // Matches whole lines only, so "fillText abc 2 10" does not match a fillText line, which also
    // carries the font path and size.
    bool called(const std::string& line) const {
        for (const auto& c : calls)
            if (c == line)
                return true;
        return false;
    }

    void resize(int32_t w, int32_t h) override { record("resize %d %d", w, h); }
    void setTransform(float a, float b, float c, float d, float e, float f) override {
        record("setTransform %g %g %g %g %g %g", a, b, c, d, e, f);
    }
    void translate(float x, float y) override { record("translate %g %g", x, y); }
    void transform(float a, float b, float c, float d, float e, float f) override {
        record("transform %g %g %g %g %g %g", a, b, c, d, e, f);
    }
    void save() override { record("save"); }
    void restore() override { record("restore"); }
    void beginPath() override { record("beginPath"); }
    void moveTo(float x, float y) override { record("moveTo %g %g", x, y); }
    void lineTo(float x, float y) override { record("lineTo %g %g", x, y); }
    void quadraticCurveTo(float cx, float cy, float x, float y) override {
        record("quadraticCurveTo %g %g %g %g", cx, cy, x, y);
    }
    void bezierCurveTo(float a, float b, float c, float d, float x, float y) override {
        record("bezierCurveTo %g %g %g %g %g %g", a, b, c, d, x, y);
    }
    void fill() override { record("fill"); }
    void stroke() override { record("stroke"); }
    void setLineWidth(float w) override { record("setLineWidth %g", w); }
    void setFillStyle(uint32_t c) override { record("setFillStyle %08x", c); }
    void setStrokeStyle(uint32_t c) override { record("setStrokeStyle %08x", c); }
    // Geometry floats print only while they lie within bytes, so a short buffer shows fewer
    // numbers.
    void setFillGradient(int32_t kind, const void* data, size_t bytes) override {
        std::string line = "setFillGradient " + std::to_string(kind);
        const float* f = static_cast<const float*>(data);
        size_t floats = kind == 0 ? 4 : 6;
        for (size_t i = 0; i < floats && i * 4 < bytes; ++i) {
            char v[32];
            snprintf(v, sizeof v, " %g", double(f[i]));
            line += v;
        }
        line += " bytes " + std::to_string(bytes);
        calls.push_back(line);
        // The stops on a line of their own: offset and colour pairs.
        std::string stops = "gradientStops";
        const uint32_t* words = static_cast<const uint32_t*>(data);
        // Stops are (offset float, colour word) pairs after the geometry, and a trailing half pair
        // is dropped. For kind 1 with 40 bytes, stops sit at words 6 and 8; at = 10 would need 48
        // bytes, so two stops print.
        for (size_t at = floats; (at + 2) * 4 <= bytes; at += 2) {
            char v[48];
            snprintf(v, sizeof v, " %g %08x", double(f[at]), words[at + 1]);
            stops += v;
        }
        calls.push_back(stops);
    }
    void setFontPath(const std::string& path) override { fontPath = path; }
    void setFontInfo(float s, bool b, bool) override {
        size = s;
        bold = b;
    }
    void setTextAlign(const std::string&) override {}
    void setTextBaseline(const std::string&) override {}
    void fillText(const std::string& t, float x, float y) override {
        record("fillText %s %g %g %s %g", t.c_str(), x, y, fontPath.c_str(), size);
    }
    void strokeText(const std::string& t, float x, float y) override {
        record("strokeText %s %g %g", t.c_str(), x, y);
    }
    float getTextWidth(const std::string& text) override {
        ++measures;
        if (std::fabs(size) <= 1.1920929e-7f)
            return 0;
        return float(characters(text)) * unit();
    }
    // Returns -1 when there is nothing to cut: empty text, zero size, or text that fits. Otherwise
    // it returns the byte offset where the first character that does not fit starts. With advance
    // 5 at size 10, "abcdef" and width 12 give fit = 2, and the loop stops at the third lead byte,
    // returning 2. A cut never lands inside a multi-byte character, and a width below one
    // character gives 0.
    int32_t cutTextWithWidth(const std::string& text, float width) override {
        if (text.empty() || std::fabs(size) < 1.1920929e-7f || getTextWidth(text) <= width)
            return -1;
        size_t fit = size_t(std::floor(width / unit()));
        size_t bytes = 0, seen = 0;
        for (; bytes < text.size(); ++bytes) {
            if ((static_cast<unsigned char>(text[bytes]) & 0xC0) != 0x80) {
                if (seen == fit)
                    break;
                ++seen;
            }
        }
        return int32_t(bytes);
    }
    // An empty reference gets a new FakeNodeTexture. An existing one is kept and the line reads
    // "flushToTexture again", so tests can tell a first flush from a reuse.
    void flushToTexture(CountedRef<NodeTexture>& texture) override {
        record("flushToTexture%s", texture ? " again" : "");
        if (!texture)
            texture = CountedRef<NodeTexture>(new FakeNodeTexture());
    }
    int32_t getMaxTextureSize() override { return maxTexture; }
};

// A renderer without GL whose text canvas is the fake.
class FakeCanvasRenderer : public RenderCommandBuilder {
public:
    // Returns the member, so the canvas lives exactly as long as the renderer.
    TextCanvas* getCanvasContext() override { return &canvas; }
    FakeTextCanvas canvas;
};

}  // namespace velmo::test
