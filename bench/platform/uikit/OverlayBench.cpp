// What the views' drawing costs the screen. The loading image over a phone-sized picture (750 ×
// 1334 pixels, 375 × 667 points at 2x): its first draw resizes the image to the pixels it covers;
// later draws only copy the kept copy over the picture, once per displayed frame on the desktop
// and once per frame dump headless. Each draw also turns the picture into the drawing's format
// and back. Beside it, the same three figures for the hand-written blit the views used before
// they drew through UIGraphicsContext (a resample with stb kept per view, blended byte by byte),
// and what a line of text costs to measure and to draw.

#include <benchmark/benchmark.h>

#include <stb_image_resize.h>

#include <cstring>

#include "platform/uikit/UIImageView.h"

namespace {

using namespace velmo::platform;

constexpr int kWidth = 750, kHeight = 1334;

std::vector<uint8_t> imagePixels(int w, int h, uint8_t alpha) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = uint8_t(i);
        rgba[i + 1] = uint8_t(i >> 8);
        rgba[i + 2] = 90;
        rgba[i + 3] = alpha;
    }
    return rgba;
}

// ---- Through UIGraphicsContext ----------------------------------------------------------------------

void drawLoop(benchmark::State& state, bool resizeEachTime, uint8_t alpha) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    auto view = std::make_shared<UIImageView>(root->frame());
    auto picture = UIImage::imageWithRGBA(320, 568, imagePixels(320, 568, alpha));
    view->setImage(picture);
    root->addSubview(view);
    std::vector<uint8_t> screen(size_t(kWidth) * kHeight * 4, 40);
    UIScreenPicture target{screen.data(), kWidth, kHeight};
    for (auto _ : state) {
        if (resizeEachTime)
            picture->drawingCache().reset();  // as a newly decoded image
        drawOverlayViews(*root, target);
        benchmark::DoNotOptimize(screen.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_LoadingImageFirstDraw(benchmark::State& state) { drawLoop(state, true, 255); }
void BM_LoadingImageOpaqueDraw(benchmark::State& state) { drawLoop(state, false, 255); }
void BM_TranslucentImageDraw(benchmark::State& state) { drawLoop(state, false, 128); }

BENCHMARK(BM_LoadingImageFirstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadingImageOpaqueDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslucentImageDraw)->Unit(benchmark::kMillisecond);

// ---- The blit it replaced, for comparison --------------------------------------------------------------

void referenceLoop(benchmark::State& state, bool resizeEachTime, uint8_t alpha) {
    std::vector<uint8_t> image = imagePixels(320, 568, alpha);
    std::vector<uint8_t> screen(size_t(kWidth) * kHeight * 4, 40);
    std::vector<uint8_t> scaled;
    for (auto _ : state) {
        if (resizeEachTime || scaled.empty()) {
            scaled.resize(size_t(kWidth) * kHeight * 4);
            stbir_resize_uint8(image.data(), 320, 568, 0, scaled.data(), kWidth, kHeight, 0, 4);
        }
        const uint8_t* src = scaled.data();
        uint8_t* dst = screen.data();
        for (size_t i = 0; i < scaled.size(); i += 4) {
            unsigned a = src[i + 3];
            if (a == 255) {
                memcpy(dst + i, src + i, 4);
            } else if (a != 0) {
                for (int c = 0; c < 3; ++c)
                    dst[i + c] = uint8_t((src[i + c] * a + dst[i + c] * (255 - a) + 127) / 255);
                dst[i + 3] = uint8_t(a + (dst[i + 3] * (255 - a) + 127) / 255);
            }
        }
        benchmark::DoNotOptimize(screen.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_BlitBeforeFirstDraw(benchmark::State& state) { referenceLoop(state, true, 255); }
void BM_BlitBeforeOpaqueDraw(benchmark::State& state) { referenceLoop(state, false, 255); }
void BM_BlitBeforeTranslucentDraw(benchmark::State& state) { referenceLoop(state, false, 128); }

BENCHMARK(BM_BlitBeforeFirstDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitBeforeOpaqueDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitBeforeTranslucentDraw)->Unit(benchmark::kMillisecond);

// ---- Text -------------------------------------------------------------------------------------------

UITextAttributes labelText() {
    UITextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(15);
    attributes.color = UIColor{0.4f, 0.4f, 0.4f, 1};
    return attributes;
}

constexpr const char* kLabel = "剩余30秒 重新获取 Welcome back";

void BM_TextMeasure(benchmark::State& state) {
    UITextAttributes attributes = labelText();
    for (auto _ : state)
        benchmark::DoNotOptimize(boundingSizeOfText(kLabel, 300, attributes));
}
BENCHMARK(BM_TextMeasure)->Unit(benchmark::kMicrosecond);

// One label on a picture of its own size (300 × 24 points at 2x), the picture's conversion
// included.
void BM_TextDraw(benchmark::State& state) {
    UITextAttributes attributes = labelText();
    std::vector<uint8_t> pixels(size_t(600) * 48 * 4, 255);
    UIScreenPicture picture{pixels.data(), 600, 48};
    for (auto _ : state) {
        auto renderer = UIGraphicsPictureRenderer::open(picture, CGSize{300, 24});
        renderer->makeContext(CGRectMake(0, 0, 300, 24))->drawText(kLabel, CGRectMake(0, 0, 300, 24), attributes);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_TextDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
