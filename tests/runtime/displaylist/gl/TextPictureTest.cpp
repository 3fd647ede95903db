// Pictures of text nodes: each fixture is laid out and painted by the renderer's text canvas.
// - Against headless chromium's canvas drawing the same canvas calls (which a recording canvas
//   in front of the real one keeps in text_calls.json): both find "Arial" and the Chinese faces
//   through fontconfig, so the same faces draw and sit on the same middle baseline, but the two
//   rasterise glyph edges differently, so every glyph edge differs.
//   What must agree is where the ink lies (each side of its box within 2 pixels) and how much
//   there is (within 6 %): a lost, doubled, misplaced or wrongly sized run shows there.
// - Against our own reviewed pictures (tests/golden/dltext_*.png, looked at beside chromium's;
//   VELMO_UPDATE_GOLDENS=1 writes them again): 2 per channel, at most 0.5 % of the pixels
//   beyond, and those on edges.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>

#include "CanvasCallGoldens.h"
#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "NodeTexturePixels.h"
#include "RecordingTextCanvas.h"
#include "ShadowAudit.h"
#include "TextRendererTest.h"
#include "SystemFonts.h"
#include "platform/text/TextServices.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/webgl/WebGLTestHost.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeCommand.h"
#include "runtime/displaylist/NodeRasteriser.h"
#include "runtime/displaylist/TextNode.h"
#include "runtime/displaylist/gl/OpenGLRenderer.h"

namespace velmo::test {
namespace {

constexpr int kTextTolerance = 2;
constexpr double kEdgeShare = 0.005;
constexpr int kInkBoxSlack = 2;
constexpr double kInkShare = 0.06;

// Columns [left, right), rows [top, bottom) of half coverage or more, and the coverage summed.
// Coverage is alpha, or for text drawn over a border or background the blue the text colour
// (0x203060) has over its red, which neither the grey or red border nor the grey background has.
struct Ink {
    int left, top, right, bottom;
    double amount = 0;
    Ink(const Picture& p, bool premultiplied, bool blue) : left(p.width), top(p.height), right(0), bottom(0) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const uint32_t c = p.at(x, y);
                const double a = (c & 0xFF) / 255.0;
                const double scale = premultiplied ? 1 : a;
                const double r = (c >> 24) * scale, b = ((c >> 8) & 0xFF) * scale;
                const double coverage = blue ? std::clamp((b - r) / 64.0, 0.0, 1.0) : a;
                amount += coverage;
                if (coverage >= 0.5) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
    }
};

struct Setter {
    TextNode& node;
    void word(int32_t key, uint32_t value) { node.setProperty(key, &value, 1); }
    void number(int32_t key, float value) { word(key, std::bit_cast<uint32_t>(value)); }
    void string(int32_t key, const std::string& value) {
        std::vector<uint32_t> words(commandStringWords(value.size()), 0);
        memcpy(words.data(), value.data(), value.size());
        node.setProperty(key, words.data(), uint32_t(words.size()));
    }
    TextFormat& run(const std::string& text) {
        auto format = std::make_unique<TextFormat>();
        format->size = -1;
        format->textColor = 0;
        TextFormat& made = *format;
        node.runs.push_back({text, std::move(format)});
        node.layoutDirty = 1;
        return made;
    }
};

struct TextFixture {
    const char* name;
    std::function<void(Setter&)> set;
    bool blueInk = false;  // the text told apart from a border or background by its colour
};

void boxed(Setter& s, uint32_t align) {
    s.number(TextFieldWidth, 140);
    s.number(TextFieldHeight, 30);
    s.word(TextAlign, align);
    s.word(TextBorder, 1);
    s.word(TextBorderColor, 0x404040);
    s.string(TextText, "Aligned");
}

const TextFixture kTextFixtures[] = {
    {"text_latin", [](Setter& s) { s.string(TextText, "Hello, world!"); }},
    {"text_cjk", [](Setter& s) { s.string(TextText, "你好，世界。欢迎"); }},
    {"text_mixed", [](Setter& s) { s.string(TextText, "Score 分数: 42"); }},
    {"text_bold", [](Setter& s) {
         s.word(TextBold, 1);
         s.string(TextText, "Bold type");
     }},
    {"text_italic", [](Setter& s) {
         s.word(TextItalic, 1);
         s.string(TextText, "Italic type");
     }},
    {"text_stroke", [](Setter& s) {
         s.number(TextFontSize, 28);
         s.word(TextColor, 0xFFDD00);
         s.word(TextStrokeColor, 0x802000);
         s.number(TextStroke, 2);
         s.string(TextText, "Stroke");
     }},
    {"text_underline", [](Setter& s) {
         s.run("plain ");
         TextFormat& link = s.run("link");
         link.underline = 1;
         link.textColor = 0x0000CCFF;
     }},
    {"text_border_background", [](Setter& s) {
         s.number(TextFieldWidth, 90);
         s.number(TextFieldHeight, 32);
         s.word(TextBorder, 1);
         s.word(TextBorderColor, 0xCC0000);
         s.word(TextBackground, 1);
         s.word(TextBackgroundColor, 0xE8E8E8);
         s.string(TextText, "Boxed");
     }, true},
    {"text_align_left", [](Setter& s) { boxed(s, 0); }, true},
    {"text_align_center", [](Setter& s) { boxed(s, 2); }, true},
    {"text_align_right", [](Setter& s) { boxed(s, 1); }, true},
};

class TextPictureTest : public TextRendererTest, public ::testing::WithParamInterface<TextFixture> {
protected:
    void TearDown() override {
        if (node)
            NativeRender::destroyNode(int32_t(node->id));
        TextRendererTest::TearDown();
    }

    TextNode* node = nullptr;
};

TEST_P(TextPictureTest, MatchesChromiumDrawingTheSameCalls) {
    const TextFixture& fixture = GetParam();
    node = static_cast<TextNode*>(NativeRender::createNode(ScriptTypeText));
    Setter set{*node};
    set.number(TextFontSize, 20);
    set.word(TextColor, 0x203060);
    fixture.set(set);
    node->prepareDraw();

    RecordingTextCanvas recorder(*renderer->getCanvasContext());
    NodeRasteriser painter(recorder);
    ASSERT_TRUE(painter.rasteriseText(*node));
    static RecordedCanvasCalls recorded("text_calls.json");
    ASSERT_TRUE(recorded.matches(fixture.name, recorder.calls));
    Picture ours = nodeTexturePixels(*renderer, node->texture);
    EXPECT_EQ(auditShadow(*renderer->context()->getGLContext()->getStateShadow()), "");
    const std::string name = fixture.name;
    EXPECT_TRUE(matchesGolden(ours, "dltext_" + name + ".png", kTextTolerance, kEdgeShare));

    Picture chromium;
    ASSERT_TRUE(loadPNG(renderGLSource("golden/" + name + ".png"), chromium)) << name;
    ASSERT_EQ(ours.width, chromium.width) << name;
    ASSERT_EQ(ours.height, chromium.height) << name;
    const Ink mine(ours, true, fixture.blueInk), theirs(chromium, false, fixture.blueInk);
    EXPECT_NEAR(mine.left, theirs.left, kInkBoxSlack) << name;
    EXPECT_NEAR(mine.right, theirs.right, kInkBoxSlack) << name;
    EXPECT_NEAR(mine.top, theirs.top, kInkBoxSlack) << name;
    EXPECT_NEAR(mine.bottom, theirs.bottom, kInkBoxSlack) << name;
    EXPECT_NEAR(mine.amount, theirs.amount, kInkShare * theirs.amount) << name;
    std::printf("%s: ink box %d,%d-%d,%d (chromium %d,%d-%d,%d), ink %.0f (chromium %.0f)\n", fixture.name,
                mine.left, mine.top, mine.right, mine.bottom, theirs.left, theirs.top, theirs.right,
                theirs.bottom, mine.amount, theirs.amount);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TextPictureTest, ::testing::ValuesIn(kTextFixtures),
                         [](const ::testing::TestParamInfo<TextFixture>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::test
