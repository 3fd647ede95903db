// The launch, the device id, life-cycle forwarding, the loading image and the caches folder.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ShellFixture.h"

namespace velmo::test {
namespace {

// The names the shell registers handlers under at launch, in order; the online launch expects
// exactly this sequence.
const std::vector<std::string> kHandlerOrder = {
    "sendToNative", "@onState",   "@onError",   "@onJSError",         "@cleanCache", "@SwitchAccount",
    "@openUrl",     "@onCopy",    "@adJustData", "@reportInfo",       "@initializationSDK",
    "@restartApp",  "@onClickPay", "@onClickLogin", "@onTips",        "@onShowDialog",
};

// Turns each name into the event the recording runtime logs when that handler is registered.
std::vector<std::string> registrations() {
    std::vector<std::string> events;
    for (const auto& name : kHandlerOrder)
        events.push_back("setExternalInterface " + name);
    return events;
}

TEST_F(ShellTest, OnlineLaunchRunsEveryStepInOrder) {
    useClient(R"({"init": {"error": 0, "msg": "ok"}})");
    makeDelegate();
    // The launch returns true at once. Everything recorded up to the loading image must appear in
    // exactly this order.
    ASSERT_TRUE(delegate->didFinishLaunching({{"from", "test"}}));
    std::vector<std::string> expected = {
        "applyConfig showFPS=0 fpsLogTime=30 disableNativeRender=0 clearCache=0 loadingTimeout=0 useCutout=1",
        "attachRootViewController"};
    auto handlers = registrations();
    expected.insert(expected.end(), handlers.begin(), handlers.end());
    expected.insert(expected.end(), {
        "getNetworkState",
        "setStatusBarHidden 1",
        "setIdleTimerDisabled 1",
        "startGame http://127.0.0.1:8000/index.html (device id kept)",
        "showLoadingImage " + (dir / "bundle/bg.jpg"),
    });
    EXPECT_EQ(record.events, expected);
    // The client sees exactly one init call during the launch.
    EXPECT_EQ(client->callLog(), (std::vector<std::string>{"initWithConfig 12345678 12345678901234567890123456789012"}));
    // The client answers through the main queue, so its success line appears only after drain().
    EXPECT_FALSE(log.contains("初始化成功")) << "the client answers after the launch";
    drain();
    EXPECT_TRUE(log.contains("初始化成功"));
}

TEST_F(ShellTest, RefusedViewControllerEndsTheLaunch) {
    makeDelegate();
    // A runtime that refuses the view controller ends the launch right after the attach attempt:
    // false is returned, and no handler is registered and no client call made.
    runtime->acceptsViewController = false;
    EXPECT_FALSE(delegate->didFinishLaunching({}));
    EXPECT_EQ(record.events.back(), "attachRootViewController");
    EXPECT_FALSE(ExternalInterface::callNative("@onClickLogin", "")) << "no handler is registered";
    EXPECT_TRUE(client->callLog().empty());
}

TEST_F(ShellTest, OfflineLaunchWaitsAndThenRunsTheWholeLaunchOnce) {
    useClient(R"({"init": {"error": 0}})");
    makeDelegate("NotReachable");
    ASSERT_TRUE(delegate->didFinishLaunching({}));
    // Offline, the launch stops after installing the network callback, yet the handlers are
    // already registered.
    EXPECT_EQ(record.events.back(), "setNetworkStatusChangeCallback");
    EXPECT_TRUE(ExternalInterface::callNative("sendToNative", "x")) << "the handlers are registered at once";
    // Draining and clearing leaves only what the network changes cause to be checked. No device id
    // has been made yet.
    drain();
    record.events.clear();
    record.sent.clear();
    EXPECT_TRUE(delegate->deviceId().empty());
    EXPECT_TRUE(client->callLog().empty());

    // Still unreachable: nothing is recorded.
    runtime->networkCallback("NotReachable");
    drain();
    EXPECT_TRUE(record.events.empty());
    // The first reachable state queues the rest of the launch, and the later WiFi change adds
    // nothing. One drain runs it exactly once.
    runtime->networkCallback("ReachableViaWWAN");
    EXPECT_TRUE(record.events.empty()) << "the rest of the launch is queued on the main queue";
    runtime->networkCallback("ReachableViaWiFi");  // a later change starts nothing again
    drain();
    EXPECT_EQ(record.events, (std::vector<std::string>{"setStatusBarHidden 1", "setIdleTimerDisabled 1",
                                                       "startGame http://127.0.0.1:8000/index.html (device id kept)",
                                                       "showLoadingImage " + (dir / "bundle/bg.jpg")}));
    EXPECT_EQ(client->callLog().size(), 1u) << "the aggregation client starts too";
    EXPECT_TRUE(log.contains("初始化成功"));
}

TEST_F(ShellTest, EntryUrlMustComeOverTlsUnlessItIsLocal) {
    struct Case {
        const char* url;
        bool started;
    } cases[] = {
        {"https://game.example/index.html", true},
        {"http://127.0.0.1:8000/index.html", true},
        {"http://localhost/index.html", true},
        {"http://[::1]:8080/", true},
        {"http://game.example/index.html", false},
        {"http://127.0.0.1.evil.example/", false},
        {"http://localhost.evil.example/", false},
        // The host is judged exactly: user information or a backslash leaves it to the reader.
        {"http://evil.example\\@localhost/", false},
        {"http://evil.example@localhost/", false},
        {"http://[::1].evil.example/", false},
        {"http://[::1]evil/", false},
        {"http://localhost:80x/", false},
        {"http://[::1]/", true},
        {"ftp://game.example/index.html", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh delegate with only the entry URL changed. A URL either starts the
        // game or logs a refusal, never both.
        record.events.clear();
        ShellSettings settings = testSettings();
        settings.entryUrl = c.url;
        auto r = std::make_unique<RecordingRuntime>(record, *defaults);
        delegate = std::make_unique<AppDelegate>(std::move(r), host, settings, *defaults, dir / "bundle", dir / "Caches");
        ASSERT_TRUE(delegate->didFinishLaunching({}));
        bool started = std::any_of(record.events.begin(), record.events.end(),
                                   [](const std::string& e) { return e.rfind("startGame", 0) == 0; });
        EXPECT_EQ(started, c.started) << c.url;
        EXPECT_EQ(log.contains("entry URL refused"), !c.started) << c.url;
        // Cleared per case, so one URL's refusal line cannot count for the next.
        log.clear();
    }
}

TEST_F(ShellTest, NetworkCallbackAfterTheDelegateEndedDoesNothing) {
    makeDelegate("NotReachable");
    ASSERT_TRUE(delegate->didFinishLaunching({}));
    // The callback is copied out so it can still be called after the delegate is gone.
    auto callback = runtime->networkCallback;
    delegate.reset();
    callback("ReachableViaWiFi");
    drain();
    // The late call must not launch anything: the last event stays the runtime's destroy.
    EXPECT_EQ(record.events.back(), "destroy");
}

TEST_F(ShellTest, DeviceIdIsMadeOnceAndKeptAcrossRuns) {
    launch();
    std::string first = delegate->deviceId();
    // A fresh id is 36 characters long.
    EXPECT_EQ(first.size(), 36u);
    delegate.reset();
    // The next run reads the defaults file anew.
    defaults = std::make_unique<platform::UserDefaults>(dir / "defaults.json");
    launch();
    EXPECT_EQ(delegate->deviceId(), first);
}

TEST_F(ShellTest, LifeCycleReachesTheClientFirstAndPausesOnlyInTheBackground) {
    launch();
    delegate->applicationWillResignActive();
    delegate->applicationDidEnterBackground();
    delegate->applicationWillEnterForeground();
    delegate->applicationDidBecomeActive();
    delegate->applicationWillTerminate();
    EXPECT_TRUE(delegate->handleOpenURL("scheme://safepay/?x=1"));
    EXPECT_TRUE(delegate->openURL("scheme://a", "com.source", {}));
    EXPECT_TRUE(delegate->continueUserActivity("browsing"));
    // Only background and foreground entry reach the runtime, each after the client heard of it.
    // Resign, become-active and terminate pause nothing.
    EXPECT_EQ(record.events, (std::vector<std::string>{"pause after client applicationDidEnterBackground",
                                                       "resume after client applicationWillEnterForeground"}));
    // The first client call is the launch's init, so it is skipped.
    std::vector<std::string> calls(client->callLog().begin() + 1, client->callLog().end());
    // Both open-URL forms reach the client; the user activity returns true but leaves no client
    // call.
    EXPECT_EQ(calls, (std::vector<std::string>{"applicationWillResignActive", "applicationDidEnterBackground",
                                               "applicationWillEnterForeground", "applicationDidBecomeActive",
                                               "applicationWillTerminate", "openURL scheme://safepay/?x=1",
                                               "openURL scheme://a com.source"}));
}

TEST_F(ShellTest, HidingTheLoadingViewBeforeShowingItDoesNothing) {
    makeDelegate();
    delegate->hideLoadingView();
    // Hiding before any show records nothing. The second hide after a show records nothing either.
    EXPECT_TRUE(record.events.empty());
    delegate->showLoadingView();
    delegate->hideLoadingView();
    delegate->hideLoadingView();
    EXPECT_EQ(record.events, (std::vector<std::string>{"showLoadingImage " + (dir / "bundle/bg.jpg"), "removeLoadingImage"}));
}

TEST_F(ShellTest, DestroyingTheDelegateDestroysTheRuntime) {
    launch();
    delegate.reset();
    // launch() leaves no events behind, so destroy is the only one after the reset.
    EXPECT_EQ(record.events, (std::vector<std::string>{"destroy"}));
}

// ---------------------------------------------------------------------------------------------
// Caches folder

namespace fs = std::filesystem;

// Writes n bytes of 'x', creating parent folders, so cache sizes are exact.
void writeBytes(const std::string& path, size_t n) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(n, 'x');
}

TEST_F(ShellTest, EmptyCachesFolder) {
    makeDelegate();
    fs::create_directories(dir / "Caches");
    // An existing but empty folder: size 0, a file count of 0 from both the clear and the size
    // calls, and no clearing line.
    delegate->removeCache();
    EXPECT_EQ(delegate->calculateCache(), 0.0);
    EXPECT_EQ(log.count("文件数：0"), 2u);
    EXPECT_FALSE(log.contains("清除"));
}

TEST_F(ShellTest, CacheSizeAndClearingStayInsideTheFolder) {
    makeDelegate();
    writeBytes(dir / "Caches/a.bin", 1024 * 1024);
    writeBytes(dir / "Caches/games/x/b.bin", 512 * 1024);
    writeBytes(dir / "outside/keep.bin", 3 * 1024 * 1024);
    fs::create_symlink(dir / "outside", dir / "Caches/link");
    // 1 MiB plus 0.5 MiB inside the folder gives 1.5, the size in megabytes. The 3 MiB reached
    // through the symlink is not counted.
    EXPECT_DOUBLE_EQ(delegate->calculateCache(), 1.5) << "a link is not followed";
    EXPECT_TRUE(log.contains("文件数：5"));  // a.bin, games, games/x, games/x/b.bin, link
    log.clear();
    delegate->removeCache();
    // Clearing removes the link itself, not the folder it points to.
    EXPECT_TRUE(fs::is_empty(dir / "Caches"));
    EXPECT_TRUE(fs::exists(dir / "outside/keep.bin"));
    // games/x and games/x/b.bin went with games: no line for them.
    EXPECT_EQ(log.count("清除成功"), 3u);
}

TEST_F(ShellTest, CleanCacheMessageClearsTheCaches) {
    launch();
    writeBytes(dir / "Caches/c.bin", 10);
    // The game's message is logged on arrival and clears the whole folder.
    fromGame("@cleanCache", "");
    EXPECT_TRUE(log.contains("Get @cleanCache: "));
    EXPECT_TRUE(fs::is_empty(dir / "Caches"));
}

}  // namespace
}  // namespace velmo::test
