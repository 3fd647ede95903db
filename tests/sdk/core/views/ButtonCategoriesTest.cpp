// The button categories: a state's colour background, the image and title arrangements with their
// edge cases, the image-above-title button a layout makes, the bar button factory's sizes, and a
// layer's border colour as a UIColor.

#include <gtest/gtest.h>

#include <fstream>

#include "sdk/core/SdkTestBundle.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/uikit/UILayoutFile.h"
#include "sdk/core/views/BVMImageTitleBtn.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::test {
namespace {

using namespace platform;

// A button of a known image (20 × 10 points) and title.
std::shared_ptr<UIButton> imageAndTitle() {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 120, 80));
    button->setImage(UIImage::imageWithRGBA(40, 20, std::vector<uint8_t>(40 * 20 * 4, 255), 2), UIControlStateNormal);
    button->setTitle("礼包", UIControlStateNormal);
    button->layoutIfNeeded();
    return button;
}

// Both insets are reset to {1, 2, 3, 4} before each case, so a style that left an inset alone, or
// styles 4 and 99 failing to zero both, would show up.
TEST(ButtonCategoriesTest, EachStyleSetsTheTitleAndImageInsetsOfItsArrangement) {
    auto button = imageAndTitle();
    // The expected insets are built from the measured image frame and the title's intrinsic size,
    // so the table holds whatever font the label uses.
    CGSize image = button->imageView().frame().size;
    CGSize label = button->titleLabel().intrinsicContentSize();
    // The image buffer is 40 × 20 pixels at scale 2, so the laid-out image view must be 20 × 10
    // points.
    ASSERT_EQ(image, (CGSize{20, 10}));
    const float s = 3;  // half the space of 6
    struct Case {
        unsigned style;
        UIEdgeInsets title, picture;
    };
    // Insets read top, left, bottom, right. With the 20 × 10 image and s = 3, style 0 expects
    // title insets {0, -20, -13, 0}, and style 3 expects title insets {0, -23, 0, 23}.
    const Case table[] = {
        {0, {0, -image.width, -image.height - s, 0}, {-label.height - s, 0, 0, -label.width}},
        {1, {0, s, 0, -s}, {0, -s, 0, s}},
        {2, {-image.height - s, -image.width, 0, 0}, {0, 0, -label.height - s, -label.width}},
        {3, {0, -image.width - s, 0, image.width + s}, {0, label.width + s, 0, -label.width - s}},
        {4, {}, {}},  // any other style resets both
        {99, {}, {}},
    };
    for (const Case& c : table) {
        button->setTitleEdgeInsets(UIEdgeInsets{1, 2, 3, 4});
        button->setImageEdgeInsets(UIEdgeInsets{1, 2, 3, 4});
        // The last argument is the space between image and title; each inset uses half of it.
        sdk::layoutButtonWithEdgeInsetsStyle(*button, c.style, 6);
        EXPECT_EQ(button->titleEdgeInsets(), c.title) << "style " << c.style;
        EXPECT_EQ(button->imageEdgeInsets(), c.picture) << "style " << c.style;
    }
}

TEST(ButtonCategoriesTest, AStatesColourBecomesItsOnePointBackgroundAndTheBorderReadsBack) {
    UIButton button;
    // Only the selected state gets an image: the colour becomes a 1 × 1 background image, and the
    // normal state is checked to stay empty.
    sdk::setBackgroundColor(button, UIColor::redColor(), UIControlStateSelected);
    std::shared_ptr<UIImage> image = button.backgroundImageForState(UIControlStateSelected);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{1, 1}));
    // The bytes are RGBA, so red reads 255 in byte 0 and 0 in byte 1.
    EXPECT_EQ(image->rgba()[0], 255);
    EXPECT_EQ(image->rgba()[1], 0);
    EXPECT_EQ(button.backgroundImageForState(UIControlStateNormal), nullptr);

    // The border colour is written from one hex parse and compared with a fresh parse of the same
    // text, so the layer's colour must read back unchanged.
    sdk::setBorderUIColor(button.layer(), sdk::colorWithHexString("#6137E7"));
    EXPECT_EQ(sdk::borderUIColor(button.layer()), sdk::colorWithHexString("#6137E7"));
}

class BarItemTest : public SdkTestBundle {};

TEST_F(BarItemTest, TheBarButtonTakesTheImagesSizeOnlyForAZeroWidth) {
    // A 24 × 12 pixel PNG in the main bundle.
    {
        // A black 24 × 12 view written at scale 1 gives a PNG of 24 × 12 points, which the
        // zero-width case must take.
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, 24, 12));
        view->layer().setBackgroundColor(UIColor::blackColor());
        ASSERT_TRUE(writeViewPNG(*view, bundlePath() + "/nav_back.png", 1));
    }
    int taps = 0;
    struct Case {
        CGSize asked, made;
    };
    // A width of 0 takes the image's 24 × 12 even though a height of 44 was asked; any other width
    // keeps the asked size, including a height of 0.
    for (Case c : {Case{{0, 44}, {24, 12}}, Case{{30, 0}, {30, 0}}, Case{{40, 40}, {40, 40}}}) {
        auto button = sdk::itemWithTarget([&] { ++taps; }, "nav_back.png", "nav_back_high.png", c.asked);
        EXPECT_EQ(button->frame().size, c.made) << c.asked.width << "x" << c.asked.height;
        EXPECT_TRUE(button->backgroundImageForState(UIControlStateNormal));
        // Each touch-up runs the closure once, so the three cases leave taps at 3.
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
    EXPECT_EQ(taps, 3);
    // With a null action, a missing image and a zero width, the size the button would take from
    // the image is 0 × 0.
    auto missing = sdk::itemWithTarget(nullptr, "none.png", "none.png", CGSize{0, 44});
    EXPECT_EQ(missing->frame().size, (CGSize{0, 0})) << "no image, no size";
}

TEST_F(BarItemTest, AnImageTitleButtonFromALayoutPutsItsImageAboveItsTitle) {
    // Registration lets the layout loader make an object from the class name "BVMImageTitleBtn" in
    // the JSON.
    sdk::registerBVMImageTitleBtn();
    std::ofstream(bundlePath() + "/Gift.layout.json") << R"({"objects": [
      {"class": "BVMImageTitleBtn", "frame": [0, 0, 80, 80], "outlet": "giftBtn",
       "properties": {"title": {"normal": "礼包"}}}]})";
    auto views = UINib::instantiate(bundlePath() + "/Gift.layout.json");
    ASSERT_EQ(views.size(), 1u);
    // The cast relies on the registered class being what the loader made; the class-name check
    // below confirms it.
    auto& button = static_cast<sdk::BVMImageTitleBtn&>(*views[0]);
    CGSize label = button.titleLabel().intrinsicContentSize();
    CGSize image = button.imageView().frame().size;
    // These are style 0's insets with a space of 10 (half of it is 5), worked from the button's
    // own measured label and image.
    EXPECT_EQ(button.titleEdgeInsets(), (UIEdgeInsets{0, -image.width, -5 - image.height, 0}));
    EXPECT_EQ(button.imageEdgeInsets(), (UIEdgeInsets{-5 - label.height, 0, 0, -label.width}));
    EXPECT_EQ(button.layoutClassName(), "BVMImageTitleBtn");
    ProcessReset::runAll();
}

}  // namespace
}  // namespace velmo::test
