// 2D canvas pictures through the whole program, against references drawn by Skia's canvas
// (@napi-rs/canvas, pictures/make_references.mjs): the headless host runs pictures/scenes.js
// with pictures/runScenes.js, which prints each scene's pixels as getImageData reads them, and
// draws the first scene on the main canvas, whose presented frame is dumped.
//
// Two renderers never agree on every antialiased edge: a pixel may differ by more than the
// tolerance only where the reference has an edge (a neighbour that differs from it by more than
// the tolerance), and at most a few percent of the pixels may. Colours are compared
// premultiplied, so that nearly transparent pixels do not count their noise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

constexpr int kSide = 64;
constexpr int kTolerance = 10;
constexpr double kMaxDifferingShare = 0.04;

std::string picturesDir() {
    return std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/runtime/graphics/canvas/pictures";
}

// `stored`: the picture already holds premultiplied colours (the presented screen does).
int premultiplied(const Picture& p, int x, int y, int channel, bool stored = false) {
    const uint8_t* px = &p.rgba[(size_t(y) * p.width + x) * 4];
    return channel == 3 || stored ? px[channel] : px[channel] * px[3] / 255;
}

bool differs(const Picture& a, int ax, int ay, const Picture& b, int bx, int by,
             bool aStored = false) {
    for (int c = 0; c < 4; ++c)
        if (std::abs(premultiplied(a, ax, ay, c, aStored) - premultiplied(b, bx, by, c)) >
            kTolerance)
            return true;
    return false;
}

bool onEdge(const Picture& reference, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < reference.width && ny < reference.height &&
                differs(reference, x, y, reference, nx, ny))
                return true;
        }
    return false;
}

::testing::AssertionResult matchesSkiaPicture(const Picture& actual, const std::string& name,
                                            bool premultipliedActual = false) {
    Picture reference;
    if (!loadPNG(picturesDir() + "/golden/" + name + ".png", reference))
        return ::testing::AssertionFailure() << "no reference " << name;
    if (actual.width != reference.width || actual.height != reference.height)
        return ::testing::AssertionFailure() << name << ": size " << actual.width << "x"
                                             << actual.height;
    int differing = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            if (!differs(actual, x, y, reference, x, y, premultipliedActual))
                continue;
            ++differing;
            if (!onEdge(reference, x, y))
                return ::testing::AssertionFailure()
                       << name << ": (" << x << ", " << y << ") differs off an edge: "
                       << std::hex << actual.at(x, y) << " against " << reference.at(x, y);
        }
    if (differing > int(kMaxDifferingShare * reference.width * reference.height))
        return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ";
    return ::testing::AssertionSuccess();
}

// Text: the two renderers pick their own faces for "sans-serif" and "serif", so only where the
// ink lies is compared: the top and bottom of each line's ink (its baseline placement) and the
// edge it is aligned to, within a few pixels. Line one (y < 36) is left-aligned, line two right.
struct InkBox {
    int left = kSide, top = kSide, right = -1, bottom = -1;
};
InkBox inkBox(const Picture& p, int fromY, int toY) {
    InkBox box;
    for (int y = fromY; y < toY; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.rgba[(size_t(y) * p.width + x) * 4 + 3] > 128) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

void expectTextPlacedAsReference(const Picture& actual) {
    Picture reference;
    ASSERT_TRUE(loadPNG(picturesDir() + "/golden/text.png", reference));
    constexpr int kSlack = 3;
    InkBox a = inkBox(actual, 0, 36), r = inkBox(reference, 0, 36);
    EXPECT_NEAR(a.left, r.left, kSlack) << "left-aligned line";
    EXPECT_NEAR(a.top, r.top, kSlack) << "middle baseline";
    EXPECT_NEAR(a.bottom, r.bottom, kSlack) << "middle baseline";
    a = inkBox(actual, 36, kSide), r = inkBox(reference, 36, kSide);
    EXPECT_NEAR(a.right, r.right, kSlack) << "right-aligned line";
    EXPECT_NEAR(a.bottom, r.bottom, kSlack) << "alphabetic baseline";
}

Picture fromHex(const std::string& hex) {
    Picture p;
    p.width = p.height = kSide;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        p.rgba.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return p;
}

TEST(CanvasPicturesTest, ScenesMatchTheBrowserCanvas) {
    TempDir home;
    std::string source = getenv("VELMO_SOURCE_DIR");
    std::string run = std::string(VELMO_PROGRAM) + " --headless --mode 2 --size 64x64 --scale 1" +
                      " --frames 120 --js-test " + source +
                      "/tests/runtime/engine/builtin/lib/testing.js --js-test " + picturesDir() +
                      "/scenes.js --js-test " + picturesDir() + "/runScenes.js --dump-frame 120:" +
                      (home / "main.png");
    int status = runProgram({"/bin/sh", "-c", run + " > '" + (home / "out.txt") + "'"},
                            {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"});
    std::string out = fileContents(home / "out.txt");
    ASSERT_EQ(status, 0) << out;

    std::map<std::string, std::string> scenes;
    size_t at = 0;
    while ((at = out.find("SCENE ", at)) != std::string::npos) {
        size_t nameEnd = out.find(' ', at + 6);
        size_t end = out.find('\n', nameEnd);
        scenes[out.substr(at + 6, nameEnd - at - 6)] = out.substr(nameEnd + 1, end - nameEnd - 1);
        at = end;
    }
    for (const char* name : {"styles_across_frames", "composite_grid", "clip", "gradients",
                             "draw_image_forms", "put_get_translucent"}) {
        ASSERT_TRUE(scenes.count(name)) << name;
        Picture picture = fromHex(scenes[name]);
        ASSERT_EQ(picture.rgba.size(), size_t(kSide * kSide * 4)) << name;
        EXPECT_TRUE(matchesSkiaPicture(picture, name));
    }
    ASSERT_TRUE(scenes.count("text"));
    expectTextPlacedAsReference(fromHex(scenes["text"]));

    Picture presented;
    ASSERT_TRUE(loadPNG(home / "main.png", presented));
    EXPECT_TRUE(matchesSkiaPicture(presented, "styles_across_frames", true));
}

}  // namespace
}  // namespace velmo::test
