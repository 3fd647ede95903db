// The icon table's build step: rows drawn as written, bad rows failing the step with their row
// named, and the shipped table drawing whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestTempDir.h"
#include "app/icons/IconPainter.h"
#include "platform/uikit/UIImageView.h"

namespace velmo::test {
namespace {

using platform::UIImage;

// RGBA at a point of an image drawn at scale 2.
std::vector<int> pixel(const UIImage& image, float x, float y) {
    // Point (x, y) is read at pixel (2x, 2y) in a row-major buffer of 4 bytes per pixel. In the
    // 40-pixel-wide "a", point (15, 5) is pixel (30, 10), so byte (10·40+30)·4 = 1720.
    size_t at = (size_t(y * 2) * size_t(image.width()) + size_t(x * 2)) * 4;
    return {image.rgba()[at], image.rgba()[at + 1], image.rgba()[at + 2], image.rgba()[at + 3]};
}

TEST(IconPainterTest, RowsAreDrawnAsWrittenOnAClearGround) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(app::paintIconTable(R"([
      {"name": "a.png", "size": [20, 10], "shapes": [
        {"rect": [0, 0, 10, 10], "fill": "#FF0000"},
        {"circle": [15, 5, 4], "fill": "#0000FF80"},
        {"line": [0, 9, 20, 9], "stroke": "#00FF00", "width": 1}]},
      {"name": "b.png", "size": [8, 8], "scale": 1, "shapes": [{"text": "支", "rect": [0, 0, 8, 8], "size": 6, "color": "#000000"}]}
    ])", dir.path(), error)) << error;
    // The plain name finds the file its scale names, and the picture stands at its size in points.
    auto a = UIImage::imageWithContentsOfFile(dir.path() + "/a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 40);
    EXPECT_EQ(a->height(), 20);
    EXPECT_EQ(a->scale(), 2);
    EXPECT_EQ(a->size().width, 20);
    EXPECT_EQ(a->size().height, 10);
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/a@2x.png"));
    // The point (5, 5) lies inside the opaque red rect from 0 to 10.
    EXPECT_EQ(pixel(*a, 5, 5), (std::vector<int>{255, 0, 0, 255}));
    // The circle is centred on (15, 5) with radius 4, and its fill alpha 0x80 gives 128; the 2 of
    // slack allows for blending rounding.
    std::vector<int> blue = pixel(*a, 15, 5);
    EXPECT_EQ(blue[2], 255);
    EXPECT_NEAR(blue[3], 128, 2) << "the colour's alpha";
    // The point (12, 1) lies right of the rect, 5 from the circle's centre (beyond its radius 4)
    // and above the line at y 9.
    EXPECT_EQ(pixel(*a, 12, 1)[3], 0) << "clear where nothing is drawn";
    EXPECT_EQ(pixel(*a, 12, 9)[1], 255) << "the line";
    auto b = UIImage::imageWithContentsOfFile(dir.path() + "/b.png");
    ASSERT_TRUE(b);
    // At scale 1 the pixel width equals the 8-point size.
    EXPECT_EQ(b->scale(), 1);
    EXPECT_EQ(b->width(), 8);
}

// Each case's message need only appear somewhere in the error. Rows and shapes are counted from 1,
// and a row is named by its "name" in parentheses.
TEST(IconPainterTest, ABadRowFailsTheStepNamingIt) {
    struct Case {
        const char* table;
        const char* message;
    };
    const Case table[] = {
        {"{}", "not a JSON array"},
        {R"([{"name": "../x.png", "size": [4, 4], "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}]}])",
         "row 1 (../x.png): \"name\" is a plain file name"},
        {R"([{"name": "x.jpg", "size": [4, 4], "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}]}])", "row 1 (x.jpg)"},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}]},
            {"name": "x.png", "size": [4, 4], "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}]}])",
         "row 2 (x.png): the name is used by an earlier row"},
        {R"([{"name": "x.png", "size": [0, 4], "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}]}])", "row 1 (x.png): \"size\""},
        {R"([{"name": "x.png", "size": [4, 4], "scale": 9, "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}]}])", "\"scale\""},
        {R"([{"name": "x.png", "size": [4, 4], "scale": 1.5, "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}]}])", "\"scale\""},
        {R"([{"name": "x@2x.png", "size": [4, 4], "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}]}])",
         "row 1 (x@2x.png): the name carries no scale"},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": []}])", "\"shapes\""},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": [{"rect": [0,0,1,1], "fill": "red"}]}])", "shape 1: a fill is"},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": [{"rect": [0,0,1], "fill": "#000000"}]}])", "shape 1: a rect is"},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": [{"rect": [0,0,1,1]}]}])", "wants a fill or a stroke"},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": [{"rect": [0,0,1,1], "fill": "#000000"}, {"star": [1]}]}])",
         "shape 2: an unknown shape"},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": [{"line": [0,0,1,1]}]}])", "a line wants a stroke"},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": [{"circle": [1,1,-1], "fill": "#000000"}]}])", "a circle is"},
        {R"([{"name": "x.png", "size": [4, 4], "shapes": [{"text": "a", "rect": [0,0,4,4], "color": "#000000"}]}])",
         "a text wants"},
    };
    // One folder serves every case, since each case is expected to fail.
    TempDir dir;
    for (const Case& c : table) {
        std::string error;
        EXPECT_FALSE(app::paintIconTable(c.table, dir.path(), error)) << c.table;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(IconPainterTest, TheShippedTableDrawsWhole) {
    // The shipped table is read from the source tree that VELMO_SOURCE_DIR names.
    std::ifstream in(std::string(getenv("VELMO_SOURCE_DIR")) + "/app/icons/sdk-icons.json");
    std::stringstream text;
    text << in.rdbuf();
    TempDir dir;
    std::string error;
    ASSERT_TRUE(app::paintIconTable(text.str(), dir.path(), error)) << error;
    // Each stands at its size in points: the back arrow 24 points square.
    for (const char* name : {"Qx_nav_back.png", "qx_tab_autoArrow.png", "qx_noPic.png", "qx_login_subArrow.png"})
        EXPECT_TRUE(UIImage::imageWithContentsOfFile(dir.path() + "/" + name)) << name;
    auto back = UIImage::imageWithContentsOfFile(dir.path() + "/Qx_nav_back.png");
    ASSERT_TRUE(back);
    // The size is in points, so it stays 24 at any scale the row chose.
    EXPECT_EQ(back->size().width, 24);
    EXPECT_EQ(back->size().height, 24);
}

}  // namespace
}  // namespace velmo::test
