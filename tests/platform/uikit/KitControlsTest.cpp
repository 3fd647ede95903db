// The screen kit's controls, driven by taps: the drop-down menu's call order, the countdown
// button's titles on the stepped clock, the HUD, the tap recogniser, a button's touch insets,
// and the photo album's access setting.

#include <gtest/gtest.h>

#include <filesystem>

#include "ScreenDriver.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/PhotoAlbum.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UICountdownButton.h"
#include "platform/uikit/UIDropdownMenu.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIProgressHUD.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

class KitControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<UIWindow>(UIScreen::mainBounds());
        window->makeKeyAndVisible();
    }
    ScreenDriver driver;
    std::shared_ptr<UIWindow> window;
};

// Records every question and answer in order.
class MenuRecorder : public UIDropdownMenuDataSource, public UIDropdownMenuDelegate {
public:
    // Every data-source and delegate call appends one line here, in call order, so the test can
    // compare the whole sequence.
    std::vector<std::string> calls;
    std::vector<std::string> options{"后台代充", "金币兑换", "渠道代充"};
    // This is returned as the option count; the test sets it to −2 to open an empty list.
    int count = 3;
    UIDropdownMenu* menu = nullptr;
    int numberOfOptionsInDropdownMenu(UIDropdownMenu&) override {
        calls.push_back("count");
        return count;
    }
    float heightForOptionAtIndex(UIDropdownMenu&, int index) override {
        calls.push_back("height " + std::to_string(index));
        return 30;
    }
    std::string titleForOptionAtIndex(UIDropdownMenu&, int index) override {
        calls.push_back("title " + std::to_string(index));
        return options[size_t(index)];
    }
    // The recorded line also captures the menu's shown title and its open state at the moment of
    // the call. This lets the test check their order relative to the selection.
    void didSelectOptionAtIndex(UIDropdownMenu& m, int index, const std::string& title) override {
        calls.push_back("selected " + std::to_string(index) + " " + title + " shown " + m.title() +
                        (m.isOpen() ? " open" : " closed"));
    }
};

// The menu sits at y 100 and is 30 high; the left title inset of 15 moves the title label to x 15
// once the window has laid out.
TEST_F(KitControlsTest, TheMenuAsksItsSourceOnOpeningAndTellsTheChoiceAfterTheTitleBeforeClosing) {
    auto menu = std::make_shared<UIDropdownMenu>(CGRectMake(0, 100, 100, 30));
    MenuRecorder recorder;
    menu->setDataSource(&recorder);
    menu->setDelegate(&recorder);
    menu->setTitle("后台代充");
    menu->setTitleEdgeInsets(UIEdgeInsets{0, 15, 0, 0});
    menu->setArrowSize(CGSize{15, 15});
    window->addSubview(menu);
    window->layoutIfNeeded();
    EXPECT_EQ(menu->titleLabel().frame().origin.x, 15);

    // Opening asks the data source for the count once, then for each index in turn asks its height
    // before its title. No selection is reported on opening.
    ASSERT_TRUE(driver.tap(menu->titleArea())) << driver.lastFailure();
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"count", "height 0", "title 0", "height 1", "title 1",
                                                          "height 2", "title 2"}));
    ASSERT_EQ(menu->optionButtons().size(), 3u);
    // Each option is 30 high from heightForOptionAtIndex, so index 2 starts at 2 × 30 = 60 in its
    // parent's coordinates.
    EXPECT_EQ(menu->optionButtons()[2]->frame(), CGRectMake(0, 60, 100, 30)) << "options stack below the title";
    driver.advance(0.3);
    // After the 0.3 s turn the arrow's transform has a = −1 and b = 0, which are the cosine and
    // sine of a half turn.
    EXPECT_NEAR(menu->arrowView().transform().b, 0, 1e-5) << "turned half round";
    EXPECT_NEAR(menu->arrowView().transform().a, -1, 1e-5);

    recorder.calls.clear();
    // Choosing the third option reports index 2 with its title while the menu is still open. It
    // also reports that the shown title has already changed, so the title is set before the
    // delegate call and the menu closes after it.
    ASSERT_TRUE(driver.tapText("渠道代充")) << driver.lastFailure();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"selected 2 渠道代充 shown 渠道代充 open"}));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_EQ(menu->title(), "渠道代充");
    driver.advance(0.3);
    // Closing turns the arrow back to the identity transform once the same 0.3 s has passed.
    EXPECT_TRUE(menu->arrowView().transform().isIdentity());
    EXPECT_EQ(driver.byText("金币兑换"), nullptr) << "the list is gone";

    // A tap beside the list closes it without a choice; a negative count opens an empty list.
    ASSERT_TRUE(driver.tap(menu->titleArea()));
    recorder.calls.clear();
    // Tapping the window's frontmost subview while the menu is open closes it. The recorder stays
    // empty, so neither the data source nor the delegate hears of it.
    ASSERT_TRUE(driver.tap(*window->subviews().back()));
    EXPECT_FALSE(menu->isOpen());
    EXPECT_TRUE(recorder.calls.empty());
    // With a negative count the menu still opens, but it makes no option buttons, so
    // titleForOptionAtIndex is never asked for an index.
    recorder.count = -2;
    ASSERT_TRUE(driver.tap(menu->titleArea()));
    EXPECT_TRUE(menu->isOpen());
    EXPECT_TRUE(menu->optionButtons().empty());
}

TEST_F(KitControlsTest, TheCountdownTitlesFollowTheSecondsLeftAndTheLastTitleComesFromTheFinish) {
    auto button = std::make_shared<UICountdownButton>(CGRectMake(0, 0, 100, 40));
    window->addSubview(button);
    int finishes = 0;
    button->setCountdownChanging([](UICountdownButton&, int left) { return "剩余" + std::to_string(left) + "秒"; });
    // The finish block counts its calls and enables the button again. It returns the final title:
    // for a 30-second run one fixed title, otherwise "after N", so the start-from-negative case
    // shows which seconds value reaches it.
    button->setCountdownFinished([&](UICountdownButton& b, int seconds) {
        ++finishes;
        b.setEnabled(true);
        return seconds == 30 ? std::string("重新获取") : "after " + std::to_string(seconds);
    });
    button->setTitle("剩余30秒", UIControlStateNormal);
    // The button starts disabled; only the finish block enables it, as checked after the table.
    button->setEnabled(false);
    button->startWithSeconds(30);
    struct At {
        double seconds;
        const char* title;
        bool counting;
    };
    // Titles change on whole seconds of elapsed time: at 0.99 s it still shows 30 left, at 1 s it
    // shows 29, and at 29.99 s it still shows 1. At 30 s the finish title replaces it and stays at
    // 40 s.
    const At table[] = {
        {0, "剩余30秒", true}, {0.99, "剩余30秒", true}, {1, "剩余29秒", true}, {29, "剩余1秒", true},
        {29.99, "剩余1秒", true}, {30, "重新获取", false}, {40, "重新获取", false},
    };
    double now = 0;
    for (const At& at : table) {
        // Each row advances by the gap from the previous row, so the row times are totals since
        // the start.
        driver.advance(at.seconds - now);
        now = at.seconds;
        EXPECT_EQ(button->currentTitle(), at.title) << "at " << at.seconds << " s";
        EXPECT_EQ(button->isCounting(), at.counting) << "at " << at.seconds << " s";
    }
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(button->isEnabled());

    // A late turn of the run loop shows the right count; negative counts read as 0 and finish
    // at once; a restart counts from its own start.
    button->startWithSeconds(10);
    // The clock jumps 4.5 s without a turn of the run loop, then 0.6 s more is run. At 5.1 s, 10 −
    // 5 = 5 seconds are left, so the title comes from elapsed time, not from the number of ticks
    // handled.
    driver.clock().advanceMicros(4'500'000);
    driver.advance(0.6);
    EXPECT_EQ(button->currentTitle(), "剩余5秒");
    // A start of −3 is read as 0. The finish block runs at once with 0, the button stops counting,
    // and this is the second finish.
    button->startWithSeconds(-3);
    EXPECT_EQ(button->currentTitle(), "after 0");
    EXPECT_FALSE(button->isCounting());
    EXPECT_EQ(finishes, 2);
}

TEST_F(KitControlsTest, AHudCoversItsViewUntilHiddenForThatView) {
    auto host = std::make_shared<UIView>(CGRectMake(0, 0, 375, 400));
    auto button = std::make_shared<UIButton>(CGRectMake(10, 10, 100, 40));
    int taps = 0;
    button->addTarget([&](UIControl&) { ++taps; }, UIControlEventTouchUpInside);
    host->addSubview(button);
    window->addSubview(host);

    // Two HUDs are shown on the same host; HUDForView returns the one added last.
    auto first = UIProgressHUD::showHUDAddedTo(*host, true);
    auto second = UIProgressHUD::showHUDAddedTo(*host, false);
    EXPECT_EQ(UIProgressHUD::HUDForView(*host), second.get());
    // The tap is refused, and the driver's failure text names the button as covered.
    EXPECT_FALSE(driver.tap(*button));
    EXPECT_NE(driver.lastFailure().find("covered"), std::string::npos) << driver.lastFailure();

    // A hide without animation removes the latest HUD at once, and HUDForView falls back to the
    // earlier one.
    EXPECT_TRUE(UIProgressHUD::hideHUDForView(*host, false));
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(UIProgressHUD::HUDForView(*host), first.get());
    // An animated hide leaves the HUD in its superview while it fades. It is no longer found by
    // HUDForView and lets the tap through to the button; it is removed after 0.25 s.
    EXPECT_TRUE(UIProgressHUD::hideHUDForView(*host, true));
    EXPECT_EQ(UIProgressHUD::HUDForView(*host), nullptr) << "a fading HUD no longer counts";
    EXPECT_TRUE(driver.tap(*button)) << "a fading HUD takes no touches: " << driver.lastFailure();
    driver.advance(0.25);
    EXPECT_EQ(first->superview(), nullptr);
    // With no HUD left on the host, hiding reports false.
    EXPECT_FALSE(UIProgressHUD::hideHUDForView(*host, true));
    // Only the tap made after both hides reached the button.
    EXPECT_EQ(taps, 1);
}

TEST_F(KitControlsTest, ATapRecognizerTakesTapsButNotDragsNorAControlsTaps) {
    auto card = std::make_shared<UIImageView>(CGRectMake(0, 0, 300, 300));
    // Image views are set here to take touches before the recogniser is added.
    card->setUserInteractionEnabled(true);
    int cardTaps = 0, buttonTaps = 0;
    // The action also checks that the recogniser reports the card as its view.
    auto recognizer = std::make_shared<UITapGestureRecognizer>([&](UITapGestureRecognizer& r) {
        ++cardTaps;
        EXPECT_EQ(r.view(), card.get());
    });
    card->addGestureRecognizer(recognizer);
    auto button = std::make_shared<UIButton>(CGRectMake(200, 200, 50, 50));
    button->addTarget([&](UIControl&) { ++buttonTaps; }, UIControlEventTouchUpInside);
    card->addSubview(button);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 40));
    label->setText("卡片");
    card->addSubview(label);
    window->addSubview(card);

    ASSERT_TRUE(driver.tap(*label)) << driver.lastFailure();
    EXPECT_EQ(cardTaps, 1) << "a tap on a subview reaches the card's recogniser";
    ASSERT_TRUE(driver.tap(*button));
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(cardTaps, 1) << "the button keeps its tap";
    // A 100-point vertical drag inside the card does not fire the tap action.
    driver.drag(CGPoint{50, 100}, CGPoint{50, 200});
    EXPECT_EQ(cardTaps, 1) << "a drag is no tap";
    recognizer->setEnabled(false);
    ASSERT_TRUE(driver.tap(*label));
    EXPECT_EQ(cardTaps, 1);
    // The recogniser is enabled again before removal, so the final tap shows that removal alone
    // stops it. Removal also clears its view.
    recognizer->setEnabled(true);
    card->removeGestureRecognizer(recognizer.get());
    EXPECT_EQ(recognizer->view(), nullptr);
    ASSERT_TRUE(driver.tap(*label));
    EXPECT_EQ(cardTaps, 1);
}

TEST_F(KitControlsTest, AButtonsTouchInsetsWidenWhereItIsHit) {
    auto button = std::make_shared<UIButton>(CGRectMake(100, 100, 20, 20));
    window->addSubview(button);
    struct Case {
        UIEdgeInsets insets;
        CGPoint point;  // in the window
        bool hits;
    };
    // The button spans 100 to 120 on both axes, and negative insets widen it. With −10 on every
    // side it spans 90 to 130, so x 95 hits and x 89 misses. A right inset of −30 extends it to
    // 150, so x 145 hits. Insets of 5 shrink it to 105–115, so (102, 102) misses.
    const Case table[] = {
        {{}, {95, 110}, false},
        {{-10, -10, -10, -10}, {95, 110}, true},
        {{-10, -10, -10, -10}, {89, 110}, false},
        {{0, 0, 0, -30}, {145, 110}, true},
        {{5, 5, 5, 5}, {102, 102}, false},
    };
    for (const Case& c : table) {
        button->setTouchInsets(c.insets);
        EXPECT_EQ(window->hitTest(c.point) == button.get(), c.hits) << c.point.x << "," << c.point.y;
    }
}

TEST_F(KitControlsTest, TheAlbumSavesWhenGrantedAndReportsAnErrorWithNothingWrittenWhenDenied) {
    std::error_code ec;
    // The album folder is emptied first; the error code absorbs the case where it does not exist.
    std::filesystem::remove_all(PhotoAlbum::folder(), ec);
    // These 12 bytes are taken as a picture when access allows, unlike the "not a picture" case.
    const std::string png("\x89PNG\r\n\x1a\nrest", 12);
    struct Case {
        const char* access;  // null: the setting is absent
        std::string bytes;
        bool saved;
    };
    const Case table[] = {
        {nullptr, png, true}, {"granted", png, true}, {"denied", png, false},
        {"maybe", png, false},  // unknown values deny
        {"granted", "not a picture", false},
    };
    for (const Case& c : table) {
        // Overrides are cleared on each row so one case's access setting never carries into the
        // next.
        Settings::clearOverrides();
        if (c.access)
            Settings::override("photos.access", c.access);
        size_t before = 0;
        // Iterating with an error code yields no entries if the folder is missing, so the count
        // starts at 0.
        for (auto& e : std::filesystem::directory_iterator(PhotoAlbum::folder(), ec))
            (void)e, ++before;
        // The outer optional records whether the completion ran at all. The inner one holds the
        // error text, and an empty inner value means the save succeeded.
        std::optional<std::optional<std::string>> result;
        PhotoAlbum::saveImageToSavedPhotosAlbum(c.bytes, [&](const std::optional<std::string>& error) { result = error; });
        EXPECT_FALSE(result) << "the completion waits for the main queue";
        MainQueue::drain();
        ASSERT_TRUE(result) << (c.access ? c.access : "default");
        EXPECT_EQ(!result->has_value(), c.saved) << (c.access ? c.access : "default");
        size_t after = 0;
        for (auto& e : std::filesystem::directory_iterator(PhotoAlbum::folder(), ec))
            (void)e, ++after;
        // A successful save adds exactly one file to the folder; a refused or failed save adds
        // none.
        EXPECT_EQ(after, before + (c.saved ? 1 : 0)) << (c.access ? c.access : "default");
    }
    Settings::clearOverrides();
    // Besides signalling failure, a denied setting yields exactly the kAccessDenied error text.
    Settings::override("photos.access", "denied");
    std::optional<std::string> error;
    PhotoAlbum::saveImageToSavedPhotosAlbum(png, [&](const std::optional<std::string>& e) { error = e; });
    MainQueue::drain();
    EXPECT_EQ(error, std::string(PhotoAlbum::kAccessDenied));
    Settings::clearOverrides();
}

}  // namespace
}  // namespace velmo::test
