// The SDK's UI categories: the colour table, gradient images by pixel probes, frame accessors and
// a corner mask that keeps the bounds it was made for, and the price labels' attributed text.

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "GoldenImage.h"
#include "sdk/core/SdkTestBundle.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::test {
namespace {

using namespace platform;

TEST(UICategoriesTest, ColoursFromHexTextAndNumbers) {
    // The green component 0x88 is 136, hence 136 / 255.
    const UIColor orange{1, 136.0f / 255, 0, 1};
    struct Case {
        const char* text;
        UIColor expected;
    };
    // A leading "#", "0x", "0X#" and surrounding whitespace are stripped, and six hex digits must
    // remain. Three or eight digits give the clear colour.
    const Case cases[] = {
        {"#ff8800", orange},      {" 0xff8800\n", orange},         {"ff8800", orange},
        {"0X#ff8800", orange},    {"#f80", UIColor::clearColor()}, {"#FF880011", UIColor::clearColor()},
        {"zz8800", {0, 136.0f / 255, 0, 1}},  // a pair without a leading digit reads as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdk::colorWithHexString(c.text), c.expected) << c.text;

    // The value reads as 0xAARRGGBB. An alpha byte of 0 becomes opaque, while 0x80 gives 128 /
    // 255.
    EXPECT_EQ(sdk::fromHexValue(0x00ff0000u), (UIColor{1, 0, 0, 1})) << "an alpha byte of 0 is opaque";
    EXPECT_EQ(sdk::fromHexValue(0x80ff0000u), (UIColor{1, 0, 0, 128.0f / 255}));
    // An explicit alpha of 0.5 replaces the byte, and bits above the low 32 are dropped, so
    // 0x1234ff0000 reads as red.
    EXPECT_EQ(sdk::fromHexValue(0x1234ff0000ull, 0.5f), (UIColor{1, 0, 0, 0.5f})) << "higher bits ignored";
    // Each nibble of the short value is divided by 15: f gives 1, 8 gives 8/15, 0 gives 0.
    EXPECT_EQ(sdk::fromShortHexValue(0xf80), (UIColor{1, 8.0f / 15, 0, 1}));
}

TEST(UICategoriesTest, GradientTypesByPixelProbes) {
    std::vector<UIColor> redToBlue = {UIColor::redColor(), UIColor::blueColor()};
    auto probe = [](const std::shared_ptr<UIImage>& image, int x, int y) {
        // Pixels are RGBA in rows. On a 40-wide image, (20, 1) starts at byte (1 × 40 + 20) × 4 =
        // 240.
        const uint8_t* p = &image->rgba()[(size_t(y) * size_t(image->width()) + size_t(x)) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Type 7 (unknown) runs top to bottom, as type 0 does: rows are even, columns change.
    for (unsigned type : {0u, 7u}) {
        auto image = sdk::gradientColorImageFromColors(redToBlue, type, CGSize{40, 40});
        ASSERT_TRUE(image);
        // The two top corners match, so the colours change only along the vertical.
        EXPECT_EQ(probe(image, 0, 0), probe(image, 39, 0)) << type;
        EXPECT_GT(probe(image, 20, 1)[0], 240) << "red at the top";
        EXPECT_GT(probe(image, 20, 38)[2], 240) << "blue at the bottom";
        EXPECT_EQ(probe(image, 20, 20)[3], 255) << "opaque";
    }
    // Type 1 runs left to right, red at x 1 and blue at x 38.
    auto across = sdk::gradientColorImageFromColors(redToBlue, 1, CGSize{40, 10});
    EXPECT_GT(probe(across, 1, 5)[0], 240);
    EXPECT_GT(probe(across, 38, 5)[2], 240);
    auto diagonal = sdk::gradientColorImageFromColors(redToBlue, 3, CGSize{40, 40});
    EXPECT_GT(probe(diagonal, 38, 1)[0], 240) << "type 3 starts top right";
    EXPECT_GT(probe(diagonal, 1, 38)[2], 240);
    // A single colour gives a 1 × 1 image, here with the bytes 0, 255, 0, 255.
    auto one = sdk::imageWithColor(UIColor::greenColor());
    EXPECT_EQ(one->width(), 1);
    EXPECT_EQ(probe(one, 0, 0), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(UICategoriesTest, FrameAccessorsAndCornerMasks) {
    UIView view(CGRectMake(10, 20, 30, 40));
    // With a width of 30, setting the right edge to 100 puts x at 70.
    sdk::setRight(view, 100);
    EXPECT_EQ(view.frame(), CGRectMake(70, 20, 30, 40));
    // With a height of 40, setting the bottom to 100 puts y at 60.
    sdk::setBottom(view, 100);
    EXPECT_EQ(view.frame(), CGRectMake(70, 60, 30, 40));
    // A centre x of 0 moves x to -15, and the centre y stays 60 + 20 = 80.
    sdk::setCenterX(view, 0);
    EXPECT_EQ(view.center(), (CGPoint{0, 80})) << "centre y kept";
    // Each getter against the frame (-15, 60, 30, 40), and the four setters that keep the rest.
    struct Read {
        const char* what;
        float got, want;
    };
    // right = -15 + 30 = 15 and bottom = 60 + 40 = 100.
    const Read reads[] = {{"x", sdk::x(view), -15},          {"left", sdk::left(view), -15},
                          {"y", sdk::y(view), 60},           {"top", sdk::top(view), 60},
                          {"width", sdk::width(view), 30},   {"height", sdk::height(view), 40},
                          {"centerX", sdk::centerX(view), 0}, {"centerY", sdk::centerY(view), 80},
                          {"right", sdk::right(view), 15},   {"bottom", sdk::bottom(view), 100}};
    for (const Read& r : reads)
        EXPECT_FLOAT_EQ(r.got, r.want) << r.what;
    EXPECT_EQ(sdk::size(view), (CGSize{30, 40}));
    EXPECT_EQ(sdk::origin(view), (CGPoint{-15, 60}));
    sdk::setLeft(view, 5);
    sdk::setTop(view, 6);
    EXPECT_EQ(view.frame(), CGRectMake(5, 6, 30, 40));
    sdk::setSize(view, CGSize{50, 20});
    EXPECT_EQ(view.frame(), CGRectMake(5, 6, 50, 20)) << "the origin kept";
    sdk::setOrigin(view, CGPoint{70, 60});
    EXPECT_EQ(view.frame(), CGRectMake(70, 60, 50, 20)) << "the size kept";
    // The bounds go back to 30 × 40 before the mask is made, so the mask's rect can be told apart
    // after the height changes.
    sdk::setSize(view, CGSize{30, 40});

    // The mask is cut from the bounds at this moment, and the later height of 100 does not redo
    // it.
    sdk::setCornerRadius(view, 8, UIRectCornerTopLeft | UIRectCornerTopRight);
    sdk::setHeight(view, 100);
    ASSERT_TRUE(view.layer().hasMask());
    EXPECT_EQ(view.layer().mask().rect, CGRectMake(0, 0, 30, 40)) << "the mask keeps the old bounds";
    // A plain layer radius of 4 turns clipping on. setShadow then turns it off again and sets the
    // radius to 5 and the shadow opacity to 0.9.
    sdk::setLayerCornerRadius(view, 4);
    EXPECT_TRUE(view.clipsToBounds());
    sdk::setShadow(view);
    EXPECT_FALSE(view.clipsToBounds());
    EXPECT_EQ(view.layer().cornerRadius(), 5);
    EXPECT_FLOAT_EQ(view.layer().shadowOpacity(), 0.9f);
}

TEST(UICategoriesTest, TextHeightsWrapAtTheWidthInWholePoints) {
    float line = sdk::getHeightWithText(std::string("价格"), 300, 15);
    // Heights are rounded up to whole points.
    EXPECT_EQ(line, std::ceil(line));
    EXPECT_GT(line, 15);
    EXPECT_EQ(sdk::getHeightWithText(std::nullopt, 300, 15), sdk::getHeightWithText(std::string("无"), 300, 15));
    EXPECT_EQ(sdk::getHeightWithText(std::string(""), 300, 0), sdk::getHeightWithText(std::string("无"), 300, 13))
        << "size 0 is 13";
    std::string many(40, 'a');
    many += " 一二三四五六七八九十一二三四五六七八九十";
    // Forty Latin letters and twenty CJK characters at a width of 80 take at least three lines,
    // with 2 points of slack.
    EXPECT_GE(sdk::getHeightWithText(many, 80, 15), 3 * line - 2) << "wrapped";
    EXPECT_LT(sdk::getHeightWithText(many, -5, 15), 2 * line) << "a negative width does not wrap";
    // The label-height helper with the 15-pt system font agrees with the text-height helper to
    // within a point.
    EXPECT_NEAR(sdk::getLabelHeightByWidth(80, many, UIFont::systemFontOfSize(15)),
                sdk::getHeightWithText(many, 80, 15), 1);
}

TEST(UICategoriesTest, PriceTextsSetTheirSignInTheFirstFont) {
    // The sign is one character of three UTF-8 bytes: the run covers it whole. No text, no run.
    UIFont sign = UIFont::systemFontOfSize(14, UIFontWeight::Medium);
    NSAttributedString price = sdk::getPriceAttribute("￥30", sign);
    ASSERT_EQ(price.runs().size(), 1u);
    EXPECT_EQ(price.runs()[0].location, 0u);
    // Run locations and lengths count UTF-8 bytes, so the three-byte sign gives a run of length 3
    // at 0.
    EXPECT_EQ(price.runs()[0].length, 3u);
    EXPECT_EQ(price.runs()[0].attributes.font, sign);
    EXPECT_EQ(price.string(), "￥30");
    EXPECT_TRUE(sdk::getPriceAttribute("", sign).runs().empty());
}

// Golden (per-channel tolerance 2): a coupon's price with a large sign, a struck-through former
// price, a coloured run and a button with an attributed title, on white at 2x.
TEST(UICategoriesTest, GoldenPriceLabels) {
    auto screen = std::make_shared<UIView>(CGRectMake(0, 0, 160, 96));
    screen->layer().setBackgroundColor(UIColor::whiteColor());
    auto price = std::make_shared<UILabel>(CGRectMake(8, 6, 144, 28));
    price->setFont(UIFont::systemFontOfSize(14));
    price->setTextColor(UIColor::colorWithRed(1, 0.3f, 0.2f));
    // The price label's own font is 14 pt; getPriceAttribute puts the sign in the 20-pt font
    // passed here.
    price->setAttributedText(sdk::getPriceAttribute("¥128", UIFont::systemFontOfSize(20)));
    screen->addSubview(price);
    auto former = std::make_shared<UILabel>(CGRectMake(8, 36, 144, 18));
    former->setFont(UIFont::systemFontOfSize(12));
    former->setTextColor(UIColor::grayColor());
    NSTextRunAttributes struck;
    struck.strikethrough = true;
    former->setAttributedText(NSAttributedString("原价 ¥198", struck));
    screen->addSubview(former);
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(8, 58, 144, 32));
    button->layer().setBackgroundColor(UIColor::colorWithWhite(0.2f));
    NSAttributedString title("立即支付 ¥128");
    NSTextRunAttributes amount;
    amount.foregroundColor = UIColor::colorWithRed(1, 0.8f, 0);
    amount.font = UIFont::boldSystemFontOfSize(16);
    // addAttributes takes a byte offset and length, so the UTF-8 sizes of the prefix and of the
    // amount locate the amount's run.
    title.addAttributes(amount, std::string("立即支付 ").size(), std::string("¥128").size());
    button->setAttributedTitle(title, UIControlStateNormal);
    screen->addSubview(button);

    auto renderer = UIGraphicsImageRenderer::make(screen->bounds().size, 2);
    ASSERT_TRUE(renderer);
    {
        auto context = renderer->makeContext();
        // Layout runs before drawing so the button's title is placed inside its frame.
        screen->layoutIfNeeded();
        drawViewHierarchy(*screen, *context);
    }
    std::shared_ptr<UIImage> image = renderer->image();
    EXPECT_TRUE(matchesGolden(Picture{image->width(), image->height(), image->rgba()}, "sdk_price_labels.png", 2));
}

using ViewFromXibTest = SdkTestBundle;

TEST_F(ViewFromXibTest, TheSdkBundlesLayoutOfTheClassNameWinsOverTheMainBundles) {
    auto writeLayout = [](const std::string& folder, const std::string& text) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/QxTitleView.layout.json")
            << R"({"objects": [{"class": "UILabel", "properties": {"text": ")" << text << R"("}}]})";
    };
    // With only the main bundle's layout present, the main bundle's "main" label is loaded.
    writeLayout(bundlePath(), "main");
    auto label = sdk::ViewFromXib<UILabel>("QxTitleView");
    ASSERT_TRUE(label) << "without the SDK bundle, the main bundle's";
    EXPECT_EQ(label->text(), "main");
    // Once the VaVAV.bundle folder holds a layout of the same name, it is read instead of the main
    // bundle's, even though that file is still there.
    writeLayout(bundlePath() + "/VaVAV.bundle", "sdk");
    EXPECT_EQ(sdk::ViewFromXib<UILabel>("QxTitleView")->text(), "sdk");
    // A name with no layout file in either bundle gives null.
    EXPECT_FALSE(sdk::ViewFromXib<UILabel>("QxMissingView"));
}

}  // namespace
}  // namespace velmo::test
