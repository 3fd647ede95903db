#pragma once
// The account screens over their own loopback SDK server (SdkServerFixture): the SDK's real
// resource bundle (the layout files and images of app/bundle/VaVAV.bundle), the classes
// registered, a 375 × 667 screen with the game's white key window, and the screen driver on the
// stepped clock, whose every step first waits for the loopback replies; screen() draws what is
// shown for the goldens. The album lies in the test's own home.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "LogCapture.h"
#include "ScreenDriver.h"
#include "app/icons/IconPainter.h"
#include "sdk/core/SdkServerFixture.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PhotoAlbum.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/account/AccountScreens.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::test {

class LoginScreenFixture : public SdkServerFixture {
protected:
    // The screen's profile: 375 × 667 unless a fixture of the 375 × 812 one (with a home
    // indicator) says otherwise.
    virtual float screenHeight() const { return 667; }

    void SetUp() override {
        platform::UIScreen::setMain(375, screenHeight(), 2);
        SdkServerFixture::SetUp();
        platform::AppFolders::useHome(home / "app");
        std::filesystem::copy(std::string(getenv("VELMO_SOURCE_DIR")) + "/app/bundle/VaVAV.bundle",
                              bundlePath() + "/VaVAV.bundle", std::filesystem::copy_options::recursive);
        writeBundleFile("Qx.plist", qxPlist());
        sdk::registerAccountClasses();
        driver.setSettle([this] { waitForReplies(); });
        driver.setJournal([this] { return journal(); });
        game = std::make_shared<platform::UIWindow>(platform::UIScreen::mainBounds());
        game->layer().setBackgroundColor(platform::UIColor::whiteColor());
        game->makeKeyAndVisible();
    }
    void TearDown() override {
        // What the screens logged helps to read a failure.
        if (HasFailure()) {
            for (const std::string& line : log.lines())
                std::cerr << "log: " << line << "\n";
        }
        SdkServerFixture::TearDown();
        platform::Dispatch::discardAll();
        platform::ProcessReset::runAll();
        game.reset();
        platform::UrlPolicy::shared().reset();
        platform::AppFolders::useHome("");
    }

    static std::string qxPlist() {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>QUORIX_GAMEID</key><string>1001</string>"
               "<key>QUORIX_APPID</key><string>101</string><key>QUORIX_AGENT</key><string>vlmo</string>"
               "</dict></plist>";
    }

    // The SDK's icons drawn into the test's bundle, as the build draws them into the program's.
    void paintIcons() {
        std::string table;
        ASSERT_TRUE(platform::readFileText(std::string(getenv("VELMO_SOURCE_DIR")) + "/app/icons/sdk-icons.json", table));
        std::string error;
        ASSERT_TRUE(app::paintIconTable(table, bundlePath() + "/VaVAV.bundle", error)) << error;
    }

    // The loopback replies of requests in flight, without running their completions (the
    // driver's step runs them in order with the rest of the main queue).
    void waitForReplies() { EXPECT_TRUE(sdk::SdkHTTPClient::Loader::get().waitUntilIdle(std::chrono::seconds(60))); }

    // A view of the SDK's own layout, shown in the game's window at a point.
    template <typename T>
    std::shared_ptr<T> showForm(const char* className, platform::CGPoint origin = {37.5f, 120}) {
        std::shared_ptr<T> form = sdk::ViewFromXib<T>(className);
        EXPECT_TRUE(form) << className;
        if (form) {
            platform::CGRect f = form->frame();
            form->setFrame(platform::CGRect{origin, f.size});
            game->addSubview(form);
        }
        driver.runDue();
        return form;
    }

    // The view of a form that shows this text (a button's title, a label's text).
    platform::UIView* inForm(platform::UIView& form, const std::string& text) {
        return driver.find(
            [&](platform::UIView& v) { return v.isDescendantOfView(&form) && ScreenDriver::textOf(v) == text; });
    }
    void tapIn(platform::UIView& form, const std::string& text) {
        platform::UIView* target = inForm(form, text);
        ASSERT_NE(target, nullptr) << text;
        ASSERT_TRUE(driver.tap(*target)) << text << ": " << driver.lastFailure();
    }
    // Empties a field, then types into it as a player does.
    void fill(const std::weak_ptr<platform::UITextField>& field, const std::string& text) {
        auto shown = field.lock();
        ASSERT_TRUE(shown);
        shown->setText("");
        if (!text.empty()) {
            ASSERT_TRUE(driver.type(*shown, text)) << driver.lastFailure();
        }
    }

    // The journal's entries of a path, in order.
    std::vector<platform::Value> requestsTo(const std::string& path) const {
        std::vector<platform::Value> out;
        for (const platform::Value& entry : journal()) {
            if (member(entry, "path").asString() == path)
                out.push_back(entry);
        }
        return out;
    }
    static platform::Value field(const platform::Value& entry, const std::string& key) {
        return member(member(entry, "fields"), key);
    }

    // The toasts shown since the test's start, the last one or "".
    std::string lastToast() const { return driver.toasts().empty() ? "" : driver.toasts().back(); }

    // What a player does in the open login window to sign in with a password and pick a
    // sub-account: the password form, name and password typed, the agreement ticked, login, and
    // the sub-account tapped once the list shows.
    void signInAsAPlayer(const std::string& name, const std::string& password, const std::string& subAccount) {
        ASSERT_TRUE(driver.tapText("账号登录"));
        ASSERT_TRUE(driver.type(*static_cast<platform::UITextField*>(driver.byText("请输入账号")), name));
        ASSERT_TRUE(driver.type(*static_cast<platform::UITextField*>(driver.byText("请输入密码")), password));
        platform::UIView* tick = driver.find([&](platform::UIView& v) {
            return v.outletName() == "protocolBtn" && v.superview() && v.superview()->layoutClassName() == "QxPwdLoginView";
        });
        ASSERT_NE(tick, nullptr);
        ASSERT_TRUE(driver.tap(*tick));
        platform::UIView* submit = driver.find([&](platform::UIView& v) {
            return ScreenDriver::textOf(v) == "登录" && v.superview() && v.superview()->layoutClassName() == "QxPwdLoginView";
        });
        ASSERT_NE(submit, nullptr);
        ASSERT_TRUE(driver.tap(*submit)) << driver.lastFailure();
        driver.advance(1.0);
        driver.runDue();
        ASSERT_TRUE(driver.tapText(subAccount)) << driver.lastFailure();
        driver.advance(1.0);
    }

    // Every shown window, back to front, at one pixel a point (for goldens); what it shows passes
    // the layout check.
    static Picture screen() {
        EXPECT_EQ(ScreenDriver::layoutReport(""), "") << "the layout of the screen taken for a golden";
        platform::CGSize size = platform::UIScreen::mainBounds().size;
        auto renderer = platform::UIGraphicsImageRenderer::make(size, 1);
        {
            auto context = renderer->makeContext();
            for (platform::UIWindow* w : platform::UIApplication::shared().windowsBackToFront()) {
                if (w->isHidden())
                    continue;
                w->layoutIfNeeded();
                platform::drawViewHierarchy(*w, *context);
            }
        }
        std::shared_ptr<platform::UIImage> picture = renderer->image();
        return Picture{picture->width(), picture->height(), picture->rgba()};
    }

    // Files in the album.
    static size_t albumFiles() {
        std::error_code ec;
        size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(platform::PhotoAlbum::folder(), ec);
             !ec && it != std::filesystem::directory_iterator(); ++it)
            ++count;
        return count;
    }

    ScreenDriver driver;
    std::shared_ptr<platform::UIWindow> game;
    LogCapture log;
};

}  // namespace velmo::test
