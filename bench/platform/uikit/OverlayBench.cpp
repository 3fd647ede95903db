// What the loading image costs the screen while it is up: the first draw over a phone-sized
// picture (750 × 1334 pixels) resamples the image to the view's size; later draws only blend the
// kept pixels over the picture, once per displayed frame on the desktop and once per frame dump
// headless.

#include <benchmark/benchmark.h>

#include "platform/uikit/UIImageView.h"

namespace {

using namespace velmo::platform;

constexpr int kWidth = 750, kHeight = 1334;

std::shared_ptr<UIImage> image(int w, int h, uint8_t alpha) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = uint8_t(i);
        rgba[i + 1] = uint8_t(i >> 8);
        rgba[i + 2] = 90;
        rgba[i + 3] = alpha;
    }
    return UIImage::imageWithRGBA(w, h, std::move(rgba));
}

void drawLoop(benchmark::State& state, bool resampleEachTime, uint8_t alpha) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    auto view = std::make_shared<UIImageView>(root->frame());
    auto picture = image(320, 568, alpha);
    view->setImage(picture);
    root->addSubview(view);
    std::vector<uint8_t> screen(size_t(kWidth) * kHeight * 4, 40);
    UIScreenPicture target{screen.data(), kWidth, kHeight};
    for (auto _ : state) {
        if (resampleEachTime) {
            view->setImage(nullptr);
            view->setImage(picture);
        }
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

}  // namespace

BENCHMARK_MAIN();
