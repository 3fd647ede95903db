#pragma once
// Pictures of nodes against headless chromium's canvas doing the same canvas calls. A test
// records the calls its painting makes (as FakeTextCanvas writes them) into a JSON file of this
// folder, one array per fixture; tests/tools/make_graphics_goldens.mjs replays every file's calls
// in chromium and writes golden/<fixture>.png. A change of the calls fails until the goldens are
// made again; VELMO_WRITE_CANVAS_CALLS=1 rewrites the calls.

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GoldenImage.h"
#include "HeadlessGL.h"
#include "PictureCompare.h"
#include "platform/eagl/EAGLCaptureBuffer.h"

namespace velmo::test {

inline std::string renderGLSource(const std::string& relative) {
    const char* source = std::getenv("VELMO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/runtime/displaylist/gl/" + relative;
}

// The recorded calls of one file, loaded once per process.
class RecordedCanvasCalls {
public:
    explicit RecordedCanvasCalls(std::string fileName) : file(renderGLSource(fileName)) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        document.Parse(text.str().c_str());
        if (!document.IsObject())
            document.SetObject();
    }

    // Checks `calls` against the fixture's recorded ones (rewriting them first on request).
    ::testing::AssertionResult matches(const std::string& fixture, const std::vector<std::string>& calls) {
        auto& a = document.GetAllocator();
        if (std::getenv("VELMO_WRITE_CANVAS_CALLS")) {
            rapidjson::Value list(rapidjson::kArrayType);
            for (const std::string& call : calls)
                list.PushBack(rapidjson::Value(call.c_str(), a), a);
            document.RemoveMember(fixture.c_str());
            document.AddMember(rapidjson::Value(fixture.c_str(), a), list, a);
            rapidjson::StringBuffer buffer;
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
            writer.SetIndent(' ', 1);
            document.Accept(writer);
            std::ofstream(file) << buffer.GetString() << "\n";
        }
        if (!document.HasMember(fixture.c_str()))
            return ::testing::AssertionFailure() << fixture << ": no recorded calls: run with VELMO_WRITE_CANVAS_CALLS=1";
        std::vector<std::string> kept;
        for (const auto& call : document[fixture.c_str()].GetArray())
            kept.emplace_back(call.GetString());
        if (kept != calls)
            return ::testing::AssertionFailure()
                   << fixture << ": the calls changed: record them again and run tests/tools/make_graphics_goldens.mjs";
        return ::testing::AssertionSuccess();
    }

private:
    std::string file;
    rapidjson::Document document;
};

// Compares `ours` with golden/<fixture>.png: every pixel within `tolerance` per channel but at
// most `maxDiffering`, and those only on the reference's edges. On failure (or with
// VELMO_GRAPHICS_PICTURES set) the picture and a diff go to golden-failures/ in the test's folder.
inline void expectMatchesChromium(const std::string& fixture, const Picture& ours, int tolerance,
                                  int edgeContrast, int maxDiffering) {
    Picture reference;
    ASSERT_TRUE(loadPNG(renderGLSource("golden/" + fixture + ".png"), reference)) << fixture;
    ASSERT_EQ(ours.width, reference.width) << fixture;
    ASSERT_EQ(ours.height, reference.height) << fixture;
    Picture diff;
    PictureComparison c = comparePictures(ours, reference, diff, tolerance, edgeContrast);
    if (c.offEdge != 0 || c.differing > maxDiffering || std::getenv("VELMO_GRAPHICS_PICTURES")) {
        std::filesystem::path dir = std::filesystem::current_path() / "golden-failures";
        std::filesystem::create_directories(dir);
        platform::writeRGBAPNG((dir / (fixture + ".actual.png")).string(), ours.width, ours.height,
                               ours.rgba.data());
        platform::writeRGBAPNG((dir / (fixture + ".diff.png")).string(), diff.width, diff.height,
                               diff.rgba.data());
    }
    EXPECT_EQ(c.offEdge, 0) << fixture << ": pixels beyond " << tolerance
                            << " away from any edge, first at " << c.firstOffEdgeX << ","
                            << c.firstOffEdgeY << " (diff in golden-failures/)";
    EXPECT_LE(c.differing, maxDiffering) << fixture << ": largest " << c.worst;
    std::printf("%s: %d x %d, %d pixels beyond %d on edges, largest difference %d\n", fixture.c_str(),
                ours.width, ours.height, c.differing, tolerance, c.worst);
}

}  // namespace velmo::test
