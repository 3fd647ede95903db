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

// Packs as 0xRRGGBBAA, like the other helpers, with bytes R, G, B, A per pixel.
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

// Reads pixel (x, y) of a width-wide RGBA buffer back as 0xRRGGBBAA, with no bounds check.
uint32_t at(const std::vector<uint8_t>& p, int width, int x, int y) {
    const uint8_t* q = &p[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
}

TEST(UIImageTest, FilesDecodeToRGBAAndBadOnesGiveNoImage) {
    TempDir dir;
    std::vector<uint8_t> red = solid(3, 2, 0xff0000ff);
    // A stride of 12 is 3 pixels × 4 bytes.
    ASSERT_TRUE(stbi_write_png((dir / "red.png").c_str(), 3, 2, 4, red.data(), 12));
    // The last argument is the JPEG quality. Because JPEG is lossy, the decoded copy is checked
    // only for opaque alpha.
    ASSERT_TRUE(stbi_write_jpg((dir / "red.jpg").c_str(), 3, 2, 4, red.data(), 95));
    std::ofstream(dir / "text.jpg") << "not a picture";
    // The explicit length 16 makes sure the zero bytes inside the literal are written. The file is
    // a PNG signature followed by a header cut short.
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
    // Each of the three failures logs one line.
    EXPECT_EQ(capture.count("UIImage: cannot"), 3u);
    // A name with path parts gives no image.
    EXPECT_FALSE(UIImage::imageNamed("../settings.json")) << "a name, never a path";
    // A 2 × 2 image needs 16 bytes, so 15 are rejected.
    EXPECT_FALSE(UIImage::imageWithRGBA(2, 2, std::vector<uint8_t>(15))) << "wrong pixel count";
}

// A 10 × 20 point window shown as a 20 × 40 pixel picture (scale 2), blue.
class OverlayTest : public ::testing::Test {
protected:
    // The root is 10 × 20 points and the picture 20 × 40 pixels, so each point is 2 pixels.
    std::shared_ptr<UIView> root = std::make_shared<UIView>(CGRectMake(0, 0, 10, 20));
    std::vector<uint8_t> pixels = solid(20, 40, 0x0000ffff);
    // This is declared after pixels, so that vector is already built when its data pointer is
    // taken.
    UIScreenPicture picture{pixels.data(), 20, 40};

    // Adds an image view showing a 2 × 2 image of one colour, under parent if one is given and
    // otherwise under the root, and returns it.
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
    // An image view ignores touches by default, so the hit falls through to the plain view below.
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
    // At 2 pixels a point, window (3, 5) to (6, 7) is pixels 6 to 11 across and 10 to 13 down. The
    // checks take both corners and one pixel past three sides.
    EXPECT_EQ(at(pixels, 20, 6, 10), 0xff0000ffu) << "top left corner";
    EXPECT_EQ(at(pixels, 20, 11, 13), 0xff0000ffu) << "bottom right corner";
    EXPECT_EQ(at(pixels, 20, 5, 10), 0x0000ffffu);
    EXPECT_EQ(at(pixels, 20, 12, 13), 0x0000ffffu);
    EXPECT_EQ(at(pixels, 20, 6, 14), 0x0000ffffu);
}

TEST_F(OverlayTest, LaterViewsLieAboveAndHiddenOnesAreSkipped) {
    imageView(CGRectMake(0, 0, 10, 20), 0xff0000ff);
    auto top = imageView(CGRectMake(0, 0, 5, 5), 0x00ff00ff);
    // The green view, added later, draws over the red one at (0, 0).
    drawOverlayViews(*root, picture);
    EXPECT_EQ(at(pixels, 20, 0, 0), 0x00ff00ffu);
    EXPECT_EQ(at(pixels, 20, 19, 39), 0xff0000ffu);

    auto hiddenParent = std::make_shared<UIView>(CGRectMake(0, 0, 10, 20));
    hiddenParent->setHidden(true);
    root->addSubview(hiddenParent);
    imageView(CGRectMake(0, 0, 10, 20), 0xffffffff, hiddenParent);
    top->setHidden(true);
    // This draws again over the same pixels. Red reappears at (0, 0) only because the green view
    // is now hidden, and the white child's parent is hidden too.
    drawOverlayViews(*root, picture);
    EXPECT_EQ(at(pixels, 20, 0, 0), 0xff0000ffu) << "the hidden view and the hidden parent's child drew nothing";
}

TEST_F(OverlayTest, TranslucentImagesBlendAndEdgesClip) {
    imageView(CGRectMake(-5, -5, 10, 10), 0xff000080);  // half over blue, partly off the picture
    EXPECT_TRUE(drawOverlayViews(*root, picture));
    // Red at alpha 0x80 over blue gives red about 128, blue about 127 and alpha 255. The frame
    // covers window points 0 to 5, which is pixels 0 to 9, so (10, 10) stays blue.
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

// An image of three columns (red, green, blue) and three rows alike, each band `band` pixels.
std::shared_ptr<UIImage> bands(int band, float scale = 1) {
    const uint32_t colors[3] = {0xff0000ff, 0x00ff00ff, 0x0000ffff};
    int size = 3 * band;
    std::vector<uint8_t> p(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Columns tell the horizontal pieces apart; the middle row is white to tell the rows.
            uint32_t c = y / band == 1 ? 0xffffffffu : colors[x / band];
            uint8_t* q = &p[(size_t(y) * size_t(size) + size_t(x)) * 4];
            q[0] = uint8_t(c >> 24), q[1] = uint8_t(c >> 16), q[2] = uint8_t(c >> 8), q[3] = uint8_t(c);
        }
    return UIImage::imageWithRGBA(size, size, std::move(p), scale);
}

TEST(UIImageTest, ResizableImagesKeepTheirCapsAndStretchTheMiddle) {
    // A 12 × 12 point image with 4-point caps on every side, drawn 40 × 24 points at scale 1: the
    // caps stay 4 points, the middle fills the rest. Cap insets beyond the image are cut to it;
    // overlapping caps share it; the original stays unchanged.
    auto image = bands(4);
    auto stretchable = image->resizableImageWithCapInsets(UIEdgeInsets{4, 4, 4, 4}, UIImageResizingMode::Stretch);
    EXPECT_EQ(image->capInsets(), UIEdgeInsets{});
    EXPECT_EQ(stretchable->capInsets(), (UIEdgeInsets{4, 4, 4, 4}));
    EXPECT_EQ(&stretchable->rgba(), &image->rgba()) << "the pixels are shared";
    // Insets past the image are cut to it and negative ones to 0, so 20 becomes the 12-point width
    // and −3 becomes 0. Two caps of 9 on the same 12-point axis share it as 6 and 6.
    EXPECT_EQ(image->resizableImageWithCapInsets(UIEdgeInsets{0, 20, -3, 0})->capInsets(), (UIEdgeInsets{0, 12, 0, 0}));
    EXPECT_EQ(image->resizableImageWithCapInsets(UIEdgeInsets{0, 9, 0, 9})->capInsets(), (UIEdgeInsets{0, 6, 0, 6}));

    auto renderer = UIGraphicsImageRenderer::make(CGSize{40, 24}, 1);
    renderer->makeContext()->drawImage(*stretchable, CGRectMake(0, 0, 40, 24));
    std::shared_ptr<UIImage> drawn = renderer->image();
    struct Probe {
        int x, y;
        uint32_t rgba;
    };
    // Across 40 points the caps are x 0–4 red and 36–40 blue, with green stretched over 4–36. Down
    // 24 points the top and bottom caps are 4 high, and white fills 4–20.
    for (Probe p : {Probe{1, 1, 0xff0000ff}, {2, 1, 0xff0000ff}, {5, 1, 0x00ff00ffu}, {20, 1, 0x00ff00ffu},
                    {34, 1, 0x00ff00ffu}, {37, 1, 0x0000ffffu}, {38, 22, 0x0000ffffu}, {20, 12, 0xffffffffu},
                    {1, 6, 0xffffffffu}, {1, 17, 0xffffffffu}, {1, 21, 0xff0000ffu}})
        EXPECT_EQ(at(drawn->rgba(), 40, p.x, p.y), p.rgba) << p.x << "," << p.y;

    // Smaller than both caps: they shrink alike (each cap half of the 4-point width).
    auto small = UIGraphicsImageRenderer::make(CGSize{4, 12}, 1);
    // A width of 4 is less than the two 4-point caps together, so each shrinks to 2: x 0 is red
    // and x 3 blue.
    small->makeContext()->drawImage(*stretchable, CGRectMake(0, 0, 4, 12));
    std::shared_ptr<UIImage> squeezed = small->image();
    EXPECT_EQ(at(squeezed->rgba(), 4, 0, 1), 0xff0000ffu);
    EXPECT_EQ(at(squeezed->rgba(), 4, 3, 1), 0x0000ffffu);
}

TEST(UIImageTest, TemplateImagesDrawTheirAlphaInTheTint) {
    // A red image, opaque on its left half and clear on its right, as a template in an image view
    // tinted green; in its own colours it stays red.
    std::vector<uint8_t> p = solid(4, 2, 0xff0000ff);
    // Clears alpha on columns 2 and 3 only; their colour bytes stay red.
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            p[(size_t(y) * 4 + size_t(x)) * 4 + 3] = 0;
    auto image = UIImage::imageWithRGBA(4, 2, std::move(p));
    auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, 4, 2));
    view->setImage(image->imageWithRenderingMode(UIImageRenderingMode::AlwaysTemplate));
    EXPECT_EQ(view->tintColor(), UIColor::systemBlueColor());
    view->setTintColor(UIColor::colorWithRed(0, 1, 0));
    // Renders the view's hierarchy into a fresh 4 × 2 image at scale 1, so each call sees the
    // view's current image and tint.
    auto snap = [&] {
        auto renderer = UIGraphicsImageRenderer::make(CGSize{4, 2}, 1);
        drawViewHierarchy(*view, *renderer->makeContext());
        return renderer->image();
    };
    std::shared_ptr<UIImage> tinted = snap();
    // The template drew its opaque pixels in the tint, green.
    EXPECT_EQ(at(tinted->rgba(), 4, 0, 0), 0x00ff00ffu);
    EXPECT_EQ(at(tinted->rgba(), 4, 3, 1) & 0xff, 0u) << "clear stays clear";
    view->setImage(image->imageWithRenderingMode(UIImageRenderingMode::AlwaysOriginal));
    // The original-mode image ignores the tint.
    EXPECT_EQ(at(snap()->rgba(), 4, 0, 0), 0xff0000ffu);
}

TEST_F(OverlayTest, NothingToDrawWithoutAnImage) {
    root->addSubview(std::make_shared<UIImageView>(CGRectMake(0, 0, 10, 20)));
    // An image view with no image counts as nothing to draw.
    EXPECT_FALSE(hasOverlayViews(*root));
    EXPECT_FALSE(drawOverlayViews(*root, picture));
    UIScreenPicture empty{};
    imageView(CGRectMake(0, 0, 10, 20), 0xff0000ff);
    // An empty picture draws nothing, even with an image view present.
    EXPECT_FALSE(drawOverlayViews(*root, empty));
}

}  // namespace
}  // namespace velmo::test
