// What a window of the SDK's screens costs: a login-like screen (375 × 667 points at 2x, 750 ×
// 1334 pixels: a backdrop, a shadowed card with rounded corners, a title, two bordered fields with
// placeholders, a filled button and two small labels) drawn again in full through the views, as
// after any change, beside cairo and pango painting the same rectangles and texts directly into
// a surface of the same size; the cost of a frame in which nothing changed (the kept picture
// blended over the screen's only), and of a frame after a change (both). The target: a full
// redraw within 1.5 times the direct paint.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <vector>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace {

using namespace velmo::platform;

constexpr int kWidth = 750, kHeight = 1334;

struct Text {
    const char* text;
    CGRect rect;
    float size;
    bool bold;
    UIColor color;
};
const Text kTexts[] = {
    {"账号登录", CGRectMake(40, 150, 295, 30), 20, true, UIColor::blackColor()},
    {"请输入手机号码", CGRectMake(50, 210, 275, 44), 15, false, UIColor::colorWithWhite(0.7f)},
    {"请输入密码", CGRectMake(50, 270, 275, 44), 15, false, UIColor::colorWithWhite(0.7f)},
    {"登录", CGRectMake(40, 340, 295, 44), 17, false, UIColor::whiteColor()},
    {"忘记密码", CGRectMake(40, 400, 120, 20), 13, false, UIColor::darkGrayColor()},
    {"一键注册", CGRectMake(215, 400, 120, 20), 13, false, UIColor::darkGrayColor()},
};
constexpr CGRect kCard = {{20, 120}, {335, 330}};
const CGRect kFields[] = {CGRectMake(40, 210, 295, 44), CGRectMake(40, 270, 295, 44)};
constexpr CGRect kButton = {{40, 340}, {295, 44}};

struct Screen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> card;
};

Screen buildScreen() {
    UIApplication::shared().reset();
    UIScreen::setMain(375, 667, 2);
    Screen s;
    s.window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    s.window->layer().setBackgroundColor(UIColor::colorWithWhite(0, 0.4f));
    s.card = std::make_shared<UIView>(kCard);
    s.card->layer().setBackgroundColor(UIColor::whiteColor());
    s.card->layer().setCornerRadius(8);
    s.card->layer().setShadowOpacity(0.9f);
    s.card->layer().setShadowColor(UIColor::colorWithWhite(230.0f / 255));
    s.card->layer().setShadowRadius(3);
    s.card->layer().setShadowOffset(CGSize{0, 0});
    s.window->addSubview(s.card);
    auto inCard = [&](CGRect r) { return CGRectOffset(r, -kCard.origin.x, -kCard.origin.y); };
    auto title = std::make_shared<UILabel>(inCard(kTexts[0].rect));
    title->setText(kTexts[0].text);
    title->setFont(UIFont::boldSystemFontOfSize(20));
    s.card->addSubview(title);
    for (int i = 0; i < 2; ++i) {
        auto field = std::make_shared<UITextField>(inCard(kFields[i]));
        field->setPlaceholder(kTexts[1 + i].text);
        field->setFont(UIFont::systemFontOfSize(15));
        field->layer().setBorderWidth(1);
        field->layer().setBorderColor(UIColor::lightGrayColor());
        field->layer().setCornerRadius(4);
        s.card->addSubview(field);
    }
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(inCard(kButton));
    button->layer().setBackgroundColor(UIColor::orangeColor());
    button->layer().setCornerRadius(22);
    button->setTitle(kTexts[3].text, UIControlStateNormal);
    button->titleLabel().setFont(UIFont::systemFontOfSize(17));
    s.card->addSubview(button);
    for (int i = 4; i < 6; ++i) {
        auto label = std::make_shared<UILabel>(inCard(kTexts[i].rect));
        label->setText(kTexts[i].text);
        label->setFont(UIFont::systemFontOfSize(13));
        label->setTextColor(UIColor::darkGrayColor());
        s.card->addSubview(label);
    }
    s.window->makeKeyAndVisible();
    s.window->layoutIfNeeded();
    return s;
}

// The game's picture: opaque, as the GL view presents it.
std::vector<uint8_t> gameScreen() {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 60);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return rgba;
}

// A change anywhere draws the whole window's picture again and blends it over the screen.
void BM_ViewsChangedFrame(benchmark::State& state) {
    Screen s = buildScreen();
    std::vector<uint8_t> pixels = gameScreen();
    UIScreenPicture picture{pixels.data(), kWidth, kHeight};
    for (auto _ : state) {
        s.card->setNeedsDisplay();
        UIApplication::shared().composeWindows(picture);
        benchmark::DoNotOptimize(pixels.data());
    }
    UIApplication::shared().reset();
}
BENCHMARK(BM_ViewsChangedFrame)->Unit(benchmark::kMillisecond);

// The drawing alone, as the window does it into its picture (cleared, then the tree drawn), without
// the blend over the screen that every frame pays (the unchanged frame below): what is measured
// against cairo and pango painting directly.
void BM_ViewsFullRedraw(benchmark::State& state) {
    Screen s = buildScreen();
    auto picture = UIGraphicsImageRenderer::make(CGSize{375, 667}, 2);
    for (auto _ : state) {
        picture->clear();
        auto context = picture->makeContext();
        drawViewHierarchy(*s.window, *context);
        context.reset();
        benchmark::DoNotOptimize(picture->words());
    }
    UIApplication::shared().reset();
}
BENCHMARK(BM_ViewsFullRedraw)->Unit(benchmark::kMillisecond);

void BM_ViewsUnchangedFrame(benchmark::State& state) {
    Screen s = buildScreen();
    std::vector<uint8_t> pixels = gameScreen();
    UIScreenPicture picture{pixels.data(), kWidth, kHeight};
    UIApplication::shared().composeWindows(picture);
    for (auto _ : state) {
        UIApplication::shared().composeWindows(picture);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["redraws"] = double(s.window->redrawCount());
    UIApplication::shared().reset();
}
BENCHMARK(BM_ViewsUnchangedFrame)->Unit(benchmark::kMillisecond);

void roundedRect(cairo_t* cr, CGRect r, double radius) {
    double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    cairo_new_path(cr);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 1.5 * M_PI);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, 1.5 * M_PI, 2 * M_PI);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, 0.5 * M_PI);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, 0.5 * M_PI, M_PI);
    cairo_close_path(cr);
}

// The same rectangles and texts with cairo and pango alone (no shadow blur, no view tree, no
// blend over the game's picture): the floor the views' drawing is measured against.
void BM_CairoPangoDirect(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    PangoContext* pango = pango_font_map_create_context(fonts);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_scale(cr, 2, 2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        roundedRect(cr, kCard, 8);
        cairo_fill(cr);
        for (CGRect field : kFields) {
            cairo_set_source_rgb(cr, 2.0 / 3, 2.0 / 3, 2.0 / 3);
            cairo_set_line_width(cr, 1);
            roundedRect(cr, CGRectInset(field, 0.5f, 0.5f), 3.5);
            cairo_stroke(cr);
        }
        cairo_set_source_rgb(cr, 1, 0.5, 0);
        roundedRect(cr, kButton, 22);
        cairo_fill(cr);
        for (const Text& t : kTexts) {
            PangoLayout* layout = pango_layout_new(pango);
            PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC");
            pango_font_description_set_absolute_size(font, t.size * PANGO_SCALE);
            pango_font_description_set_weight(font, t.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_text(layout, t.text, -1);
            pango_layout_set_width(layout, int(t.rect.size.width * PANGO_SCALE));
            cairo_set_source_rgba(cr, t.color.red, t.color.green, t.color.blue, t.color.alpha);
            cairo_move_to(cr, t.rect.origin.x, t.rect.origin.y);
            pango_cairo_update_context(cr, pango);
            pango_cairo_show_layout(cr, layout);
            pango_font_description_free(font);
            g_object_unref(layout);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    g_object_unref(pango);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoPangoDirect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
