// The FPS board's model: its layout by the container's height, the rate label's text and
// colour, and the log panel's queue counted in whole seconds of frame time.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ProcessReset.h"
#include "GoldenImage.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "runtime/overlays/FPSBoardIos.h"
#include "ViewsTestContext.h"

namespace velmo {
namespace {

using platform::CGRectMake;

class FPSBoardTest : public ::testing::Test {
protected:
    void SetUp() override { platform::UIScreen::setMain(320, 480, 2); }
    void TearDown() override {
        platform::MainQueue::discardAll();
        platform::ProcessReset::runAll();
    }
    std::shared_ptr<platform::UIView> container(float height) {
        return std::make_shared<platform::UIView>(CGRectMake(0, 0, 320, height));
    }
};

TEST_F(FPSBoardTest, TheLayoutFollowsTheContainersHeight) {
    struct Case {
        float height;
        platform::CGRect rates;
        float textSize;
        float logTop;
    };
    // Lines of 15 and 10 points, grown to hold a line of the system font (17.4 points for 12).
    const Case cases[] = {
        {450, CGRectMake(0, 0, 150, 36), 12, 54},
        {300, CGRectMake(0, 0, 100, 22), 7.5f, 33},
    };
    for (const Case& c : cases) {
        auto view = container(c.height);
        FPSBoardIos board(view);
        EXPECT_EQ(board.fpsLabel().frame(), c.rates) << c.height;
        EXPECT_FLOAT_EQ(board.textSize(), c.textSize) << c.height;
        EXPECT_FLOAT_EQ(board.versionLabel().frame().origin.y, c.rates.size.height) << c.height;
        EXPECT_FLOAT_EQ(board.log().label().frame().origin.y, c.logTop) << c.height;
        EXPECT_FLOAT_EQ(board.log().maxHeight(), c.height - c.logTop) << c.height;
        EXPECT_EQ(board.fpsLabel().text(), "FPS: 0\nDraw: 0");
        EXPECT_EQ(board.versionLabel().text(), "[1.1.2.24082931]");
        EXPECT_EQ(view->subviews().size(), 3u);
    }
}

TEST_F(FPSBoardTest, TheRateLabelChangesOnlyWithItsValuesAndTakesItsColour) {
    FPSBoardIos board(container(450));
    board.updateFPS(0, 0, 0);
    EXPECT_EQ(board.fpsLabelUpdates(), 0);
    // Not in debug mode: no native rate, orange.
    board.updateFPS(-1, 60, 12);
    EXPECT_EQ(board.fpsLabel().text(), "FPS: 60\nDraw: 12");
    EXPECT_EQ(board.fpsLabel().textColor(), (platform::UIColor{1, 0.5f, 0, 1}));
    board.updateFPS(-1, 60, 12);
    EXPECT_EQ(board.fpsLabelUpdates(), 1);
    board.updateFPS(59, 60, 3);
    EXPECT_EQ(board.fpsLabel().text(), "FPS: 59 / 60\nDraw: 3");
    EXPECT_EQ(board.fpsLabel().textColor(), (platform::UIColor{1, 1, 1, 1}));
    board.updateFPS(40, 30, 3);
    EXPECT_EQ(board.fpsLabel().textColor(), (platform::UIColor{1, 1, 0, 1}));
}

TEST_F(FPSBoardTest, ALineLivesFiveWholeSecondsOfFrameTime) {
    FPSBoardIos board(container(450));
    FPSLog& log = board.log();
    for (int i = 0; i < 3; ++i)
        log.update(1.0);
    log.sendLog("error\n", 2);
    EXPECT_EQ(log.displayCount(), 1);
    for (int second = 4; second <= 7; ++second) {
        log.update(1.0);
        EXPECT_EQ(log.displayCount(), 1) << second;
    }
    // A frame of 3 s counts one second: second 8.
    log.update(3.0);
    EXPECT_EQ(log.seconds(), 8);
    EXPECT_EQ(log.displayCount(), 0);
    EXPECT_EQ(log.labelText(), "");
}

TEST_F(FPSBoardTest, LinesThatDoNotFitWaitAndAppearInOrder) {
    FPSBoardIos board(container(300));  // the panel holds 270 points of lines
    FPSLog& log = board.log();
    int sent = 0;
    while (log.lineCount() == size_t(log.displayCount()))
        log.sendLog("line " + std::to_string(sent++) + "\n", 0);
    int shown = log.displayCount();
    log.update(1.0);
    log.update(1.0);
    log.sendLog("last\n", 1);
    EXPECT_EQ(log.lineCount(), size_t(shown + 2));
    EXPECT_EQ(log.labelText().rfind("line 0\n", 0), 0u);
    for (int i = 0; i < 3; ++i)
        log.update(1.0);
    // The lines of second 0 expire, the one waiting with them too; the later one shows.
    EXPECT_EQ(log.labelText(), "last\n");
    EXPECT_EQ(log.displayCount(), 1);
    EXPECT_LE(log.label().frame().size.height, log.maxHeight());
}

TEST_F(FPSBoardTest, TheSwitchMakesAndRemovesTheBoardAndOtherThreadsPostTheirLines) {
    auto view = container(450);
    bool on = false;
    auto system = std::make_unique<FpsBoardSystem>([&] { return on ? view : nullptr; });
    system->addLog("dropped", 2);
    system->update(-1, 60, 1, 0.016);
    EXPECT_EQ(system->board(), nullptr);
    on = true;
    // Before the first tick: the first script's error and the display list's start show.
    system->addLog("load game.js error", 2);
    system->onNativeRenderInitialized();
    ASSERT_NE(system->board(), nullptr);
    EXPECT_EQ(system->board()->log().labelText(), "load game.js error\n");
    EXPECT_EQ(system->board()->fpsLabel().layer().backgroundColor(), (platform::UIColor{0, 1, 0, 0.25f}));
    system->update(-1, 60, 1, 0.016);
    ASSERT_NE(system->board(), nullptr);
    EXPECT_EQ(system->board()->fpsLabel().text(), "FPS: 60\nDraw: 1");
    std::thread([&] { system->addLog("Network Timeout: x", 2); }).join();
    EXPECT_EQ(system->board()->log().lineCount(), 1u);
    platform::MainQueue::drain();
    EXPECT_EQ(system->board()->log().labelText(), "load game.js error\nNetwork Timeout: x\n");
    std::thread([&] { system->addLog("late", 2); }).join();
    system.reset();
    platform::MainQueue::drain();  // nothing left to reach
    EXPECT_TRUE(view->subviews().empty());
    on = false;
}

TEST_F(FPSBoardTest, TheFactorysBoardJoinsTheContainerOfTheContextItWasMadeFor) {
    // No player exists in this process: the container comes from the context the factory was
    // given, and the board goes when the context shows none.
    test::ViewsTestContext context;
    NativeContextFactories factories;
    useFpsBoard(factories);
    std::unique_ptr<ContextFpsBoard> made = factories.fpsBoard(context);
    auto& system = static_cast<FpsBoardSystem&>(*made);
    system.update(-1, 60, 1, 0.016);
    EXPECT_EQ(system.board(), nullptr);
    context.boardContainer = container(450);
    system.update(-1, 60, 1, 0.016);
    ASSERT_NE(system.board(), nullptr);
    EXPECT_FALSE(context.boardContainer->subviews().empty());
    auto shown = context.boardContainer;
    context.boardContainer = nullptr;
    system.update(-1, 60, 1, 0.016);
    EXPECT_EQ(system.board(), nullptr);
    EXPECT_TRUE(shown->subviews().empty());
}

// The board over a container, as it draws: the rates in orange on red, the version, and a warning
// and an error line on the half-black panel.
TEST_F(FPSBoardTest, TheBoardDrawsItsLabelsAndLines) {
    auto view = container(450);
    FPSBoardIos board(view);
    board.updateFPS(-1, 60, 12);
    board.log().sendLog("warning: slow\n", 1);
    board.log().sendLog("error: lost\n", 2);
    auto renderer = platform::UIGraphicsImageRenderer::make(platform::CGSize{160, 130}, 1);
    ASSERT_NE(renderer, nullptr);
    {
        auto context = renderer->makeContext();
        context->fillRect(CGRectMake(0, 0, 160, 130), platform::UIColor{0.2f, 0.4f, 0.6f, 1});
        platform::drawViewHierarchy(*view, *context);
    }
    auto image = renderer->image();
    // Text edges may fall differently with another pango or freetype.
    EXPECT_TRUE(test::matchesGolden(test::Picture{image->width(), image->height(), image->rgba()},
                                    "fps_board.png", 2, 0.01));
}

}  // namespace
}  // namespace velmo
