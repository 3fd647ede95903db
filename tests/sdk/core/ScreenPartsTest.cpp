// The screens' three parts install apart: each part answers for itself, and a part not installed
// says in its own log line what was asked of it.

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "platform/foundation/ProcessReset.h"
#include "sdk/core/SdkScreens.h"

namespace velmo::test {
namespace {

// A login window that only counts its calls through a reference to the test's counter.
struct LoginOnly final : sdk::SdkLoginWindow {
    explicit LoginOnly(int& calls) : calls(calls) {}
    void loadAlterLoginVC(sdk::LoginWindowSuccess, sdk::CodeFailed) override { ++calls; }
    int& calls;
};

TEST(ScreenPartsTest, EachPartAnswersForItselfAndTheOthersSayWhatWasAsked) {
    // Starts from the default parts; the table below relies on the pay and user centres not being
    // installed.
    platform::ProcessReset::runAll();
    LogCapture log;
    int logins = 0;
    sdk::SdkLoginWindow::install(std::make_unique<LoginOnly>(logins));
    EXPECT_TRUE(log.contains("SDK screens: login window installed"));
    sdk::SdkLoginWindow::shared().loadAlterLoginVC(nullptr, nullptr);
    EXPECT_EQ(logins, 1);
    // The installed part answered, so the default login window wrote no line.
    EXPECT_FALSE(log.contains("QxLoginVC: login window requested"));

    struct Asked {
        std::function<void()> ask;
        const char* line;
    };
    // Each call goes to a part left at its default, which writes its own line naming what was
    // asked.
    const Asked table[] = {
        {[] { sdk::SdkPayCentre::shared().loadToPayVC({}, nullptr, nullptr); }, "QxPayVC: pay centre requested"},
        {[] { sdk::SdkPayCentre::shared().setAlipayResultDic({}); }, "QxPayPlug: Alipay result received"},
        {[] { sdk::SdkUserCentre::shared().presentUserCenter(nullptr); }, "QxSuTabBarVC: user centre requested"},
    };
    for (const Asked& a : table) {
        // The log is cleared so the count reflects this call alone.
        log.clear();
        a.ask();
        EXPECT_EQ(log.count(a.line), 1u) << a.line;
    }
    sdk::SdkLoginWindow::install(nullptr);
    EXPECT_TRUE(log.contains("SDK screens: login window back to the default"));
    sdk::SdkLoginWindow::shared().loadAlterLoginVC(nullptr, nullptr);
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(log.contains("QxLoginVC: login window requested"));
}

}  // namespace
}  // namespace velmo::test
