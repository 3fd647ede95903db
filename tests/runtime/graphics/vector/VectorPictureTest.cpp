// Pictures: each scene of scenes.json is drawn by the vector renderer into a 256 x 256
// framebuffer and compared with the reference picture a browser's drawing library made of the
// same canvas calls (make_references.mjs). Antialiasing differs between the two, so the compare
// allows a per-channel tolerance everywhere and, beyond it, a capped number of pixels that must
// all lie on edges of the reference; a shape missing, misplaced, wrongly filled or wrongly
// blended shows as differing pixels inside flat areas and fails.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "PictureCompare.h"
#include "ShadowAudit.h"
#include "VectorTestTarget.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/vector/VectorRenderer.h"

using namespace velmo;
using velmo::test::Picture;
using velmo::test::VectorTestTarget;

namespace {

// Largest difference in any channel that counts as equal (the references dither gradients and
// place their gradient colours exactly; ours come from 1024-texel ramps).
constexpr int kTolerance = 6;
// A pixel is on an edge when its 3 x 3 neighbourhood in the reference spans more than this.
constexpr int kEdgeContrast = 24;

std::string sourcePath(const std::string& relative) {
    const char* source = getenv("VELMO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/runtime/graphics/vector/" + relative;
}

uint32_t parseColour(const std::string& text) {
    // "#rrggbbaa"
    return uint32_t(strtoul(text.c_str() + 1, nullptr, 16));
}

int compositeCode(const std::string& name) {
    static const char* const names[] = {"source-over",      "source-in",       "source-out",
                                        "source-atop",      "destination-over", "destination-in",
                                        "destination-out",  "destination-atop", "lighter",
                                        "copy",             "xor"};
    for (int i = 0; i < 11; ++i)
        if (name == names[i])
            return i + 1;
    return 0;
}

int capCode(const std::string& name) {
    return name == "round" ? 1 : name == "square" ? 2 : 0;
}

// Gradient data as the canvas hands it over: head floats, then (offset, 0xRRGGBBAA) stops.
std::vector<uint8_t> gradientData(const rapidjson::Value& op, int headFloats) {
    const rapidjson::Value& stops = op[op.Size() - 1];
    std::vector<uint8_t> data(size_t(headFloats) * 4 + stops.Size() * 8);
    for (int i = 0; i < headFloats; ++i) {
        float v = op[2 + i].GetFloat();
        memcpy(&data[size_t(i) * 4], &v, 4);
    }
    for (rapidjson::SizeType s = 0; s < stops.Size(); ++s) {
        float offset = stops[s][0].GetFloat();
        uint32_t colour = parseColour(stops[s][1].GetString());
        memcpy(&data[size_t(headFloats) * 4 + s * 8], &offset, 4);
        memcpy(&data[size_t(headFloats) * 4 + s * 8 + 4], &colour, 4);
    }
    return data;
}

// Plays a scene's canvas calls on the renderer; false (with `error`) on an unknown call.
bool play(VectorRenderer& r, const rapidjson::Value& ops, std::string& error) {
    for (const rapidjson::Value& op : ops.GetArray()) {
        std::string name = op[0].GetString();
        auto f = [&](rapidjson::SizeType i) { return op[i].GetFloat(); };
        if (name == "fillStyle")
            r.setFillColor(parseColour(op[1].GetString()));
        else if (name == "strokeStyle")
            r.setStrokeColor(parseColour(op[1].GetString()));
        else if (name == "linearGradient" || name == "radialGradient") {
            int kind = name == "linearGradient" ? 0 : 1;
            std::vector<uint8_t> data = gradientData(op, kind == 0 ? 4 : 6);
            if (std::string(op[1].GetString()) == "fill")
                r.setFillGradient(kind, data.data(), data.size());
            else
                r.setStrokeGradient(kind, data.data(), data.size());
        } else if (name == "lineWidth")
            r.setLineWidth(f(1));
        else if (name == "lineCap")
            r.setLineCap(capCode(op[1].GetString()));
        else if (name == "globalAlpha")
            r.setGlobalAlpha(f(1));
        else if (name == "composite")
            r.setCompositeOperation(compositeCode(op[1].GetString()));
        else if (name == "save" || name == "beginCell")
            r.save();
        else if (name == "restore" || name == "endCell")
            r.restore();
        else if (name == "translate")
            r.translate(f(1), f(2));
        else if (name == "rotate")
            r.rotate(f(1));
        else if (name == "scale")
            r.scale(f(1), f(2));
        else if (name == "beginPath")
            r.beginPath();
        else if (name == "closePath")
            r.closePath();
        else if (name == "moveTo")
            r.moveTo(f(1), f(2));
        else if (name == "lineTo")
            r.lineTo(f(1), f(2));
        else if (name == "quadraticCurveTo")
            r.quadraticCurveTo(f(1), f(2), f(3), f(4));
        else if (name == "bezierCurveTo")
            r.bezierCurveTo(f(1), f(2), f(3), f(4), f(5), f(6));
        else if (name == "arc")
            r.arc(f(1), f(2), f(3), f(4), f(5), op[6].GetBool());
        else if (name == "rect")
            r.rect(f(1), f(2), f(3), f(4));
        else if (name == "fill")
            r.fill();
        else if (name == "stroke")
            r.stroke();
        else if (name == "clip")
            r.clip();
        else if (name == "fillRect")
            r.fillRect(f(1), f(2), f(3), f(4));
        else if (name == "clearRect")
            r.clearRect(f(1), f(2), f(3), f(4));
        else {
            error = "unknown call " + name;
            return false;
        }
    }
    return true;
}

using Comparison = velmo::test::PictureComparison;

Comparison compare(const Picture& ours, const Picture& reference, Picture& diff) {
    return velmo::test::comparePictures(ours, reference, diff, kTolerance, kEdgeContrast);
}

struct Scene {
    std::string name;
    int maxDiffering;  // the cap on pixels beyond the tolerance (all on edges)
};

// Caps by scene, measured with room to spare; thin strokes differ along their whole length
// (this renderer fades a stroke under a pixel by the square of its width, the reference by the
// width).
const Scene kScenes[] = {
    {"fill_convex_concave", 900}, {"ring", 800},             {"caps", 1000},
    {"thin_strokes", 1800},       {"gradients_linear", 700}, {"gradients_radial", 400},
    {"two_gradients", 100},       {"composite_grid", 900},   {"clip_restore", 800},
    {"nested_clips", 1000},       {"translucent_overlap", 400},
};

class VectorPictureTest : public ::testing::TestWithParam<Scene> {};

TEST_P(VectorPictureTest, MatchesTheReference) {
    const Scene& scene = GetParam();
    std::ifstream file(sourcePath("scenes.json"));
    ASSERT_TRUE(file) << "no scenes.json";
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document scenes;
    scenes.Parse(text.str().c_str());
    ASSERT_TRUE(scenes.IsArray());
    const rapidjson::Value* ops = nullptr;
    for (const rapidjson::Value& s : scenes.GetArray())
        if (scene.name == s["name"].GetString())
            ops = &s["ops"];
    ASSERT_NE(ops, nullptr) << scene.name << " is not in scenes.json";

    VectorTestTarget target;
    {
        VectorRenderer renderer(0, target.framebuffer(), target.stencil());
        ASSERT_TRUE(renderer.valid());
        renderer.beginFrame(VectorTestTarget::kSize, VectorTestTarget::kSize);
        std::string error;
        ASSERT_TRUE(play(renderer, *ops, error)) << error;
        renderer.endFrame(false);
        EXPECT_EQ(velmo::test::auditShadow(*GLStateShadow::current()), "");
    }
    Picture ours = target.readCanvas();
    Picture reference;
    ASSERT_TRUE(velmo::test::loadPNG(sourcePath("golden/" + scene.name + ".png"), reference));
    Picture diff;
    Comparison c = compare(ours, reference, diff);
    bool pass = c.offEdge == 0 && c.differing <= scene.maxDiffering;
    if (!pass || getenv("VELMO_VECTOR_PICTURES")) {
        std::filesystem::path dir = std::filesystem::current_path() / "golden-failures";
        std::filesystem::create_directories(dir);
        platform::writeRGBAPNG((dir / (scene.name + ".actual.png")).string(), ours.width,
                               ours.height, ours.rgba.data());
        platform::writeRGBAPNG((dir / (scene.name + ".diff.png")).string(), diff.width,
                               diff.height, diff.rgba.data());
    }
    EXPECT_EQ(c.offEdge, 0) << scene.name << ": pixels beyond " << kTolerance
                            << " away from any edge, first at " << c.firstOffEdgeX << ","
                            << c.firstOffEdgeY << " (diff in golden-failures/)";
    EXPECT_LE(c.differing, scene.maxDiffering)
        << scene.name << ": edge pixels beyond " << kTolerance << " (largest " << c.worst << ")";
    RecordProperty("differing", c.differing);
    printf("%s: %d pixels beyond %d on edges, largest difference %d\n", scene.name.c_str(),
           c.differing, kTolerance, c.worst);
}

INSTANTIATE_TEST_SUITE_P(Scenes, VectorPictureTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return info.param.name; });

}  // namespace
