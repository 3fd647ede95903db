// What the FPS board and an open text box cost the screen's composition each frame, beside the
// bare composition in the same run. The screen is phone-sized (375 × 667 points at 2x); a frame
// copies the game's presented picture, as the hosts do, and blends the application's windows
// over it. With the board on and its values unchanged the board's window is not drawn again,
// only the pixels its views cover are blended (eight at a time where the processor has AVX2; a
// view's plain background as one colour, read from no picture);
// the open box draws its text and caret once and is then blended the same way. The game's
// picture is opaque, as a game that clears to a colour presents it; one case puts the board over
// a translucent game picture (the slower blend).
// The target: the board over the opaque picture within 1.1 times the bare composition; the program
// ends with that ratio (of the medians when repeated: on a busy machine run it with
// --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/FigureReporter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "runtime/overlays/FPSBoardIos.h"

namespace {

using namespace velmo::platform;

constexpr int kWidth = 750, kHeight = 1334;

std::vector<uint8_t> grey(uint8_t alpha) {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 90);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = alpha;
    return rgba;
}

struct Screen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> container;
    std::vector<uint8_t> presented = grey(255);
    std::vector<uint8_t> picture = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);

    Screen() {
        UIApplication::shared().reset();
        UIScreen::setMain(375, 667, 2);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
        container = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
        window->addSubview(container);
        window->makeKeyAndVisible();
    }
    // One frame as the hosts compose it.
    void compose() {
        std::memcpy(picture.data(), presented.data(), picture.size());
        UIScreenPicture target{picture.data(), kWidth, kHeight};
        UIApplication::shared().composeWindows(target);
        benchmark::DoNotOptimize(picture.data());
    }
};

void BM_BareCompose(benchmark::State& state) {
    Screen screen;
    for (auto _ : state)
        screen.compose();
}
BENCHMARK(BM_BareCompose)->Unit(benchmark::kMicrosecond);

void BM_ComposeWithBoard(benchmark::State& state) {
    Screen screen;
    if (state.range(0) == 0)
        screen.presented = grey(90);
    velmo::FpsBoardSystem board([&] { return screen.container; });
    board.update(-1, 60, 12, 0.016);
    screen.compose();
    for (auto _ : state) {
        board.update(-1, 60, 12, 0.016);  // unchanged values
        screen.compose();
    }
}
// Argument 1: over the opaque game picture; 0: over a translucent one.
BENCHMARK(BM_ComposeWithBoard)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ComposeWithOpenBox(benchmark::State& state) {
    Screen screen;
    auto field = std::make_shared<UITextField>(CGRectMake(20, 300, 335, 40));
    field->setFont(UIFont::systemFontOfSize(18));
    field->setText("abc");
    screen.container->addSubview(field);
    field->becomeFirstResponder();
    screen.compose();
    for (auto _ : state)
        screen.compose();
}
BENCHMARK(BM_ComposeWithOpenBox)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The console's report, plain, without colours.
    velmo::bench::FigureReporter figures(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&figures);
    double bare = figures.real("BM_BareCompose"), board = figures.real("BM_ComposeWithBoard/1");
    if (bare > 0 && board > 0)
        printf("board over the opaque game picture / bare composition: %.2fx (target: at most 1.10x)\n",
               board / bare);
    benchmark::Shutdown();
    return 0;
}
