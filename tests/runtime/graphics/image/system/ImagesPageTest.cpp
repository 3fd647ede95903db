// Images through the whole program: the headless host runs js/images.test.js in a page game.
// Its own checks pass; the frame it draws from an Image matches the golden picture; outside
// decoders read what the runtime wrote: node's pngjs the toDataURL PNG (equal to the pixels
// read back), ffmpeg the toTempFilePathSync JPEG.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

constexpr int kSide = 16;

std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// The rows of an RGBA picture in the other order.
std::vector<uint8_t> flipped(const std::vector<uint8_t>& rgba, int width, int height) {
    std::vector<uint8_t> out(rgba.size());
    size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy(rgba.begin() + long(y * row), rgba.begin() + long((y + 1) * row),
                  out.begin() + long((height - 1 - y) * row));
    return out;
}

// Runs a shell command line; its standard output, or nothing when it failed.
bool runShell(const std::string& command, const std::string& outputPath) {
    return runProgram({"/bin/sh", "-c", command + " > '" + outputPath + "'"}) == 0;
}

class ImagesPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string source = getenv("VELMO_SOURCE_DIR");
        std::string run = std::string(VELMO_PROGRAM) + " --headless --mode 2 --size 16x16 --scale 1" +
                          " --js-test " + source + "/tests/runtime/engine/builtin/lib/testing.js" +
                          " --js-test " + source +
                          "/tests/runtime/graphics/image/system/js/images.test.js" +
                          " --dump-frame 60:" + (home / "frame60.png");
        int status = runProgram({"/bin/sh", "-c", run + " > '" + (home / "out.txt") + "'"},
                                {"VELMO_HOME=" + home.path(), "MESA_GLES_VERSION_OVERRIDE=2.0"});
        ASSERT_EQ(status, 0) << fileContents(home / "out.txt");
        std::string out = fileContents(home / "out.txt");
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            std::string line = out.substr(start, end - start);
            size_t blank = line.find(' ');
            if (blank != std::string::npos)
                printed[line.substr(0, blank)] = line.substr(blank + 1);
            start = end + 1;
        }
        summary = out.find("passed, 0 failed") != std::string::npos;
    }

    TempDir home;
    std::map<std::string, std::string> printed;
    bool summary = false;
};

TEST_F(ImagesPageTest, AnImageDrawnWithWebGLLeavesAsPngAndJpegThatOutsideDecodersRead) {
    EXPECT_TRUE(summary) << "the test's own checks";

    Picture frame;
    ASSERT_TRUE(loadPNG(home / "frame60.png", frame));
    EXPECT_TRUE(matchesGolden(frame, "images_quad.png", 1));

    // The read-back pixels, bottom row first.
    std::vector<uint8_t> pixels = fromHex(printed["PIXELS"]);
    ASSERT_EQ(pixels.size(), size_t(kSide * kSide * 4));

    // node's pngjs decodes the data URL to the same picture, top row first.
    std::string url = printed["DATAURL"];
    ASSERT_EQ(url.rfind("data:image/png;base64,", 0), 0u);
    {
        FILE* f = fopen((home / "url.txt").c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(url.data(), 1, url.size(), f);
        fclose(f);
    }
    std::string node = "node -e \"const {PNG} = require('" + std::string(VELMO_NODE_MODULES) +
                       "/pngjs'); const url = require('fs').readFileSync(process.argv[1], 'utf8');"
                       " const png = PNG.sync.read(Buffer.from(url.split(',')[1], 'base64'));"
                       " process.stdout.write(png.width + ' ' + png.height + ' ' +"
                       " png.data.toString('hex'));\" '" + (home / "url.txt") + "'";
    ASSERT_TRUE(runShell(node, home / "png.txt"));
    std::string decoded = fileContents(home / "png.txt");
    ASSERT_EQ(decoded.rfind("16 16 ", 0), 0u) << decoded.substr(0, 40);
    EXPECT_EQ(fromHex(decoded.substr(6)), flipped(pixels, kSide, kSide));

    // ffmpeg decodes the JPEG in the work folder's tmp root to the same colours, within JPEG's
    // loss at quality 100.
    std::string name = printed["TEMPFILE"];
    ASSERT_EQ(name.rfind("user://tmp/", 0), 0u) << name;
    name = name.substr(11);
    std::string jpeg;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (entry.path().filename() == name && entry.path().parent_path().filename() == "tmp")
            jpeg = entry.path().string();
    }
    ASSERT_FALSE(jpeg.empty()) << "no " << name << " in a tmp folder under the home";
    ASSERT_TRUE(runShell("ffmpeg -loglevel error -i '" + jpeg + "' -f rawvideo -pix_fmt rgba -",
                         home / "jpeg.rgba"));
    std::string raw = fileContents(home / "jpeg.rgba");
    ASSERT_EQ(raw.size(), size_t(kSide * kSide * 4));
    std::vector<uint8_t> topFirst = flipped(pixels, kSide, kSide);
    for (auto [x, y] : {std::pair{4, 4}, std::pair{12, 4}, std::pair{4, 12}, std::pair{12, 12}}) {
        size_t i = size_t(y * kSide + x) * 4;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(uint8_t(raw[i + size_t(c)]), topFirst[i + size_t(c)], 8)
                << x << "," << y << " channel " << c;
    }
}

}  // namespace
}  // namespace velmo::test
