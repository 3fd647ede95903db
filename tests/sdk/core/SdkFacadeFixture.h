#pragma once
// The SDK over its loopback server (SdkServerFixture) with the pieces the facade, the start-up and
// the helper button need: a stepped process clock, a 375 × 667 screen with a key window, the
// SDK's own resource bundle, a URL recorder, the log, and screens that record what was asked of
// them and keep the blocks they were given, so a test can answer as the screen would.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "LogCapture.h"
#include "ScreenDriver.h"
#include "SdkServerFixture.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/uikit/RecordingURLOpener.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/SdkScreens.h"

namespace velmo::test {

struct RecordingScreens final : sdk::SdkLoginWindow, sdk::SdkPayCentre, sdk::SdkUserCentre {
    struct Log {
        std::vector<std::string> calls;
        sdk::LoginWindowSuccess loginSuccess;
        sdk::CodeFailed loginFailed;
        sdk::PayCentreRequest pay;
        sdk::PayCentreSuccess paySuccess;
        sdk::PayCentreFailed payFailed;
        platform::Value::Dictionary alipayResult;
        std::function<void()> logoutBlock;
    };
    explicit RecordingScreens(std::shared_ptr<Log> log) : log(std::move(log)) {}
    void loadAlterLoginVC(sdk::LoginWindowSuccess success, sdk::CodeFailed failed) override {
        log->calls.push_back("QxLoginVC");
        log->loginSuccess = std::move(success);
        log->loginFailed = std::move(failed);
    }
    void loadToPayVC(const sdk::PayCentreRequest& request, sdk::PayCentreSuccess success,
                     sdk::PayCentreFailed failed) override {
        log->calls.push_back("QxPayVC");
        log->pay = request;
        log->paySuccess = std::move(success);
        log->payFailed = std::move(failed);
    }
    void setAlipayResultDic(const platform::Value::Dictionary& result) override {
        log->calls.push_back("QxPayPlug");
        log->alipayResult = result;
    }
    void presentUserCenter(std::function<void()> logoutBlock) override {
        log->calls.push_back("QxSuTabBarVC");
        log->logoutBlock = std::move(logoutBlock);
    }
    std::shared_ptr<Log> log;

    // One recorder in each of the three parts, all writing to `log`.
    static void installAll(const std::shared_ptr<Log>& log) {
        sdk::SdkLoginWindow::install(std::make_unique<RecordingScreens>(log));
        sdk::SdkPayCentre::install(std::make_unique<RecordingScreens>(log));
        sdk::SdkUserCentre::install(std::make_unique<RecordingScreens>(log));
    }
};

class SdkFacadeFixture : public SdkServerFixture {
protected:
    void SetUp() override {
        platform::Clock::setCurrent(&clock);
        SdkServerFixture::SetUp();
        std::filesystem::create_directories(bundlePath() + "/VaVAV.bundle");
        // The helper button's icons and the update prompt's layout, as the SDK's bundle has them.
        for (const char* file : {"qx_suIcon_right.png", "qx_suIcon_left.png", "qx_suIcon_center.png",
                                 "QxUpdateView.layout.json"})
            std::filesystem::copy_file(std::string(getenv("VELMO_SOURCE_DIR")) + "/app/bundle/VaVAV.bundle/" + file,
                                       bundlePath() + "/VaVAV.bundle/" + file);
        writeBundleFile("Qx.plist", qxPlist("1001"));
        RecordingScreens::installAll(screens);
        platform::UIApplication::shared().reset();
        opener = std::make_unique<platform::RecordingURLOpener>();
        useScreen(375, 667);
    }
    void TearDown() override {
        SdkServerFixture::TearDown();
        platform::Dispatch::discardAll();
        platform::ProcessReset::runAll();
        window.reset();
        opener.reset();
        platform::UIApplication::shared().reset();
        platform::UrlPolicy::shared().reset();
        platform::Clock::setCurrent(nullptr);
    }

    // A screen of that size with a white key window over it.
    void useScreen(float width, float height) {
        platform::UIScreen::setMain(width, height, 2);
        window = std::make_shared<platform::UIWindow>(platform::CGRect{{0, 0}, {width, height}});
        window->layer().setBackgroundColor(platform::UIColor::whiteColor());
        window->makeKeyAndVisible();
    }

    static std::string qxPlist(const std::string& gameId) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>QUORIX_GAMEID</key><string>" + gameId + "</string>"
               "<key>QUORIX_APPID</key><string>101</string><key>QUORIX_AGENT</key><string>vlmo</string>"
               "</dict></plist>";
    }

    // Moves the clock to `seconds` after the start, fires what came due (the global queue's work
    // included, and the main-queue work it hands back) and lets requests finish.
    void at(double seconds) {
        clock.setMicros(kStart + int64_t(seconds * 1e6 + 0.5));
        runDue();
    }
    void step(double seconds) {
        clock.advanceMicros(int64_t(seconds * 1e6 + 0.5));
        runDue();
    }
    void runDue() {
        platform::MainQueue::drain();
        platform::Dispatch::waitForGlobalQueue();
        platform::MainQueue::drain();
        platform::UIView::tickAnimations();
        settle();
    }

    // The key window drawn at one pixel a point, as the screen shows it; what it shows passes the
    // layout check.
    Picture windowPicture() {
        EXPECT_EQ(ScreenDriver::layoutReport(""), "") << "the layout of the window taken for a golden";
        platform::CGSize size = window->bounds().size;
        auto renderer = platform::UIGraphicsImageRenderer::make(size, 1);
        {
            auto context = renderer->makeContext();
            platform::drawViewHierarchy(*window, *context);
        }
        std::shared_ptr<platform::UIImage> picture = renderer->image();
        return Picture{picture->width(), picture->height(), picture->rgba()};
    }

    // The journal's paths, in order.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const platform::Value& entry : journal())
            out.push_back(member(entry, "path").asString());
        return out;
    }

    static constexpr int64_t kStart = 5'000'000;
    platform::SteppedClock clock{kStart};
    std::shared_ptr<RecordingScreens::Log> screens = std::make_shared<RecordingScreens::Log>();
    std::unique_ptr<platform::RecordingURLOpener> opener;
    std::shared_ptr<platform::UIWindow> window;
    LogCapture log;
};

}  // namespace velmo::test
