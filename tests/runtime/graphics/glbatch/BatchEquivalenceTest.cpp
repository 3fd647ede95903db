// Batch mode must not change what a game draws: each scene runs in the program twice, with the
// option nativeGLBatch false and true, under the GL call trace (libvelmo_gl_trace.so, preloaded),
// and the two runs must dump byte-identical frames, print the same pixels and make the same GL
// calls with the same arguments.
//
// Two differences are allowed and named when they occur:
// - the writer's upload shortcut: a bufferData or bufferSubData with no draw waiting binds its
//   buffer and uploads ahead of commands still in the buffer, so in batch mode that bind and
//   upload come earlier than in the direct run;
// - deletes of GL objects are compared as a set: WebGL objects and batch objects die when the
//   collector finds their script objects, in no fixed order.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestTempDir.h"

namespace velmo::test {
namespace {

std::vector<std::string> lines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(file, line);)
        out.push_back(line);
    return out;
}

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool startsWith(const std::string& line, const char* prefix) {
    return line.rfind(prefix, 0) == 0;
}

bool isUpload(const std::string& line) {
    return startsWith(line, "glBufferData(") || startsWith(line, "glBufferSubData(");
}

bool isDelete(const std::string& line) {
    return startsWith(line, "glDelete");
}

struct TraceComparison {
    std::string firstDifference;  // empty when the traces agree
    int shortcuts = 0;
};

// Walks both traces; where they part, an upload in the batch trace (with the bind just before
// it) that the direct trace makes later is the shortcut.
TraceComparison compareTraces(std::vector<std::string> direct, std::vector<std::string> batch) {
    TraceComparison result;
    std::vector<std::string> directDeletes, batchDeletes;
    auto takeDeletes = [](std::vector<std::string>& trace, std::vector<std::string>& deletes) {
        std::erase_if(trace, [&](const std::string& line) {
            if (!isDelete(line))
                return false;
            deletes.push_back(line);
            return true;
        });
        std::sort(deletes.begin(), deletes.end());
    };
    takeDeletes(direct, directDeletes);
    takeDeletes(batch, batchDeletes);
    if (directDeletes != batchDeletes)
        result.firstDifference = "the GL objects deleted differ";

    size_t d = 0, b = 0;
    while (result.firstDifference.empty() && (d < direct.size() || b < batch.size())) {
        if (d < direct.size() && b < batch.size() && direct[d] == batch[b]) {
            ++d, ++b;
            continue;
        }
        size_t upload = b < batch.size() && isUpload(batch[b]) ? b
                        : b + 1 < batch.size() && startsWith(batch[b], "glBindBuffer(") &&
                                  isUpload(batch[b + 1])
                            ? b + 1
                            : std::string::npos;
        auto later = upload == std::string::npos
                         ? direct.end()
                         : std::find(direct.begin() + ptrdiff_t(d), direct.end(), batch[upload]);
        if (later == direct.end()) {
            std::ostringstream where;
            where << "direct line " << d + 1 << ": "
                  << (d < direct.size() ? direct[d] : "(end)") << " / batch line " << b + 1 << ": "
                  << (b < batch.size() ? batch[b] : "(end)");
            result.firstDifference = where.str();
            break;
        }
        // The direct run's own upload is the one the batch run made early; the batch run's
        // commands still replay the script's binds in their place.
        direct.erase(later);
        b = upload + 1;
        ++result.shortcuts;
    }
    return result;
}

struct Scene {
    const char* name;
    std::vector<std::string> args;
    int dumpFrame;  // 0: no frame dump
};

class BatchEquivalenceTest : public ::testing::TestWithParam<Scene> {};

TEST_P(BatchEquivalenceTest, BatchModeDrawsAndCallsAsDirectCalls) {
    const Scene& scene = GetParam();
    TempDir home;
    std::string out[2], trace[2], frame[2];
    for (int batch = 0; batch < 2; ++batch) {
        std::string mode = batch ? "batch" : "direct";
        trace[batch] = home / (mode + ".trace");
        frame[batch] = home / (mode + ".png");
        std::vector<std::string> args = {VELMO_PROGRAM, "--headless"};
        args.insert(args.end(), scene.args.begin(), scene.args.end());
        args.insert(args.end(), {"--option", std::string("nativeGLBatch=") + (batch ? "true" : "false")});
        if (scene.dumpFrame)
            args.insert(args.end(), {"--dump-frame", std::to_string(scene.dumpFrame) + ":" + frame[batch]});
        std::string command;
        for (const std::string& a : args)
            command += "'" + a + "' ";
        std::string output = home / (mode + ".out");
        int status = runProgram(
            {"/bin/sh", "-c", command + "> '" + output + "' 2>&1"},
            {"VELMO_HOME=" + home / mode, "MESA_GLES_VERSION_OVERRIDE=2.0",
             "LD_PRELOAD=" VELMO_GL_TRACE_LIB, "VELMO_GL_TRACE=" + trace[batch],
             // A sanitized program must tolerate the preloaded library ahead of its runtime.
             "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
        out[batch] = contents(output);
        ASSERT_EQ(status, 0) << mode << ":\n" << out[batch];
        EXPECT_EQ(out[batch].find("FAIL "), std::string::npos) << mode << ":\n" << out[batch];
    }
    if (scene.dumpFrame) {
        std::string direct = contents(frame[0]);
        ASSERT_FALSE(direct.empty()) << "no frame dumped";
        EXPECT_TRUE(direct == contents(frame[1])) << "the dumped frames differ";
    }
    // Pixels the scenes print.
    auto printed = [](const std::string& text) {
        std::string scenes;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find("SCENE ") != std::string::npos)
                scenes += line.substr(line.find("SCENE ")) + "\n";
        return scenes;
    };
    EXPECT_EQ(printed(out[0]), printed(out[1]));

    std::vector<std::string> direct = lines(trace[0]), batch = lines(trace[1]);
    ASSERT_GT(direct.size(), 50u) << "the trace recorded nothing";
    TraceComparison comparison = compareTraces(direct, batch);
    EXPECT_EQ(comparison.firstDifference, "");
    if (comparison.shortcuts)
        std::printf("%s: %d upload shortcut(s), the one allowed difference\n", scene.name,
                    comparison.shortcuts);
}

std::string source(const std::string& path) {
    return std::string(VELMO_SOURCE_ROOT) + "/" + path;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BatchEquivalenceTest,
    ::testing::Values(
        Scene{"sample_game", {"--game", source("examples/sample"), "--frames", "12"}, 12},
        Scene{"webgl_page",
              {"--mode", "0", "--frames", "10", "--size", "16x16", "--scale", "2",
               "--entry-script", source("tests/data/webgl/webgl_page.js")},
              10},
        Scene{"webgl_draw_checks",
              {"--mode", "0", "--js-test", source("tests/runtime/engine/builtin/lib/testing.js"),
               "--js-test", source("tests/runtime/graphics/webgl/js/drawChecks.test.js")},
              0},
        Scene{"canvas2d_scenes",
              {"--mode", "2", "--size", "64x64", "--scale", "1", "--frames", "120", "--js-test",
               source("tests/runtime/engine/builtin/lib/testing.js"), "--js-test",
               source("tests/runtime/graphics/canvas/pictures/scenes.js"), "--js-test",
               source("tests/runtime/graphics/canvas/pictures/runScenes.js")},
              120}),
    [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

// The comparison itself: the shortcut is recognised, anything else is not.
TEST(BatchTraceComparisonTest, OnlyTheUploadShortcutAndDeleteOrderMayDiffer) {
    std::vector<std::string> direct = {"glBindBuffer(1)", "glVertexAttribPointer(0)",
                                       "glBindBuffer(2)", "glBufferData(2)", "glDrawArrays()",
                                       "glDeleteShader(3)", "glDeleteShader(2)"};
    std::vector<std::string> batch = {"glBindBuffer(2)", "glBufferData(2)", "glBindBuffer(1)",
                                      "glVertexAttribPointer(0)", "glBindBuffer(2)",
                                      "glDrawArrays()", "glDeleteShader(2)", "glDeleteShader(3)"};
    TraceComparison ok = compareTraces(direct, batch);
    EXPECT_EQ(ok.firstDifference, "");
    EXPECT_EQ(ok.shortcuts, 1);

    std::vector<std::string> wrong = batch;
    wrong[5] = "glDrawArrays(1)";
    EXPECT_NE(compareTraces(direct, wrong).firstDifference, "");
    wrong = batch;
    wrong.pop_back();
    EXPECT_NE(compareTraces(direct, wrong).firstDifference, "");
    wrong = batch;
    wrong.push_back("glClear(0x4000)");
    EXPECT_NE(compareTraces(direct, wrong).firstDifference, "");
}

}  // namespace
}  // namespace velmo::test
