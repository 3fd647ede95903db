// Pictures from files, and image views drawn over a picture of the screen.

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <fstream>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/uikit/UIImageView.h"

namespace velmo::test {
namespace {

using namespace platform;

std::vector<uint8_t> solid(int w, int h, uint32_t rgba) {
    std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < p.size(); i += 4) {
        p[i] = uint8_t(rgba >> 24);
        p[i + 1] = uint8_t(rgba >> 16);
        p[i + 2] = uint8_t(rgba >> 8);
        p[i + 3] = uint8_t(rgba);
    }
    return p;
}

uint32_t at(const std::vector<uint8_t>& p, int width, int x, int y) {
    const uint8_t* q = &p[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
}

TEST(UIImageTest, FilesDecodeToRGBAAndBadOnesGiveNoImage) {
    TempDir dir;
    std::vector<uint8_t> red = solid(3, 2, 0xff0000ff);
    ASSERT_TRUE(stbi_write_png((dir / "red.png").c_str(), 3, 2, 4, red.data(), 12));
    ASSERT_TRUE(stbi_write_jpg((dir / "red.jpg").c_str(), 3, 2, 4, red.data(), 95));
    std::ofstream(dir / "text.jpg") << "not a picture";
    std::ofstream(dir / "cut.png") << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

    auto png = UIImage::imageWithContentsOfFile(dir / "red.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width(), 3);
    EXPECT_EQ(png->height(), 2);
    EXPECT_EQ(png->rgba(), red);
    auto jpg = UIImage::imageWithContentsOfFile(dir / "red.jpg");
    ASSERT_TRUE(jpg);
    EXPECT_EQ(jpg->rgba()[3], 255) << "JPEG pictures are opaque";

    LogCapture capture;
    for (const char* bad : {"text.jpg", "cut.png", "missing.png"})
        EXPECT_FALSE(UIImage::imageWithContentsOfFile(dir / bad)) << bad;
    EXPECT_EQ(capture.count("UIImage: cannot"), 3u);
    EXPECT_FALSE(UIImage::imageNamed("../settings.json")) << "a name, never a path";
    EXPECT_FALSE(UIImage::imageWithRGBA(2, 2, std::vector<uint8_t>(15))) << "wrong pixel count";
}

// A 10 × 20 point window shown as a 20 × 40 pixel picture (scale 2), blue.
class OverlayTest : public ::testing::Test {
protected:
    std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 10, 20));
    std::vector<uint8_t> pixels = solid(20, 40, 0x0000ffff);
    UIScreenPicture picture{pixels.data(), 20, 40};

    std::shared_ptr<UIImageView> imageView(CGRect frame, uint32_t color, std::shared_ptr<UIView> parent = nullptr) {
        auto view = std::make_shared<UIImageView>(frame);
        view->setImage(UIImage::imageWithRGBA(2, 2, solid(2, 2, color)));
        (parent ? parent : root)->addSubview(view);
        return view;
    }
};

TEST_F(OverlayTest, TouchesGoThroughAnImageViewUnlessItIsMadeInteractive) {
    auto below = std::make_shared<UIView>(CGRectMake(0, 0, 10, 20));
    root->addSubview(below);
    auto image = imageView(CGRectMake(0, 0, 10, 20), 0xff0000ff);
    EXPECT_FALSE(image->isUserInteractionEnabled());
    EXPECT_EQ(root->hitTest(CGPoint{5, 5}), below.get());
    image->setUserInteractionEnabled(true);
    EXPECT_EQ(root->hitTest(CGPoint{5, 5}), image.get());
}

TEST_F(OverlayTest, ImageFillsItsFrameInPixels) {
    auto container = std::make_shared<UIView>(CGRectMake(2, 4, 8, 8));
    root->addSubview(container);
    imageView(CGRectMake(1, 1, 3, 2), 0xff0000ff, container);  // window points (3, 5) to (6, 7)
    EXPECT_TRUE(hasOverlayViews(*root));
    EXPECT_TRUE(drawOverlayViews(*root, picture));
    EXPECT_EQ(at(pixels, 20, 6, 10), 0xff0000ffu) << "top left corner";
    EXPECT_EQ(at(pixels, 20, 11, 13), 0xff0000ffu) << "bottom right corner";
    EXPECT_EQ(at(pixels, 20, 5, 10), 0x0000ffffu);
    EXPECT_EQ(at(pixels, 20, 12, 13), 0x0000ffffu);
    EXPECT_EQ(at(pixels, 20, 6, 14), 0x0000ffffu);
}

TEST_F(OverlayTest, LaterViewsLieAboveAndHiddenOnesAreSkipped) {
    imageView(CGRectMake(0, 0, 10, 20), 0xff0000ff);
    auto top = imageView(CGRectMake(0, 0, 5, 5), 0x00ff00ff);
    drawOverlayViews(*root, picture);
    EXPECT_EQ(at(pixels, 20, 0, 0), 0x00ff00ffu);
    EXPECT_EQ(at(pixels, 20, 19, 39), 0xff0000ffu);

    auto hiddenParent = std::make_shared<UIView>(CGRectMake(0, 0, 10, 20));
    hiddenParent->setHidden(true);
    root->addSubview(hiddenParent);
    imageView(CGRectMake(0, 0, 10, 20), 0xffffffff, hiddenParent);
    top->setHidden(true);
    drawOverlayViews(*root, picture);
    EXPECT_EQ(at(pixels, 20, 0, 0), 0xff0000ffu) << "the hidden view and the hidden parent's child drew nothing";
}

TEST_F(OverlayTest, TranslucentImagesBlendAndEdgesClip) {
    imageView(CGRectMake(-5, -5, 10, 10), 0xff000080);  // half over blue, partly off the picture
    EXPECT_TRUE(drawOverlayViews(*root, picture));
    uint32_t blended = at(pixels, 20, 0, 0);
    EXPECT_NEAR(int(blended >> 24), 128, 1);
    EXPECT_NEAR(int((blended >> 8) & 0xff), 127, 1);
    EXPECT_EQ(blended & 0xff, 0xffu);
    EXPECT_EQ(at(pixels, 20, 10, 10), 0x0000ffffu);
}

TEST_F(OverlayTest, ViewsFarLargerThanTheScreenDrawWhereThePictureIs) {
    // Resizing such an image whole would take gigabytes: only the part on the picture is drawn.
    imageView(CGRectMake(-50000, -50000, 100000, 100000), 0xff0000ff);
    EXPECT_TRUE(drawOverlayViews(*root, picture));
    for (auto [x, y] : {std::pair{0, 0}, {19, 39}, {10, 20}})
        EXPECT_EQ(at(pixels, 20, x, y), 0xff0000ffu) << x << "," << y;
}

TEST_F(OverlayTest, NothingToDrawWithoutAnImage) {
    root->addSubview(std::make_shared<UIImageView>(CGRectMake(0, 0, 10, 20)));
    EXPECT_FALSE(hasOverlayViews(*root));
    EXPECT_FALSE(drawOverlayViews(*root, picture));
    UIScreenPicture empty{};
    imageView(CGRectMake(0, 0, 10, 20), 0xff0000ff);
    EXPECT_FALSE(drawOverlayViews(*root, empty));
}

}  // namespace
}  // namespace velmo::test
