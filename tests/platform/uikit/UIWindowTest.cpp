// Windows and what they show: layer looks by pixel probes, windows composed back to front and
// drawn again only when their tree changed, touches across two windows, view snapshots, and
// golden pictures of a shadowed card, buttons and Chinese labels.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "GoldenImage.h"
#include "TestTempDir.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::test {
namespace {

using namespace platform;

// RGBA packed with red in the top byte, the way Screen fills every pixel: 0x80 in each colour
// channel and 0xff alpha. A probe that reads this value shows that no window drew there.
constexpr uint32_t kGrey = 0x808080ff;

// The screen's picture: opaque grey, as the game's picture under the windows.
struct Screen {
    // The size_t casts keep width * height * 4 from overflowing int. Every pixel starts as opaque
    // grey, so the alpha blends in the tests have a known colour underneath.
    Screen(int width, int height) : picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)} {
        for (size_t i = 0; i < picture.rgba.size(); i += 4) {
            picture.rgba[i] = picture.rgba[i + 1] = picture.rgba[i + 2] = 0x80;
            picture.rgba[i + 3] = 0xff;
        }
    }
    // Wraps this picture's own bytes, so the windows are drawn straight into it. It returns
    // composeWindows' answer, which is false when no window has anything to show (see the empty
    // case). Each check composes onto a new Screen, so nothing from an earlier pass shows through.
    bool compose() {
        UIScreenPicture screen{picture.rgba.data(), picture.width, picture.height};
        return UIApplication::shared().composeWindows(screen);
    }
    uint32_t at(int x, int y) const { return picture.at(x, y); }
    Picture picture;
};

// The view drawn alone, over clear pixels, as writeViewPNG draws it.
Picture snapshot(UIView& view, float scale) {
    // layoutIfNeeded runs first so subviews sit at their laid-out frames. The context lives only
    // in the inner block, which ends before image() reads the pixels.
    auto renderer = UIGraphicsImageRenderer::make(view.bounds().size, scale);
    EXPECT_TRUE(renderer);
    {
        auto context = renderer->makeContext();
        view.layoutIfNeeded();
        drawViewHierarchy(view, *context);
    }
    std::shared_ptr<UIImage> image = renderer->image();
    return Picture{image->width(), image->height(), image->rgba()};
}

class UIWindowTest : public ::testing::Test {
protected:
    // A 100x100 main screen at scale 1 makes one point one pixel of a Screen(100, 100). The reset
    // drops the windows of earlier tests.
    void SetUp() override {
        UIApplication::shared().reset();
        UIScreen::setMain(100, 100, 1);
    }
    // Puts back a 320x480 screen at scale 2 for whatever runs next.
    void TearDown() override {
        UIApplication::shared().reset();
        UIScreen::setMain(320, 480, 2);
    }
};

TEST_F(UIWindowTest, LayerLooksDrawWhereCoreAnimationPutsThem) {
    auto card = std::make_shared<UIView>(CGRectMake(20, 20, 60, 40));
    card->layer().setBackgroundColor(UIColor::whiteColor());
    card->layer().setCornerRadius(10);
    card->layer().setBorderWidth(2);
    card->layer().setBorderColor(UIColor::redColor());
    // At scale 1 the snapshot's pixels use the card's own coordinates. With a border width of 2,
    // rows 0 and 1 are red and row 2 is white. Only the low byte (alpha) is checked at the corners
    // that the radius of 10 cuts away.
    Picture p = snapshot(*card, 1);
    EXPECT_EQ(p.at(30, 20), 0xffffffffu) << "inside: the background";
    EXPECT_EQ(p.at(30, 0), 0xff0000ffu) << "the border lies inside the bounds";
    EXPECT_EQ(p.at(30, 1), 0xff0000ffu);
    EXPECT_EQ(p.at(30, 2), 0xffffffffu);
    EXPECT_EQ(p.at(0, 0) & 0xff, 0u) << "a rounded corner leaves its corner clear";
    EXPECT_EQ(p.at(59, 39) & 0xff, 0u);

    // A subview reaching past the bounds shows until the card clips; the border stays on top.
    auto spill = std::make_shared<UIView>(CGRectMake(-10, 10, 30, 10));
    spill->layer().setBackgroundColor(UIColor::blueColor());
    card->addSubview(spill);
    UIWindow window(CGRectMake(0, 0, 100, 100));
    window.addSubview(card);
    window.makeKeyAndVisible();
    Screen screen(100, 100);
    screen.compose();
    // spill's frame of x -10..20 and y 10..20 inside the card lands at screen x 10..40 and y
    // 30..40. So (12,35) lies left of the card at x 20, and (21,35) falls on the card's two-pixel
    // border at x 20..21.
    EXPECT_EQ(screen.at(12, 35), 0x0000ffffu) << "outside the card, not clipped";
    EXPECT_EQ(screen.at(21, 35), 0xff0000ffu) << "the border over the subview";
    card->setClipsToBounds(true);
    Screen clipped(100, 100);
    clipped.compose();
    EXPECT_EQ(clipped.at(12, 35), kGrey) << "cut to the card";
    EXPECT_EQ(clipped.at(25, 35), 0x0000ffffu);

    // A shadow darkens below the card, fading with the distance; a mask cuts it off.
    card->setClipsToBounds(false);
    // The card spans y 20..60 on screen. Offset by 6, its shadow reaches down to 66, then fades
    // over a radius of 4. So y 63 is dark, y 67 is lighter and y 80 is the bare grey. Only the red
    // channel is read, through >>24.
    card->layer().setShadowColor(UIColor::blackColor());
    card->layer().setShadowOpacity(1);
    card->layer().setShadowOffset(CGSize{0, 6});
    card->layer().setShadowRadius(4);
    Screen shadowed(100, 100);
    shadowed.compose();
    auto red = [&](const Screen& s, int x, int y) { return int(s.at(x, y) >> 24); };
    EXPECT_LT(red(shadowed, 50, 63), 0x50) << "just under the card: dark";
    EXPECT_GT(red(shadowed, 50, 67), red(shadowed, 50, 63)) << "lighter further out";
    EXPECT_EQ(red(shadowed, 50, 80), 0x80) << "the blur's reach ends";
    // A mask the size of the card's bounds covers nothing below y 60, so the shadow under the card
    // disappears.
    card->layer().setMask(UIBezierPath::bezierPathWithRect(card->bounds()));
    Screen masked(100, 100);
    masked.compose();
    EXPECT_EQ(red(masked, 50, 63), 0x80) << "the mask cuts the shadow off";
}

TEST_F(UIWindowTest, WindowsComposeBackToFrontAndRedrawOnlyWhenChanged) {
    auto back = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
    auto front = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
    auto red = std::make_shared<UIView>(CGRectMake(0, 0, 50, 50));
    red->layer().setBackgroundColor(UIColor::redColor());
    back->addSubview(red);
    auto blue = std::make_shared<UIView>(CGRectMake(25, 25, 50, 50));
    blue->layer().setBackgroundColor(UIColor::blueColor().colorWithAlphaComponent(0.5f));
    front->addSubview(blue);
    // Made visible in the other order: the level puts the front one in front all the same.
    front->setWindowLevel(UIWindowLevelAlert);
    front->makeKeyAndVisible();
    back->makeKeyAndVisible();

    Screen screen(100, 100);
    EXPECT_TRUE(screen.compose());
    EXPECT_EQ(screen.at(10, 10), 0xff0000ffu);
    uint32_t mixed = screen.at(30, 30);
    // At (30,30) half-alpha blue lies over opaque red. Red becomes 0xff*0.5 ≈ 0x80 and blue
    // 0xff*0.5 ≈ 0x80; the blue channel is read with >>8 & 0xff. Over grey, at (70,70), red
    // becomes 0x80*0.5 = 0x40.
    EXPECT_NEAR(int(mixed >> 24), 0x80, 1) << "blue at half over red";
    EXPECT_NEAR(int(mixed >> 8 & 0xff), 0x80, 1);
    EXPECT_NEAR(int(screen.at(70, 70) >> 24), 0x40, 1) << "blue at half over the game";
    EXPECT_EQ(screen.at(90, 10), kGrey);
    EXPECT_EQ(back->redrawCount(), 1u);
    EXPECT_EQ(front->redrawCount(), 1u);

    // A fresh grey screen with no tree changes gives identical bytes with no redraw, so each
    // window's picture from the last pass is reused.
    Screen again(100, 100);
    again.compose();
    EXPECT_EQ(again.picture.rgba, screen.picture.rgba) << "the kept pictures show the same";
    EXPECT_EQ(back->redrawCount(), 1u) << "nothing changed: nothing drawn";
    EXPECT_EQ(front->redrawCount(), 1u);

    // The new centre moves red to x 50..100 and y 0..50: (10,10) is left grey and (90,10) turns
    // red.
    red->setCenter(CGPoint{75, 25});
    Screen moved(100, 100);
    moved.compose();
    EXPECT_EQ(back->redrawCount(), 2u);
    EXPECT_EQ(front->redrawCount(), 1u) << "only the changed window draws again";
    EXPECT_EQ(moved.at(10, 10), kGrey);
    EXPECT_EQ(moved.at(90, 10), 0xff0000ffu);

    // With red gone, back has no content. front was not touched, so it keeps its count of 1.
    red->removeFromSuperview();
    Screen removed(100, 100);
    removed.compose();
    EXPECT_EQ(removed.at(90, 10), kGrey) << "a window with nothing to draw is left out";
    EXPECT_EQ(front->redrawCount(), 1u);
    // Once blue is hidden, neither window has content: compose returns false and leaves the grey
    // untouched.
    blue->setHidden(true);
    EXPECT_FALSE(UIApplication::shared().hasWindowContent());
    Screen empty(100, 100);
    EXPECT_FALSE(empty.compose());
    EXPECT_EQ(empty.at(50, 50), kGrey);
}

TEST_F(UIWindowTest, TouchesGoToTheFrontMostWindowWithAViewThere) {
    auto back = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
    auto backButton = std::make_shared<UIControl>(CGRectMake(0, 0, 100, 100));
    back->addSubview(backButton);
    // A small front window, its control turned a quarter about its centre.
    auto front = std::make_shared<UIWindow>(CGRectMake(40, 40, 40, 40));
    auto bar = std::make_shared<UIControl>(CGRectMake(0, 15, 40, 10));
    // The frame's centre is (20,20), so the quarter turn leaves the bar at window x 15..25 and y
    // 0..40. The window's origin at (40,40) puts it at screen x 55..65 and y 40..80.
    bar->setTransform(CGAffineTransformMakeRotation(float(M_PI / 2)));  // stands 10 wide, 40 tall
    front->addSubview(bar);
    back->makeKeyAndVisible();
    front->makeKeyAndVisible();

    std::vector<std::string> hits;
    backButton->addTarget([&](UIControl&) { hits.push_back("back"); }, UIControlEventTouchUpInside);
    bar->addTarget([&](UIControl&) { hits.push_back("bar"); }, UIControlEventTouchUpInside);
    // Touch id 1 begins and ends at one point 0.1 later. TouchUpInside is what the targets listen
    // for.
    auto tap = [](float x, float y) {
        UIApplication::shared().sendTouches(UITouchPhase::Began, {UITouch(1, CGPoint{x, y}, 0)});
        UIApplication::shared().sendTouches(UITouchPhase::Ended, {UITouch(1, CGPoint{x, y}, 0.1)});
    };
    tap(60, 45);  // inside the turned bar
    tap(10, 10);  // outside the front window
    // Window-local (5,20) lies left of the bar's x 15. The window itself takes the touch, so no
    // target records it and the back button does not get it either.
    tap(45, 60);  // in the front window, off the bar: the window itself takes it
    front->setHidden(true);
    tap(60, 45);  // a hidden window takes nothing
    EXPECT_EQ(hits, (std::vector<std::string>{"bar", "back", "back"}));
}

TEST_F(UIWindowTest, WriteViewPNGSnapshotsTheViewAtItsScale) {
    TempDir dir;
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 5));
    view->layer().setBackgroundColor(UIColor::greenColor());
    std::string path = dir / "view.png";
    // A 10x5 view at scale 2 gives a 20x10 PNG; (19,9) is its last pixel.
    ASSERT_TRUE(writeViewPNG(*view, path, 2));
    Picture read;
    ASSERT_TRUE(loadPNG(path, read));
    EXPECT_EQ(read.width, 20);
    EXPECT_EQ(read.height, 10);
    EXPECT_EQ(read.at(19, 9), 0x00ff00ffu);
    EXPECT_FALSE(writeViewPNG(*view, dir / "missing/view.png", 2)) << "an unwritable path fails";
    UIView empty;
    EXPECT_FALSE(writeViewPNG(empty, dir / "empty.png", 2)) << "nothing to snapshot";
}

// ---- Goldens (per-channel tolerance 2; text uses the system's Noto Sans CJK SC) ------------------

TEST_F(UIWindowTest, GoldenShadowedCardButtonsAndChineseLabels) {
    // Snapshotted at scale 2, which gives a 400x320 picture for the golden comparison.
    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 200, 160));
    screen->layer().setBackgroundColor(UIColor::colorWithWhite(0.95f));

    auto card = std::make_shared<UIView>(CGRectMake(20, 16, 160, 60));
    card->layer().setBackgroundColor(UIColor::whiteColor());
    card->layer().setCornerRadius(5);
    card->layer().setShadowColor(UIColor::colorWithWhite(230.0f / 255));
    card->layer().setShadowOpacity(0.9f);
    card->layer().setShadowRadius(3);
    // A zero offset spreads the light shadow evenly on all four sides of the card.
    card->layer().setShadowOffset(CGSize{0, 0});
    screen->addSubview(card);
    auto title = std::make_shared<UILabel>(CGRectMake(10, 8, 140, 20));
    title->setText("账号登录");
    title->setFont(UIFont::boldSystemFontOfSize(16));
    card->addSubview(title);
    auto hint = std::make_shared<UILabel>(CGRectMake(10, 30, 140, 22));
    hint->setText("请输入手机号码");
    hint->setFont(UIFont::systemFontOfSize(13));
    hint->setTextColor(UIColor::darkGrayColor());
    card->addSubview(hint);

    auto login = UIButton::buttonWithType(UIButtonType::Custom);
    login->setFrame(CGRectMake(20, 92, 75, 36));
    login->setTitle("登录", UIControlStateNormal);
    login->setBackgroundImage(UIImage::imageWithColor(UIColor::colorWithRed(1, 0.5f, 0)), UIControlStateNormal);
    // A radius of 18 is half the button's height of 36. With clipping on, the orange background
    // image is cut to a pill shape.
    login->layer().setCornerRadius(18);
    login->setClipsToBounds(true);
    screen->addSubview(login);
    auto cancel = UIButton::buttonWithType(UIButtonType::System);
    cancel->setFrame(CGRectMake(105, 92, 75, 36));
    cancel->setTitle("取消", UIControlStateNormal);
    cancel->layer().setBorderWidth(1);
    cancel->layer().setBorderColor(UIColor::systemBlueColor());
    cancel->layer().setCornerRadius(4);
    screen->addSubview(cancel);

    EXPECT_TRUE(matchesGolden(snapshot(*screen, 2), "uikit_card_buttons_labels.png", 2));
}

}  // namespace
}  // namespace velmo::test
