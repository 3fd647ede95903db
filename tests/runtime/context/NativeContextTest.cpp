// The native context's frame, states, pause and teardown, read from recording fakes.

#include <gtest/gtest.h>

#include "HeadlessGL.h"
#include "RecordingSystems.h"
#include "TestAttachment.h"
#include "platform/foundation/Clock.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/Options.h"
#include "runtime/core/TaskPool.h"
#include "runtime/dom/HTMLCanvasElement.h"
#include "runtime/graphics/GLContext.h"

namespace velmo::test {
namespace {

// Adds giveWindow so a test can choose whether the context has a window GL context; make calls it
// before init.
class TestContext : public NativeContext {
public:
    void giveWindow() {
        setWindowGLContext([] { return std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes); });
    }
};

// The main canvas's context, whose frame reaches the window or not, as the test says.
class TestCanvas final : public CanvasRenderingContext {
    VELMO_NATIVE_CLASS(TestCanvas, CanvasRenderingContext)

    SystemLog* log = nullptr;
    // make points this at the context's own GL context before any tick runs.
    GLContext* window = nullptr;
    bool draws = true;
    uint32_t contextType() const override { return kType2d; }
    void resize(int32_t, int32_t) override {}
    std::string toDataURL() override { return {}; }
    // Logs "canvas present" and, when draws is set, marks the window as having content. Tests turn
    // draws off to get a frame that reaches no window, which keeps a starting game starting and
    // decides the running present rule.
    void prepareFrame() override {
        log->add("canvas present");
        if (draws)
            window->setHasContent(true);
    }
};

class NativeContextTest : public HeadlessGLTest {
protected:
    // The stepped clock goes in first so every time read during init is under the test's control.
    // Options are cleared so a runtime.mode set by an earlier test does not leak. The recording
    // factories go in before any context is made, so its systems are the fakes.
    void SetUp() override {
        HeadlessGLTest::SetUp();
        platform::Clock::setCurrent(&clock);
        Options::shared().clear();
        installRecordingSystems(log, options);
    }
    // Stops with true before uninstalling, so teardown still writes into live fakes; stop(true)
    // also clears Options, as StopTearsDownInItsOrder shows. The rest undoes SetUp in reverse.
    void TearDown() override {
        if (context) {
            context->stop(true);
            context.reset();
        }
        uninstallRecordingSystems();
        Options::shared().clear();
        platform::Clock::setCurrent(nullptr);
        HeadlessGLTest::TearDown();
    }
    // Builds the context, optionally gives it a window, initialises it, then registers the test
    // canvas as the main canvas. Clearing the log last leaves only the lines the test itself
    // causes. Replacing context destroys an earlier one, which the caller stops first, as
    // TheFirstFailureBeforeTheGameRunsIsKept does.
    TestContext& make(bool window = true) {
        context = std::make_unique<TestContext>();
        if (window)
            context->giveWindow();
        context->init();
        canvas.log = &log;
        canvas.window = context->getGLContext();
        canvasElement.context = &canvas;
        context->makeMainCanvas(&canvasElement);
        log.clear();
        return *context;
    }

    platform::SteppedClock clock;
    SystemLog log;
    RecordingOptions options;
    TestCanvas canvas;
    HTMLCanvasElement canvasElement;
    std::unique_ptr<TestContext> context;
};

// A completion posted before the tick runs after tickPendingReject and before onTick. onTick gets
// 0 because the stepped clock has not moved, and the canvas present comes before the splash draw.
TEST_F(NativeContextTest, TickRunsItsStepsInTheFixedOrder) {
    TestContext& c = make();
    TaskPool::postToMainThread([&] { log.add("completion"); });
    EXPECT_TRUE(c.tick(1.0f / 60));
    std::vector<std::string> expected = {
        "fpsBoard update", "tickPendingReject", "completion",  "call onTick 0",
        "audio update",    "timers update",     "canvas present", "splash draw",
    };
    // only keeps lines in log order, so this checks order as well as presence.
    EXPECT_EQ(log.only({"fpsBoard", "tickPendingReject", "completion", "call", "audio", "timers",
                        "canvas", "splash draw"}),
              expected);
    EXPECT_EQ(c.getFrames(), 1u);
}

// A reload request ends the tick right after tickPendingReject, yet tick still returns true; the
// requested URL becomes the Entry option.
TEST_F(NativeContextTest, ReloadRequestShortCutsTheTickBeforeCompletions) {
    TestContext& c = make();
    TaskPool::postToMainThread([&] { log.add("completion"); });
    c.requestReload("http://example.test/next.html");
    EXPECT_TRUE(c.tick(0.016f));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"fpsBoard update", "tickPendingReject"}));
    EXPECT_EQ(Options::shared().getString("Entry", ""), "http://example.test/next.html");
    // The completion is still listed: the reloaded context's pool is a new one, this one drops it.
    EXPECT_EQ(TaskPool::mainThreadTaskCount(), 1u);
}

// Pausing from inside a completion ends the tick before onTick and the canvas present. tick still
// returns true, and onPause is called once.
TEST_F(NativeContextTest, ACompletionThatPausesStopsTheTickBeforeOnTick) {
    TestContext& c = make();
    TaskPool::postToMainThread([&] { c.pause(); });
    EXPECT_TRUE(c.tick(0.016f));
    EXPECT_TRUE(log.only({"call onTick", "canvas"}).empty());
    EXPECT_EQ(log.only({"call onPause"}).size(), 1u);
}

// The budget is one frame: 0.016 s is 16 ms, and the first completion moves the clock 17 ms. The
// completion it posts is therefore left for the next tick.
TEST_F(NativeContextTest, CompletionDrainKeepsToItsBudget) {
    TestContext& c = make();
    // The first completion takes longer than a frame and posts a second: that one waits.
    TaskPool::postToMainThread([&] {
        log.add("slow completion");
        clock.advanceMicros(17000);
        TaskPool::postToMainThread([&] { log.add("late completion"); });
    });
    c.tick(0.016f);
    EXPECT_EQ(log.only({"slow", "late"}), (std::vector<std::string>{"slow completion"}));
    log.clear();
    c.tick(0.016f);
    EXPECT_EQ(log.only({"slow", "late"}), (std::vector<std::string>{"late completion"}));
}

// runtime.mode 1 starts in the starting state, where a frame without content is still presented
// and the state stays. Once content arrives the state becomes running; that is told to the shell
// once and finishes the splash once.
TEST_F(NativeContextTest, StartingBecomesRunningOnceAtTheFirstFrameWithContent) {
    Options::shared().set("runtime.mode", "1");
    TestContext& c = make();
    canvas.draws = false;
    EXPECT_TRUE(c.tick(0.016f));  // starting: every frame is presented
    EXPECT_EQ(c.getState(), kStateStarting);
    canvas.draws = true;
    c.tick(0.016f);
    c.tick(0.016f);
    EXPECT_EQ(c.getState(), kStateRunning);
    EXPECT_EQ(log.only({"shell"}),
              (std::vector<std::string>{"shell @onState {\"state\":\"running\"}"}));
    EXPECT_EQ(log.only({"splash finish"}).size(), 1u);
}

// Modes 1 and 2 announce starting to the shell before the engine inits. 0 and the unknown 3 both
// read as mode 0 and announce nothing. The loop builds each context itself, without window or
// canvas, and stops it before the next.
TEST_F(NativeContextTest, PackageModesAreStartingBeforeAnyScriptRuns) {
    struct Case {
        const char* mode;
        int expectedMode;
        bool starting;
    };
    for (const Case& k : {Case{"1", 1, true}, Case{"2", 2, true}, Case{"0", 0, false},
                          Case{"3", 0, false}}) {
        Options::shared().set("runtime.mode", k.mode);
        context = std::make_unique<TestContext>();
        context->init();
        EXPECT_EQ(int(context->getMode()), k.expectedMode) << "runtime.mode " << k.mode;
        auto order = log.only({"shell", "engine init"});
        if (k.starting) {
            EXPECT_EQ(order, (std::vector<std::string>{"shell @onState {\"state\":\"starting\"}",
                                                       "engine init"}));
        } else {
            EXPECT_EQ(order, (std::vector<std::string>{"engine init"}));
        }
        context->stop(false);
        context.reset();
        log.clear();
    }
}

TEST_F(NativeContextTest, PresentRuleWhileRunning) {
    // With a render context attached and the game running, a frame whose animation frames ran
    // but drew nothing into the window is not presented.
    struct Case {
        bool attached, ranFrame, content;
        bool present;
    };
    // Only the second row is not presented: attached, animation frames ran, and the window got no
    // content. Without an attachment, or when onTick reports that no frames ran, the frame is
    // presented.
    const Case cases[] = {
        {true, true, true, true},   {true, true, false, false}, {true, false, false, true},
        {false, true, false, true}, {false, false, false, true},
    };
    Options::shared().set("runtime.mode", "1");
    TestContext& c = make();
    // With mode 1 and drawing on, the first tick already has content, so every later tick goes by
    // the running rule.
    c.tick(0.016f);  // content: running from here on
    ASSERT_EQ(c.getState(), kStateRunning);
    TestAttachment attachment;
    for (const Case& k : cases) {
        // Content is cleared before each case so one case's drawing does not count for the next.
        c.getGLContext()->setHasContent(false);
        c.getGLContext()->setAttached(k.attached ? &attachment : nullptr);
        options.tickResult = k.ranFrame;
        canvas.draws = k.content;
        EXPECT_EQ(c.tick(0.016f), k.present)
            << "attached " << k.attached << " ranFrame " << k.ranFrame << " content " << k.content;
    }
    // Detached before attachment leaves scope, since TearDown still stops this context.
    c.getGLContext()->setAttached(nullptr);
}

// Setting the same state twice tells the shell once. A load failure goes out as @onError rather
// than @onState, keeping url and code (as a string) and dropping path.
TEST_F(NativeContextTest, StateChangesAreToldOnceAndLoadFailureSendsOnError) {
    TestContext& c = make();
    c.setState(kStateStarting);
    c.setState(kStateStarting);
    c.setState(kStateLoadFailed, "{\"url\":\"http://x/\",\"path\":\"/tmp/x\",\"code\":404}");
    EXPECT_EQ(log.only({"shell"}),
              (std::vector<std::string>{
                  "shell @onState {\"state\":\"starting\"}",
                  "shell @onError {\"error\":\"load\",\"url\":\"http://x/\",\"code\":\"404\"}"}));
}

// A game that never ran is told by the first thing that went wrong before it ran; nothing that
// fails once it runs is kept.
TEST_F(NativeContextTest, TheFirstFailureBeforeTheGameRunsIsKept) {
    Options::shared().set("runtime.mode", "1");
    TestContext& c = make();
    canvas.draws = false;
    c.tick(0.016f);
    // While starting, only the first failure and its url are kept; the second call changes
    // nothing.
    c.noteStartFailure("the script http://g/a.js did not load: HTTP 404", "http://g/a.js");
    c.noteStartFailure("Uncaught Error: later");
    EXPECT_EQ(c.getStartFailure(), "the script http://g/a.js did not load: HTTP 404");
    EXPECT_EQ(c.getStartFailureUrl(), "http://g/a.js");

    context->stop(false);
    context.reset();
    // make reuses the fixture's canvas, now pointed at the new context's GL context.
    TestContext& ran = make();
    canvas.draws = true;
    ran.tick(0.016f);
    ASSERT_EQ(ran.getState(), kStateRunning);
    // Once running, a failure is not recorded, so the kept text stays empty.
    ran.noteStartFailure("Uncaught Error: after the start");
    EXPECT_EQ(ran.getStartFailure(), "");
}

// The started message waits for presented frames. None goes out on the first tick; once the
// present counter reports a rounded rate of at least 1, it goes out once across two ticks.
TEST_F(NativeContextTest, GameStartedIsToldOnceWhenFramesArePresented) {
    TestContext& c = make();
    FpsCounter& presents = c.getPresentCounter();
    c.tick(0.016f);
    EXPECT_TRUE(log.only({"shell @velmoGameStarted"}).empty()) << "no frame presented yet";
    // 61 presents a second apart by 1/60 s: a measured rate of 60.
    for (int i = 0; i <= 60; ++i)
        presents.update(timeval{10 + i * 16667 / 1000000, suseconds_t(i * 16667 % 1000000)});
    ASSERT_GE(presents.getRoundedFps(), 1);
    c.tick(0.016f);
    c.tick(0.016f);
    // Outside debug mode the native rate is not measured: -1.
    EXPECT_EQ(log.only({"shell @velmoGameStarted"}),
              (std::vector<std::string>{"shell @velmoGameStarted -1"}));
}

// Pause reaches network, audio, the scripts and the splash in that order, and resume follows the
// same order; isRunning follows both.
TEST_F(NativeContextTest, PauseAndResumeReachEverySystem) {
    TestContext& c = make();
    c.pause();
    EXPECT_FALSE(c.isRunning());
    c.resume();
    EXPECT_TRUE(c.isRunning());
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "network pause", "audio pause", "call onPause", "splash pause",
                             "network resume", "audio resume", "call onResume", "splash resume"}));
}

// Teardown runs splash, script engine, timers, network, document, audio, text input, then image
// cache. The engine's context is destroyed before the engine is deleted, the network is stopped
// before deletion, and the document is reset first. A second stop with true clears Options.
TEST_F(NativeContextTest, StopTearsDownInItsOrder) {
    TestContext& c = make();
    c.stop(false);
    EXPECT_EQ(c.getState(), kStateStopped);
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "splash deleted", "engine destroyContext", "engine deleted",
                             "timers deleted", "network stop", "network deleted", "document reset",
                             "document deleted", "audio deleted", "textInput deleted",
                             "imageCache deleted"}));
    Options::shared().set("kept", "yes");
    c.stop(true);
    EXPECT_FALSE(Options::shared().has("kept"));
    context.reset();
}

// With every factory empty and no window, tick and sendTickEvent still return true, and nothing is
// logged.
TEST_F(NativeContextTest, TickSkipsEveryAbsentSystem) {
    uninstallRecordingSystems();
    TestContext& c = make(false);
    EXPECT_TRUE(c.tick(0.016f));
    EXPECT_TRUE(c.sendTickEvent());
    EXPECT_EQ(log.lines, std::vector<std::string>{});
}

}  // namespace
}  // namespace velmo::test
