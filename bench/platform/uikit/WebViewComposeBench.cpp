// What a web view costs the screen's composition against an image view of the same pixels, in
// the same run: a loopback page filling a phone-sized view (375 × 667 points at 2x), drawn into
// the screen's picture as the host composes it, beside a UIImageView showing the page's own
// picture. A third figure adds the page's frame work (GLib's events and the quarter-second
// picture). Uses the display, or an Xvfb of its own; without either only the image view runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "FaultServer.h"
#include "OwnDisplay.h"
#include "TestTempDir.h"
#include "bench/FigureReporter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIWebView.h"

namespace {

using namespace velmo::platform;

constexpr int kWidth = 750, kHeight = 1334;

struct PageDelegate final : UIWebViewDelegate {
    bool finished = false;
    void webViewDidFinishLoad(UIWebView&) override { finished = true; }
};

struct Scene {
    velmo::test::TempDir folder;
    std::unique_ptr<velmo::test::FaultServer> server;
    std::shared_ptr<UIView> webRoot = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIView> imageRoot = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIWebView> web = std::make_shared<UIWebView>(CGRectMake(0, 0, 375, 667));
    PageDelegate delegate;
    bool ready = false;

    Scene() {
        UIScreen::setMain(375, 667, 2);
        std::ofstream(folder.path() + "/page.html")
            << "<!doctype html><body style='margin:0'><h1 style='background:#3a7'>Velmo</h1>"
               "<p>A page of text and colour over the whole view.</p>"
               "<div style='height:400px;background:linear-gradient(#f80,#08f)'></div></body>";
        webRoot->addSubview(web);
        if (!velmo::test::ownDisplay().ready) {
            std::printf("no display and no Xvfb: the web view's figures need one\n");
            return;
        }
        server = std::make_unique<velmo::test::FaultServer>(false, folder.path());
        if (!server->ok())
            return;
        web->setDelegate(&delegate);
        NSURLRequest request;
        request.url = server->url("/static/page.html");
        web->loadRequest(request);
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(delegate.finished && web->pagePicture()) && std::chrono::steady_clock::now() < limit)
            UIWebView::waitForPages(50);
        // One more picture after the first paint.
        auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (std::chrono::steady_clock::now() < settle)
            UIWebView::waitForPages(50);
        if (!web->pagePicture())
            return;
        auto image = std::make_shared<UIImageView>(imageRoot->frame());
        image->setImage(web->pagePicture());
        imageRoot->addSubview(image);
        ready = true;
    }
};

Scene& scene() {
    static Scene shared;
    return shared;
}

void composeLoop(benchmark::State& state, UIView& root, bool withFrame) {
    std::vector<uint8_t> screen(size_t(kWidth) * kHeight * 4, 40);
    UIScreenPicture target{screen.data(), kWidth, kHeight};
    for (auto _ : state) {
        if (withFrame)
            UIWebView::tickPages();
        drawOverlayViews(root, target);
        benchmark::DoNotOptimize(screen.data());
    }
}

void BM_ImageViewCompose(benchmark::State& state) {
    if (!scene().ready) {
        state.SkipWithError("no page picture");
        return;
    }
    composeLoop(state, *scene().imageRoot, false);
}
void BM_WebViewCompose(benchmark::State& state) {
    if (!scene().ready) {
        state.SkipWithError("no page picture");
        return;
    }
    composeLoop(state, *scene().webRoot, false);
}
void BM_WebViewFrame(benchmark::State& state) {
    if (!scene().ready) {
        state.SkipWithError("no page picture");
        return;
    }
    composeLoop(state, *scene().webRoot, true);
}

BENCHMARK(BM_ImageViewCompose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebViewCompose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebViewFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velmo::bench::FigureReporter figures(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&figures);
    double image = figures.cpu("BM_ImageViewCompose");
    double web = figures.cpu("BM_WebViewCompose"), frame = figures.cpu("BM_WebViewFrame");
    if (image > 0 && web > 0)
        std::printf("web view compose / image view of the same pixels: %.2fx; with the page's frame work: %.2fx\n",
                    web / image, frame / image);
    benchmark::Shutdown();
    return 0;
}
