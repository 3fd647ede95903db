// The player and its display link: start, the frame, pause nesting, the folders of the runtime
// modes, the built-in scripts of each mode, the frame interval, the GL view's resizes and the
// script console button.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "HeadlessGL.h"
#include "RecordingSystems.h"
#include "TestTempDir.h"
#include "ZipTestData.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "runtime/ios/VelmoEAGLView.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"
#include "runtime/ios/VelmoRTRootView.h"
#include "platform/uikit/UIButton.h"
#include "runtime/ios/VelmoRenderTicker.h"
#include "runtime/ios/iOSNativeContext.h"

namespace velmo::test {
namespace {

// Each test gets a fresh home inside a temporary folder, a 40 × 30 main screen at scale 1 and the
// stepped clock. It also gets empty options and recording systems that log into `log` and answer
// script calls through `options`.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        keepMesaDriverLoaded();
        platform::AppFolders::useHome(home.path());
        platform::UIScreen::setMain(40, 30, 1);
        // The clock is a fixture member; TearDown clears the pointer before the member goes away.
        platform::Clock::setCurrent(&clock);
        Options::shared().clear();
        installRecordingSystems(log, options);
    }
    void TearDown() override {
        // existingInstance can return null, so a test that already destroyed its player leaves
        // nothing to do here.
        if (VelmoNativePlayer_ios* p = VelmoNativePlayer_ios::existingInstance())
            p->destroy();
        uninstallRecordingSystems();
        Options::shared().clear();
        platform::Clock::setCurrent(nullptr);
        platform::UIApplication::shared().reset();
        platform::AppFolders::useHome("");
    }
    // The returned reference stays usable only until the test calls destroy on it.
    VelmoNativePlayer_ios& started() {
        VelmoNativePlayer_ios* p = VelmoNativePlayer_ios::getInstance();
        p->start();
        return *p;
    }

    // The window filled red, then what `more` sets on its record, inside the EAGL scope.
    GLContext* redWindow(VelmoNativePlayer_ios& p, const std::function<void()>& more = {}) {
        // GL work happens only between enterEAGLContext and exitEAGLContext. Binding and clearing
        // go through GLStateShadow, so the window's shadow record matches the GL state.
        p.enterEAGLContext();
        GLContext* window = p.getContext()->getGLContext();
        window->makeCurrent();
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, window->getFramebuffer());
        GLStateShadow::clearColor(1, 0, 0, 1);
        GLStateShadow::clear(GL_COLOR_BUFFER_BIT);
        // `more` runs after the red clear while the window is still bound, so any state it sets
        // lands on the window's record.
        if (more)
            more();
        p.exitEAGLContext();
        return window;
    }
    // `seen` becomes the window's pixel (x, y) as it is when the script's tick runs.
    void watchPixelAtTick(int x, int y, uint32_t& seen) {
        // This replaces any earlier onCall hook. The pixel is read while the script's onTick call
        // is running, before that frame's update returns.
        options.onCall = [x, y, &seen](const std::string& name) {
            if (name == "onTick")
                seen = readFramebuffer(x, y, 1, 1).at(0, 0);
        };
    }

    // The home sits one folder down in a folder of this test, so what a hostile cache path could
    // make beside it lands where the test looks and nowhere shared.
    struct NestedHome {
        // `outer` is declared before `dir`, so the temporary folder exists when `dir` is built
        // from it and when the constructor creates it.
        NestedHome() { std::filesystem::create_directory(dir); }
        const std::string& path() const { return dir; }
        std::string operator/(const std::string& rel) const { return dir + "/" + rel; }
        TempDir outer;
        std::string dir = outer / "home";
    } home;
    platform::SteppedClock clock;
    SystemLog log;
    RecordingOptions options;
};

TEST_F(PlayerTest, PausesNestAndAResumeWithoutAPauseDoesNothing) {
    VelmoNativePlayer_ios& p = started();
    NativeContext* c = p.getContext();
    // A resume at pause count 0 must not push the count below zero.
    p.resume();  // nothing to resume
    EXPECT_EQ(c->getPauseCount(), 0);
    p.pause();
    p.pause();
    p.resume();
    // Two pauses need two resumes: after the first resume the context is still paused.
    EXPECT_FALSE(c->isRunning());
    p.resume();
    EXPECT_TRUE(c->isRunning());
    // Only the outermost pause and the last resume reach the script and the sensors. Each shows up
    // once in the filtered log, in that order.
    EXPECT_EQ(log.only({"call onPause", "call onResume", "sensors"}),
              (std::vector<std::string>{"call onPause", "sensors stop", "call onResume",
                                        "sensors restart"}));
}

TEST_F(PlayerTest, TheWindowKeepsItsPictureUntilAFrameDrawsIntoIt) {
    VelmoNativePlayer_ios& p = started();
    GLContext* window = redWindow(p);
    // `seen` starts at 1, which neither expected reading equals, so a tick that never ran fails
    // the check.
    uint32_t seen = 1;
    watchPixelAtTick(0, 0, seen);
    p.update();
    EXPECT_EQ(seen, 0xFF0000FFu) << "a frame that draws nothing still shows the last picture";
    // The clear is deferred. A frame that draws nothing leaves it pending and keeps the red
    // picture.
    EXPECT_TRUE(window->isClearPending()) << "the clear waits for the frame's first drawing";
    EXPECT_EQ(log.only({"advanceScriptFrame"}).size(), 1u);
    // What draws into the window first makes the clear: transparent black.
    options.onCall = [&](const std::string& name) {
        if (name != "onTick")
            return;
        // Calling applyPendingClear directly performs the clear that the frame's first drawing
        // would trigger.
        window->applyPendingClear();
        seen = readFramebuffer(0, 0, 1, 1).at(0, 0);
    };
    p.update();
    EXPECT_EQ(seen, 0u);
    EXPECT_FALSE(window->isClearPending());
}

TEST_F(PlayerTest, TheWindowsClearLeavesTheStateAScriptSetOnTheWindow) {
    VelmoNativePlayer_ios& p = started();
    // The script leaves alpha writes off and a 1 × 1 scissor at the origin. The deferred clear
    // must ignore both while clearing and restore them afterwards.
    GLContext* window = redWindow(p, [] {
        GLStateShadow::colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        GLStateShadow::scissor(0, 0, 1, 1);
        GLStateShadow::enable(GL_SCISSOR_TEST);
    });
    uint32_t seen = 1;
    options.onCall = [&](const std::string& name) {
        if (name != "onTick")
            return;
        window->applyPendingClear();
        // Pixel (10, 10) lies outside the 1 × 1 scissor, so it reads as cleared only if the
        // scissor was lifted for the clear.
        seen = readFramebuffer(10, 10, 1, 1).at(0, 0);
    };
    p.update();
    EXPECT_EQ(seen, 0u) << "the whole window, alpha too, is transparent black";
    const GLStateShadow* record = window->getStateShadow();
    // The record still holds the script's red clear colour and its alpha-off mask, not the
    // transparent black used by the pending clear.
    EXPECT_EQ(std::vector<float>(record->clearColorValue, record->clearColorValue + 4),
              (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(std::vector<int>(record->colorMaskValue, record->colorMaskValue + 4),
              (std::vector<int>{1, 1, 1, 0}));
    p.enterEAGLContext();
    window->makeCurrent();
    // The real GL state agrees with the record: scissor test still enabled and clear colour still
    // red.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLfloat colour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[0], 1.0f);
    p.exitEAGLContext();
}

TEST_F(PlayerTest, ConsoleButtonNeedsTheOptionAndAViewAndTogglesTheView) {
    struct Case {
        const char* option;  // null: unset
        bool giveView;
        bool button;
    };
    const Case cases[] = {
        {nullptr, true, false},
        {"false", true, false},
        {"true", false, false},
        {"true", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.option ? k.option : "unset") + (k.giveView ? " view" : " no view"));
        // Options are cleared per case because start reads them. Each case destroys its player so
        // the next getInstance starts afresh.
        Options::shared().clear();
        if (k.option)
            Options::shared().set("jsConsole", k.option);
        VelmoNativePlayer_ios* p = VelmoNativePlayer_ios::getInstance();
        auto console = std::make_shared<platform::UIView>();
        if (k.giveView)
            p->setJSConsoleView(console);
        p->start();
        VelmoRTRootView& root = *p->getRootView();
        // The button appears only with jsConsole "true" and a console view given before start.
        ASSERT_EQ(root.jsConsoleButtonShown() != nullptr, k.button);
        if (k.button) {
            auto* button = static_cast<platform::UIButton*>(root.jsConsoleButtonShown().get());
            EXPECT_EQ(button->currentTitle(), "JSConsole");
            // The screen is 40 x 30: the corner lies left of and above the origin.
            EXPECT_EQ(button->frame(), platform::CGRectMake(40 - 100 - 25, 30 - 100 - 15, 100, 100));
            EXPECT_EQ(console->superview(), &root);
            EXPECT_EQ(console->frame(), root.bounds());
            EXPECT_TRUE(console->isHidden());
            // Each touch-up-inside toggles the console view's hidden flag, starting from hidden.
            button->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
            EXPECT_FALSE(console->isHidden());
            button->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
            EXPECT_TRUE(console->isHidden());
            // A second view changes nothing: the first button and view stay.
            root.jsConsoleCreateButton(std::make_shared<platform::UIView>());
            EXPECT_EQ(root.jsConsoleViewShown(), console);
            EXPECT_EQ(root.jsConsoleButtonShown().get(), button);
        } else {
            EXPECT_EQ(console->superview(), nullptr);
        }
        p->destroy();
    }
}

// The FPS board shows over whatever the shell puts over the game (its loading image, added to the
// root view after the board's view was made), so the start's errors are seen; touches go through
// it to the views below.
TEST_F(PlayerTest, TheFpsBoardStaysInFrontOfTheShellsLoadingImage) {
    // The board is enabled after start, so its view exists before the loading image is added.
    VelmoNativePlayer_ios* p = VelmoNativePlayer_ios::getInstance();
    p->start();
    p->setFPSBoardEnable(true);
    VelmoRTRootView& root = *p->getRootView();
    std::shared_ptr<platform::UIView> board = p->getContext()->getFpsBoardContainer();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->superview(), &root);
    EXPECT_EQ(board->frame(), root.containerView()->frame());
    auto loadingImage = std::make_shared<platform::UIView>(root.bounds());
    root.addSubview(loadingImage);
    // Asking again returns the very same board view, and it is once more the last, frontmost
    // subview of the root.
    EXPECT_EQ(p->getContext()->getFpsBoardContainer(), board) << "the same view, brought back";
    EXPECT_EQ(root.subviews().back(), board);
    // The hit test at (1, 1) passes through the board to the loading image beneath, so the board
    // takes no touches.
    EXPECT_EQ(root.hitTest(platform::CGPoint{1, 1}), loadingImage.get());
    p->setFPSBoardEnable(false);
    // Disabling the board removes its container entirely.
    EXPECT_EQ(p->getContext()->getFpsBoardContainer(), nullptr);
    p->destroy();
}

TEST_F(PlayerTest, WorkDirectoryFollowsTheModeAndCachePath) {
    struct Case {
        const char* mode;
        const char* cachePath;  // null: none
        std::string expected;
    };
    std::string library = platform::AppFolders::library();
    const Case cases[] = {
        {"0", nullptr, library + "/games/"},
        {"0", "CACHE/", "CACHE/games/"},
        {"0", "CACHE", "CACHE/games/"},
        {"1", "CACHE", "CACHE/"},
        {"2", nullptr, library + "/"},
    };
    for (const Case& k : cases) {
        Options::shared().clear();
        Options::shared().set("runtime.mode", k.mode);
        std::string expected = k.expected;
        if (k.cachePath) {
            // The table's expected values start with the five characters "CACHE". Those are
            // swapped for the absolute path under the home, so "CACHE/games/" becomes home +
            // "/CACHE/games/". Mode 0 appends "games/" to the cache path with one slash whether or
            // not the option ends in one; mode 1 uses the cache path as given.
            std::string cache = home / k.cachePath;
            Options::shared().set("cachePath", cache);
            expected.replace(0, 5, home / "CACHE");
        }
        VelmoNativePlayer_ios& p = started();
        EXPECT_EQ(FileUtils::shared().getWorkDirectory(), expected) << "mode " << k.mode;
        // Destroying the player lets the next case's start build a new player that reads the new
        // options.
        p.destroy();
    }

    // Values from an option table nobody checked: the work folder stays inside the
    // application's folders (relative ones are taken from the Library folder), and what would
    // lead out falls back to the Library folder with a warning.
    std::string homeFolder = platform::AppFolders::home();
    const struct {
        const char* cachePath;
        std::string expected;
    } hostile[] = {
        {"", library + "/games/"},
        {"/", library + "/games/"},
        {"..", homeFolder + "/games/"},
        {"../../x", library + "/games/"},
        {"../Library/../../x", library + "/games/"},
        {"saves/./game", library + "/saves/game/games/"},
        {"/etc", library + "/games/"},
    };
    for (const auto& k : hostile) {
        Options::shared().clear();
        Options::shared().set("cachePath", k.cachePath);
        VelmoNativePlayer_ios& p = started();
        EXPECT_EQ(FileUtils::shared().getWorkDirectory(), k.expected)
            << "cachePath \"" << k.cachePath << "\"";
        p.destroy();
    }
    // A cache path that escaped would have created "x" next to the home, inside the test's outer
    // folder. The test checks that nothing exists there.
    EXPECT_FALSE(std::filesystem::exists(home / "../x")) << "nothing made beside the home";
}

TEST_F(PlayerTest, EachModeEvaluatesItsBuiltInScripts) {
    struct Case {
        const char* mode;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"0",
         {"network loadEntryPage", "evaluate velmo://native/ZXMLParser.js",
          "evaluate velmo://native/WebGame.js", "document ready"}},
        {"1", {"evaluate velmo://native/WAGame.js", "call launch"}},
        {"2",
         {"network loadEntryPage", "evaluate velmo://native/ZXMLParser.js",
          "evaluate velmo://native/WebGame.js", "evaluate velmo://native/WAGame.js",
          "document ready"}},
    };
    for (const Case& k : cases) {
        Options::shared().clear();
        Options::shared().set("runtime.mode", k.mode);
        log.clear();
        VelmoNativePlayer_ios& p = started();
        EXPECT_EQ(log.only({"network loadEntryPage", "evaluate", "call launch", "document ready"}),
                  k.expected)
            << "mode " << k.mode;
        // Mode 2 also points "Entry" at the player's package index URL.
        if (std::string(k.mode) == "2") {
            EXPECT_EQ(Options::shared().getString("Entry", ""), VelmoNativePlayer_ios::kPackageIndexUrl);
        }
        p.destroy();
    }
}

// A package game: the package named by "Entry" is read before the context starts (its game.json
// turns the status bar), and the plug-in runs right after the mini-game adapter.
TEST_F(PlayerTest, PackageModesReadTheirPackageAndRunThePluginAfterTheAdapter) {
    // The package cases need the generated zips; without them the test stops.
    ASSERT_TRUE(ZipTestData::get().ok());
    struct Case {
        const char* mode;
        std::vector<std::string> expected;
    };
    // In both modes plugin.js is evaluated right after WAGame.js and before launch or document
    // ready.
    const Case cases[] = {
        {"1", {"evaluate velmo://native/WAGame.js", "evaluate velmo://native/plugin.js", "call launch"}},
        {"2",
         {"network loadEntryPage", "evaluate velmo://native/ZXMLParser.js", "evaluate velmo://native/WebGame.js",
          "evaluate velmo://native/WAGame.js", "evaluate velmo://native/plugin.js", "document ready"}},
    };
    for (const Case& k : cases) {
        Options::shared().clear();
        Options::shared().set("runtime.mode", k.mode);
        Options::shared().set("Entry", ZipTestData::get().path("game-landscape.zip"));
        Options::shared().set("wx.pluginPath", ZipTestData::get().path("plugin.zip"));
        // The orientation is zeroed so the expected 3 can only come from this start reading
        // game-landscape.zip.
        platform::UIApplication::shared().setStatusBarOrientation(0);
        log.clear();
        VelmoNativePlayer_ios& p = started();
        EXPECT_EQ(log.only({"network loadEntryPage", "evaluate", "call launch", "document ready"}), k.expected)
            << "mode " << k.mode;
        EXPECT_EQ(platform::UIApplication::shared().getStatusBarOrientation(), 3) << "mode " << k.mode;
        p.destroy();
    }
    Options::shared().clear();
}

TEST_F(PlayerTest, FrameIntervalFromTheScriptsFrameRate) {
    struct Case {
        double seconds;
        int interval;
    };
    // Anything at or above 60 fps (and nonsense) runs every frame rather than never.
    const Case cases[] = {{1.0 / 30, 2}, {1.0 / 40, 1}, {1.0 / 20, 3}, {1.0 / 60, 1},
                          {1.0 / 120, 1}, {0.0, 1},     {-1.0, 1},     {NAN, 1}};
    VelmoRenderTicker ticker;
    for (const Case& k : cases) {
        ticker.setAnimationInterval(k.seconds);
        EXPECT_EQ(ticker.getInterval(), k.interval) << k.seconds << " s";
        EXPECT_TRUE(ticker.isRunning());
    }
}

TEST_F(PlayerTest, GLViewResizeInEitherDimensionReachesTheScripts) {
    VelmoNativePlayer_ios& p = started();
    VelmoEAGLView& view = *p.getGLView();
    log.clear();
    // Changing only the height must update the window metrics and notify the scripts.
    view.setFrame(platform::CGRectMake(0, 0, 40, 50));  // the height alone
    EXPECT_EQ(ScreenMetrics::getWindowHeight(), 50);
    view.setFrame(platform::CGRectMake(0, 0, 60, 50));  // the width alone
    EXPECT_EQ(ScreenMetrics::getWindowWidth(), 60);
    view.setFrame(platform::CGRectMake(0, 0, 60, 50));  // unchanged
    // The repeated, unchanged frame adds no onResize call, so exactly the two real changes are
    // logged.
    EXPECT_EQ(log.only({"call onResize"}),
              (std::vector<std::string>{"call onResize 40 50", "call onResize 60 50"}));
}

// The start needs no GL: the window's GL context is made by the first GL work (here the first
// frame's clear), and takes the surface of the view's last layout then.
TEST_F(PlayerTest, TheWindowsGLContextWaitsForTheFirstGLWorkAndTakesTheLastLayout) {
    VelmoNativePlayer_ios& p = started();
    auto* context = static_cast<iOSNativeContext*>(p.getContext());
    // Start creates no window GL context, and a layout alone does not create one either.
    EXPECT_EQ(context->getWindowGLContext(), nullptr);
    VelmoEAGLView& view = *p.getGLView();
    view.setFrame(platform::CGRectMake(0, 0, 60, 50));
    view.layoutSubviews();
    EXPECT_EQ(context->getWindowGLContext(), nullptr) << "a layout alone makes no GL context";
    // The first frame's deferred clear is the first GL work, so it creates the window context.
    p.update();
    IOSWindowGLContext* window = context->getWindowGLContext();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(p.getContext()->getGLContext(), window);
    float scale = p.getContentScaleFactor();
    // The surface uses the last layout's size in points times the content scale, truncated by
    // int().
    EXPECT_EQ(window->getSurfaceWidth(), int(60 * scale));
    EXPECT_EQ(window->getSurfaceHeight(), int(50 * scale));
    p.enterEAGLContext();
    window->makeCurrent();
    GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, window->getFramebuffer());
    // The framebuffer built for that surface must be complete.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    p.exitEAGLContext();
}

TEST_F(PlayerTest, AnEmptyFrameDoesNotTouchTheWindowSurface) {
    VelmoNativePlayer_ios& p = started();
    VelmoEAGLView& view = *p.getGLView();
    auto* window = static_cast<IOSWindowGLContext*>(p.getContext()->getGLContext());
    int width = window->getSurfaceWidth();
    ASSERT_GT(width, 0);
    // A zero-width frame is ignored by the layout: the surface keeps its earlier width.
    view.setFrame(platform::CGRectMake(0, 0, 0, 30));
    view.layoutSubviews();
    EXPECT_EQ(window->getSurfaceWidth(), width);
    // And a frame of zero size neither divides by zero nor stops the loop.
    p.update();
    // A zero-size frame still yields a finite scale, and the context keeps running.
    EXPECT_TRUE(std::isfinite(ScreenMetrics::getScaleX()));
    EXPECT_TRUE(p.getContext()->isRunning());
}

TEST_F(PlayerTest, AReloadRequestMakesTheDisplayLinkBuildANewContext) {
    VelmoNativePlayer_ios& p = started();
    p.startMainLoop();
    NativeContext* first = p.getContext();
    // Requesting a reload does nothing by itself; the display link's next tick acts on it.
    first->requestReload("");
    platform::UIApplication::shared().becomeActive();
    // One tick of the display link, with the application active, handles the reload.
    p.getDirectorCaller()->doCaller();
    EXPECT_NE(p.getContext(), nullptr);
    EXPECT_FALSE(p.getContext()->isReloadRequested());
    // Exactly one context is destroyed, a context exists afterwards with no reload pending, and
    // the display link is still running.
    EXPECT_EQ(log.only({"engine destroyContext"}).size(), 1u);
    EXPECT_TRUE(p.getDirectorCaller()->isRunning());
}

}  // namespace
}  // namespace velmo::test
