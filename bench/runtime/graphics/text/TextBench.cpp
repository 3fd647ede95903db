// Figures for canvas text: microseconds per fillText of 16 Chinese characters at 24 px in
// "PingFang SC" (Noto Sans CJK SC here), drawn whole (shape, rasterise into the text bitmap,
// upload into the text texture, draw the quad, and GL finished), for one string drawn again and
// again and for a different string each time; beside the raw work on the same strings in the same
// run: HarfBuzz shaping plus FreeType rendering of every glyph, nothing kept between strings.
// Targets: distinct strings at most 1.5 times the raw work; repeated strings well below it.
// Also printed: the rasterising alone (shape and rasterise into the text bitmap, no GL) and the GL
// floor, uploading a bitmap of the same size into a texture and drawing it with nothing else:
// on Mesa's software renderer that floor is the driver's own pixel work, which a GPU does apart.
// Run with MESA_GLES_VERSION_OVERRIDE=2.0 (LP_NUM_THREADS=0 keeps llvmpipe on the calling thread,
// so every figure is the one thread's time):
//   LP_NUM_THREADS=0 MESA_GLES_VERSION_OVERRIDE=2.0 ./build/bench/runtime/graphics/text/bench_canvas_text

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/text/FreeTypeFontSource.h"
#include "platform/text/TextServices.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/text/TextDrawCommand.h"

namespace velmo {
namespace {

using S = GLStateShadow;

constexpr int kCharacters = 16;
constexpr float kSize = 24;
constexpr const char* kNotoSansCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr int kSimplifiedFace = 2;
constexpr size_t kDistinctStrings = 4096;

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
    }
    out += char(0x80 | (c & 0x3F));
    return out;
}

// Strings of 16 ideographs from the common block (U+4E00-U+9FA5), the same every run.
std::vector<std::string> makeStrings(size_t count) {
    std::mt19937 random(15);
    std::uniform_int_distribution<int> ideograph(0x4E00, 0x9FA5);
    std::vector<std::string> strings(count);
    for (std::string& s : strings)
        for (int i = 0; i < kCharacters; ++i)
            s += utf8(char32_t(ideograph(random)));
    return strings;
}

const std::vector<std::string>& distinctStrings() {
    static const std::vector<std::string> strings = makeStrings(kDistinctStrings);
    return strings;
}

// A GL context, a framebuffer and a text program standing in for the vector renderer's.
class TextBed {
public:
    TextBed() : gl(nullptr, GLContext::kWindowAttributes) {
        platform::FreeTypeFontSource::Setup setup;
        setup.configFiles.push_back(std::string(VELMO_SOURCE_DIR) + "/app/bundle/fonts/fonts.conf");
        platform::TextServices::install(platform::FreeTypeFontSource::create(setup));
        target = S::genTexture();
        S::bindTexture(GL_TEXTURE_2D, target);
        S::texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 512, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        framebuffer = S::genFramebuffer();
        S::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        S::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        program = S::createProgram();
        attach(GL_VERTEX_SHADER,
               "attribute vec2 p; attribute vec2 t; varying vec2 uv; void main() { uv = t;"
               " gl_Position = vec4(p.x / 256.0 - 1.0, 1.0 - p.y / 32.0, 0.0, 1.0); }");
        attach(GL_FRAGMENT_SHADER,
               "precision mediump float; uniform sampler2D s; varying vec2 uv;"
               " void main() { gl_FragColor = texture2D(s, uv); }");
        S::bindAttribLocation(program, 0, "p");
        S::bindAttribLocation(program, 1, "t");
        S::linkProgram(program);
        S::useProgram(program);
        S::viewport(0, 0, 512, 64);
        S::enable(GL_BLEND);
        S::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        S::enableVertexAttribArray(0);
        S::enableVertexAttribArray(1);
        info.setTypeface("PingFang SC");
    }
    ~TextBed() {
        FontCache::shared().clear();
        S::deleteProgram(program);
        S::deleteFramebuffer(framebuffer);
        S::deleteTexture(target);
        platform::TextServices::reset();
    }

    void rasterizeOnly(const std::string& text) {
        auto command = makeCommand(text);
        auto line = FontCache::shared().shape(*command->font, text);
        rasterizeText(*line, 0, false, 0, false, 16384, FontCache::shared().textBitmap());
    }

    // The upload and the draw of a bitmap the size of the text's, as the command makes them.
    void glFloor(const std::string& text) {
        if (!floorBitmap)
            rasterizeOnly(text);  // the text bitmap stays as it is from here on
        floorBitmap = true;
        int width = FontCache::shared().textBitmap().width, height = FontCache::shared().textBitmap().height;
        GLuint texture = FontCache::shared().prepareTextTexture();
        FontCache::shared().uploadTextBitmap();
        const float quad[16] = {4, 40, 0, 1, 4, float(40 - height), 0, 0, float(4 + width), 40, 1, 1,
                                float(4 + width), float(40 - height), 1, 0};
        static const GLushort indices[6] = {2, 1, 0, 1, 2, 3};
        S::vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, quad);
        S::vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, quad + 2);
        S::bindTexture(GL_TEXTURE_2D, texture);
        S::drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
        S::finish();
    }

    void fillText(const std::string& text) {
        makeCommand(text)->draw(512, 64, true);
        S::finish();
    }

private:
    std::unique_ptr<TextDrawCommand> makeCommand(const std::string& text) {
        static const float identity[6] = {1, 0, 0, 1, 0, 0};
        return makeFillTextCommand(info, text, 0x000000FF, false, false, 0, 0, identity, 4, 40, kSize, 0);
    }

    void attach(GLenum type, const char* source) {
        GLuint shader = S::createShader(type);
        S::shaderSource(shader, 1, &source);
        S::compileShader(shader);
        S::attachShader(program, shader);
        S::deleteShader(shader);
    }

    GLContext gl;
    GLuint target = 0, framebuffer = 0, program = 0;
    FontInfo info;
    bool floorBitmap = false;
};

// HarfBuzz shaping and FreeType rendering of each glyph, at 24 px, with nothing kept between
// strings: the least any text drawing on these libraries does.
class RawText {
public:
    RawText() {
        FT_Init_FreeType(&library);
        FT_New_Face(library, kNotoSansCJK, kSimplifiedFace, &face);
        FT_Set_Char_Size(face, 0, FT_F26Dot6(kSize * 64), 72, 72);
        font = hb_ft_font_create_referenced(face);
        hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
        buffer = hb_buffer_create();
    }
    ~RawText() {
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    // The coverage bytes rendered, so that nothing is optimised away.
    size_t draw(const std::string& text) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
        size_t bytes = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (FT_Load_Glyph(face, glyphs[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0)
                bytes += size_t(face->glyph->bitmap.rows) * size_t(face->glyph->bitmap.pitch);
        }
        return bytes;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
};

// CPU time per iteration, by run, from the reporter below: with LP_NUM_THREADS=0 the one thread
// does llvmpipe's work too, and other programs on the machine do not count.
std::map<std::string, double> microseconds;

// Draws the first string again and again, or a different string each time.
template <class Drawer>
void drawStrings(benchmark::State& state, void (*step)(Drawer&, const std::string&), bool distinct) {
    Drawer drawer;
    size_t i = 0;
    for (auto _ : state)
        step(drawer, distinctStrings()[distinct ? i++ % kDistinctStrings : 0]);
}

void onTextBed(benchmark::State& state, void (*step)(TextBed&, const std::string&), bool distinct) {
    drawStrings(state, step, distinct);
}
void raw(benchmark::State& state, void (*step)(RawText&, const std::string&), bool distinct) {
    drawStrings(state, step, distinct);
}

void fillText(TextBed& bed, const std::string& text) { bed.fillText(text); }
void rasterise(TextBed& bed, const std::string& text) { bed.rasterizeOnly(text); }
void glFloor(TextBed& bed, const std::string& text) { bed.glFloor(text); }
void shapeAndRender(RawText& text, const std::string& string) { benchmark::DoNotOptimize(text.draw(string)); }

BENCHMARK_CAPTURE(onTextBed, FillTextRepeated, &fillText, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onTextBed, FillTextDistinct, &fillText, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onTextBed, RasteriseRepeated, &rasterise, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onTextBed, RasteriseDistinct, &rasterise, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(onTextBed, GLFloor, &glFloor, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(raw, Repeated, &shapeAndRender, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(raw, Distinct, &shapeAndRender, true)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            // "onTextBed/FillTextRepeated", "raw/Distinct"
            microseconds[name.compare(0, 4, "raw/") == 0 ? "Raw" + name.substr(4) : name.substr(name.find('/') + 1)] =
                run.GetAdjustedCPUTime();
        }
    }
};

void printSummary() {
    double rawDistinct = microseconds["RawDistinct"];
    double rawRepeated = microseconds["RawRepeated"];
    double floor = microseconds["GLFloor"];
    if (rawDistinct <= 0 || rawRepeated <= 0)
        return;
    std::printf("fillText of %d Chinese characters at %.0f px, drawn and finished, CPU time (GL floor %.1f us):\n",
                kCharacters, double(kSize), floor);
    for (const char* kind : {"Distinct", "Repeated"}) {
        double whole = microseconds[std::string("FillText") + kind];
        double rasterise = microseconds[std::string("Rasterise") + kind];
        double raw = kind[0] == 'D' ? rawDistinct : rawRepeated;
        std::printf("  %s: %.1f us (rasterising %.1f us), raw HarfBuzz + FreeType %.1f us: %.2fx; "
                    "less the GL floor %.2fx\n",
                    kind[0] == 'D' ? "distinct strings" : "repeated string ", whole, rasterise, raw, whole / raw,
                    (whole - floor) / raw);
    }
    std::printf("  targets: distinct strings at most 1.50x, repeated strings well below 1\n");
}

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velmo::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    velmo::printSummary();
    benchmark::Shutdown();
    return 0;
}
