// The shell's host on the UIKit stand-ins, and the root view controller.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "app/UIKitShellHost.h"
#include "app/ViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Pasteboard.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"

namespace velmo::test {
namespace {

using namespace platform;

// Fixture that gives each test a fresh 30 x 40 root view, a host that reaches that view through
// its callback, and a record of every event notification the host posts.
class UIKitShellHostTest : public ::testing::Test {
protected:
    TempDir dir;
    LogCapture capture;
    std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 30, 40));
    UIKitShellHost host{[this] { return root; }};
    // Each entry is the notification's "name" and "value" joined by one blank, in the order they
    // were posted.
    std::vector<std::string> events;  // "name value"
    NotificationCenter::ObserverId observer = 0;

    void SetUp() override {
        // The shared application is reset before and after each test so that one test's status
        // bar, idle timer or URL opener does not carry into the next.
        UIApplication::shared().reset();
        observer = NotificationCenter::defaultCenter().addObserver(ShellHost::kEventNotification, [this](const Notification& n) {
            events.push_back(n.userInfo.at("name").asString() + " " + n.userInfo.at("value").asString());
        });
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(observer);
        UIApplication::shared().reset();
        // The presenter set in ApplicationSwitchesAlertsPasteboardAndUrls captures a vector local
        // to that test, so it is cleared here before that vector is gone.
        UIAlertView::setPresenter(nullptr);
    }
    // Writes a 2 x 2 black RGBA PNG: 16 bytes, each row 2 pixels of 4 bytes, so the stride is 8.
    std::string picture() {
        uint8_t pixels[4 * 4] = {};
        std::string path = dir / "bg.png";
        stbi_write_png(path.c_str(), 2, 2, 4, pixels, 8);
        return path;
    }
};

TEST_F(UIKitShellHostTest, LoadingImageLiesOverTheRootViewUntilRemoved) {
    root->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 30, 40)));  // the game's view
    // Removing before any show posts no event, as the two-entry list at the end shows.
    host.removeLoadingImage();  // before it was shown: nothing
    host.showLoadingImage(picture());
    const auto& view = host.loadingImageView();
    ASSERT_TRUE(view);
    EXPECT_EQ(root->subviews().back(), view) << "in front of everything";
    EXPECT_EQ(view->frame(), root->frame());
    EXPECT_TRUE(view->image());
    host.removeLoadingImage();
    // A second removal is also silent: only one "removed" event, and the game's view is the only
    // subview left.
    host.removeLoadingImage();
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(root->subviews().size(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"loadingImage shown", "loadingImage removed"}));
}

TEST_F(UIKitShellHostTest, LoadingImageThatIsNoPictureSaysSo) {
    // A path that does not exist still gives an image view, with no image, and the event and the
    // log both say so.
    host.showLoadingImage(dir / "missing.jpg");
    ASSERT_TRUE(host.loadingImageView());
    EXPECT_FALSE(host.loadingImageView()->image());
    EXPECT_EQ(events, (std::vector<std::string>{"loadingImage shown without a picture"}));
    EXPECT_TRUE(capture.contains("UIImage: cannot read"));
}

TEST_F(UIKitShellHostTest, ApplicationSwitchesAlertsPasteboardAndUrls) {
    host.setStatusBarHidden(true);
    host.setIdleTimerDisabled(true);
    EXPECT_TRUE(UIApplication::shared().isStatusBarHidden());
    EXPECT_TRUE(UIApplication::shared().isIdleTimerDisabled());

    std::vector<std::string> alerts;
    UIAlertView::setPresenter([&](const std::string& t, const std::string& m, const std::string& b) {
        alerts.push_back(t + "|" + m + "|" + b);
    });
    host.showAlert("提示", "hello", "确定");
    EXPECT_EQ(alerts, (std::vector<std::string>{"提示|hello|确定"}));

    host.setPasteboardString("copied text");
    EXPECT_EQ(Pasteboard::general().string(), "copied text");

    // The opener accepts only the ok URL, and the host reports "opened" or "refused" from its
    // answer.
    UIApplication::shared().setURLOpener([](const std::string& url) { return url == "https://ok.example/"; });
    host.openUrl("https://ok.example/");
    host.openUrl("https://no.example/");
    EXPECT_EQ(events, (std::vector<std::string>{"alert 提示: hello", "pasteboard set", "openUrl opened https://ok.example/",
                                                "openUrl refused https://no.example/"}))
        << "the pasteboard's text is not told";
}

TEST(ViewControllerTest, GameViewWithoutStatusBarInEveryOrientationButUpsideDown) {
    auto view = std::make_shared<UIView>();
    ViewController controller(view);
    EXPECT_EQ(controller.view(), view);
    EXPECT_TRUE(controller.prefersStatusBarHidden());
    EXPECT_TRUE(controller.shouldAutorotate());
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 26u);
}

}  // namespace
}  // namespace velmo::test
