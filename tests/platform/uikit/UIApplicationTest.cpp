// The application's delegate and life cycle, its switches, alerts and opening URLs with xdg-open.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/XdgOpen.h"

namespace velmo::test {
namespace {

using namespace platform;

// Records the delegate's calls and the notifications in one list.
class RecordingDelegate final : public UIApplicationDelegate {
public:
    // The delegate only holds a reference to the list, so the list must outlive it; the fixture
    // keeps both as members for that reason.
    explicit RecordingDelegate(std::vector<std::string>& log) : log(log) {}
    // What didFinishLaunching returns; the launch test sets it to false to check that launch
    // passes the delegate's answer through.
    bool answer = true;
    bool didFinishLaunching(const Value::Dictionary& options) override {
        // The options are logged as JSON so the expected log can compare them as text: {{"k",
        // "v"}} becomes launch {"k":"v"}.
        log.push_back("launch " + Value(options).toJson());
        return answer;
    }
    void applicationWillResignActive() override { log.push_back("delegate willResignActive"); }
    void applicationDidEnterBackground() override { log.push_back("delegate didEnterBackground"); }
    void applicationWillEnterForeground() override { log.push_back("delegate willEnterForeground"); }
    void applicationDidBecomeActive() override { log.push_back("delegate didBecomeActive"); }
    void applicationWillTerminate() override { log.push_back("delegate willTerminate"); }

private:
    std::vector<std::string>& log;
};

class UIApplicationTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
    // log is declared above delegate, so it is built first and the delegate's reference points at
    // a live vector.
    RecordingDelegate delegate{log};
    std::vector<NotificationCenter::ObserverId> observers;

    // The shared application is reset so no delegate or switch leaks in from an earlier test. Each
    // of the five life-cycle notifications is then recorded as "posted <name>" in the same list as
    // the delegate calls, so their relative order can be checked.
    void SetUp() override {
        UIApplication::shared().reset();
        for (const char* name : {UIApplicationDidBecomeActiveNotification, UIApplicationWillResignActiveNotification,
                                 UIApplicationDidEnterBackgroundNotification,
                                 UIApplicationWillEnterForegroundNotification, UIApplicationWillTerminateNotification})
            observers.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this, name](const Notification&) { log.push_back(std::string("posted ") + name); }));
    }
    // The observers capture this, so they are removed before the fixture goes away; reset then
    // drops the delegate pointer, which points into this fixture.
    void TearDown() override {
        for (auto id : observers)
            NotificationCenter::defaultCenter().removeObserver(id);
        UIApplication::shared().reset();
    }
};

TEST_F(UIApplicationTest, LaunchAnswersWhatTheDelegateAnswers) {
    auto& app = UIApplication::shared();
    // Without a delegate nothing is logged, which is why the expected log below has two entries
    // for three launches.
    EXPECT_FALSE(app.launch({})) << "no delegate, no launch";
    app.setDelegate(&delegate);
    EXPECT_TRUE(app.launch({{"k", "v"}}));
    delegate.answer = false;
    EXPECT_FALSE(app.launch({}));
    EXPECT_EQ(log, (std::vector<std::string>{R"(launch {"k":"v"})", "launch {}"}));
}

TEST_F(UIApplicationTest, EachEventReachesTheDelegateBeforeItsNotification) {
    auto& app = UIApplication::shared();
    app.setDelegate(&delegate);
    app.becomeActive();
    app.becomeActive();  // nothing changes, nothing is said
    // Going to the background from active first resigns active and then enters the background,
    // each step with its own notification; the repeat on the next line adds nothing.
    app.enterBackground();
    app.enterBackground();
    // Entering the foreground does not by itself make the application active again; that takes the
    // separate becomeActive that follows.
    app.enterForeground();
    app.becomeActive();
    app.terminate();
    // Every pair puts the delegate call first and its notification second.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "delegate didBecomeActive", std::string("posted ") + UIApplicationDidBecomeActiveNotification,
                       "delegate willResignActive", std::string("posted ") + UIApplicationWillResignActiveNotification,
                       "delegate didEnterBackground", std::string("posted ") + UIApplicationDidEnterBackgroundNotification,
                       "delegate willEnterForeground",
                       std::string("posted ") + UIApplicationWillEnterForegroundNotification,
                       "delegate didBecomeActive", std::string("posted ") + UIApplicationDidBecomeActiveNotification,
                       "delegate willTerminate", std::string("posted ") + UIApplicationWillTerminateNotification}));
}

TEST_F(UIApplicationTest, SwitchesAreKeptAndResetGoesBack) {
    auto& app = UIApplication::shared();
    app.setDelegate(&delegate);
    app.setStatusBarHidden(true);
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isStatusBarHidden());
    EXPECT_TRUE(app.isIdleTimerDisabled());
    // reset turns both switches back to false and drops the delegate, which the fixture's SetUp
    // and TearDown rely on.
    app.reset();
    EXPECT_FALSE(app.isStatusBarHidden());
    EXPECT_FALSE(app.isIdleTimerDisabled());
    EXPECT_EQ(app.delegate(), nullptr);
}

TEST_F(UIApplicationTest, OpenURLGoesToTheHostsOpener) {
    std::vector<std::string> opened;
    // The opener's boolean becomes openURL's result. rfind at position 0 is a prefix test, so only
    // strings starting with "https:" are accepted.
    UIApplication::shared().setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return url.rfind("https:", 0) == 0;
    });
    EXPECT_TRUE(UIApplication::shared().openURL("https://a.example/"));
    EXPECT_FALSE(UIApplication::shared().openURL("http://b.example/"));
    // Both URLs reach the opener, so the refusal of the http URL comes from the opener and not
    // from openURL.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://a.example/", "http://b.example/"}));
}

TEST(UIAlertViewTest, ShownByThePresenterElseWrittenToTheLog) {
    LogCapture capture;
    // With no presenter set, the alert is written to the log with its title and message.
    UIAlertView::show("提示", "登录失败", "确定");
    EXPECT_TRUE(capture.contains("alert: 提示: 登录失败"));
    std::vector<std::string> shown;
    UIAlertView::setPresenter([&](const std::string& t, const std::string& m, const std::string& b) {
        shown.push_back(t + "|" + m + "|" + b);
    });
    UIAlertView::show("t", "m", "b");
    // The presenter captures a local vector, so it is cleared before the test returns.
    UIAlertView::setPresenter(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"t|m|b"}));
}

// ---------------------------------------------------------------------------------------------
// xdg-open, with a stand-in launcher on PATH that writes its arguments, one a line.

class XdgOpenTest : public ::testing::Test {
protected:
    TempDir dir;
    // PATH is saved when the member is built, before SetUp replaces it, so TearDown can restore
    // it; an unset PATH comes back as an empty one.
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";

    // With PATH holding only the temporary directory, the only xdg-open that can be found is the
    // one installLauncher writes, and before that call there is none.
    void SetUp() override { setenv("PATH", dir.path().c_str(), 1); }
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    // Writes a shell script named xdg-open that prints each of its arguments on its own line into
    // dir/args. The 0755 mode adds the execute bits, without which the script could not be run.
    void installLauncher() {
        std::string path = dir / "xdg-open";
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (dir / "args")
                            << "\"\n";
        chmod(path.c_str(), 0755);
    }
};

TEST_F(XdgOpenTest, TheUrlIsOneArgumentThatNoShellInterprets) {
    installLauncher();
    // The URL holds command substitution, backticks, a semicolon and quotes. Had it gone through a
    // shell, touch would create x, and the args file would hold split or changed lines.
    const std::string url = "https://a.example/p?q=1&r=$(touch x)`id`;echo 'x' \"y\" z";
    ASSERT_TRUE(openURLWithXdgOpen(url));
    // The launch is counted, and the args file is read only after this call.
    EXPECT_EQ(reapXdgOpenLaunches(true), 1);
    // The whole URL followed by exactly one newline shows it arrived as a single, unchanged
    // argument.
    EXPECT_EQ(fileContents(dir / "args"), url + "\n");
    EXPECT_FALSE(std::ifstream(dir / "x").good()) << "nothing in the URL ran";
}

TEST_F(XdgOpenTest, RefusedWithoutXdgOpenOrForAnOptionLikeUrl) {
    LogCapture capture;
    EXPECT_FALSE(openURLWithXdgOpen("https://a.example/"));
    EXPECT_TRUE(capture.contains("xdg-open is not installed"));
    installLauncher();
    // An argument starting with "-" and an empty string are refused even with a launcher present,
    // so neither can be taken as an option.
    EXPECT_FALSE(openURLWithXdgOpen("--manual"));
    EXPECT_FALSE(openURLWithXdgOpen(""));
    // Zero launches confirms that none of the three refusals started a process.
    EXPECT_EQ(reapXdgOpenLaunches(true), 0) << "nothing was started";
}

}  // namespace
}  // namespace velmo::test
