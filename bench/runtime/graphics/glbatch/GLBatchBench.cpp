// Figures for batch mode:
// - the executor: ns per command over a 50,000-command stream of sprite state (bindTexture and
//   four uniforms a sprite, no draws, so that GL's fill does not hide the dispatch), beside the
//   same WebGLContext operations called from C++ in a loop: the difference is what reading the
//   stream costs;
// - from script: ms per frame of the scenes of sprites.bench.js on a 256 x 256 canvas: 2,000
//   sprites x 6 WebGL calls with a draw each (the judged figure), that again with the methods
//   and constants read once and with one texture for all sprites; 2,000 sprites x 10 state calls
//   drawn 32 to a draw, and that with the names read once. Each mode runs in a program of its
//   own (nativeGLBatch false and true), five rounds, the order alternating; the best run of each
//   mode is judged, and each round's ratio is printed too. Target: batch mode at least 1.5x
//   faster than the direct bindings.
// Batch mode's frame is the script's writing and then the batch's run at the frame's end (the
// executor and the driver). The "bound" line divides direct mode's frame by that run alone: the
// ratio even a writer that cost nothing would reach. On a software driver the run is mostly
// the driver copying its draw state for every draw whose texture changed, which both modes pay;
// the one-texture scene shows the ratio without that copy, the names-read-once scene what direct
// mode costs without the property reads on its native context object.
// Run with MESA_GLES_VERSION_OVERRIDE=2.0.

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestTempDir.h"
#include "bench/BenchClock.h"
#include "bench/runtime/graphics/GraphicsBenchHost.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/glbatch/GLBatch.h"
#include "runtime/graphics/webgl/WebGLContext.h"

using namespace velmo;

namespace {

constexpr int kCommands = 50000;
constexpr int kRounds = 20;

using BenchHost = velmo::bench::GraphicsBenchHost;

uint32_t f(float value) {
    return std::bit_cast<uint32_t>(value);
}

void executorFigures() {
    BenchHost host;
    host.window = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
    {
        auto gl = ObjectRef<WebGLContext>::adopt(new WebGLContext(nullptr, 15));
        auto batch = ObjectRef<GLBatch>::adopt(new GLBatch());
        uint32_t c = batch->getContextBatchId(gl.get());
        std::vector<BatchObject*> objects = batch->createBatchObjects(7);
        uint32_t vs = objects[0]->batchId(), fs = objects[1]->batchId(),
                 program = objects[2]->batchId();
        std::vector<uint32_t> words = {4001, c, 94, vs, GL_VERTEX_SHADER, 94, fs,
                                       GL_FRAGMENT_SHADER, 92, program};
        for (int t = 3; t < 7; ++t)
            words.insert(words.end(), {95, objects[size_t(t)]->batchId()});
        batch->flushCommands(words.data(), int32_t(words.size()), words.size());
        batch->shaderSource(objects[0], "attribute vec2 p; uniform vec2 at; uniform float size;"
                                        " void main() { gl_Position = vec4(at + p * size, 0.0, 1.0); }");
        batch->shaderSource(objects[1], "precision mediump float; uniform vec4 tint;"
                                        " uniform float alpha; void main() { gl_FragColor = tint * alpha; }");
        words = {17, vs, 17, fs, 2, program, vs, 2, program, fs, 45, program, 78, program};
        batch->flushCommands(words.data(), int32_t(words.size()), words.size());
        int32_t at = batch->getUniformLocation(objects[2], "at");
        int32_t size = batch->getUniformLocation(objects[2], "size");
        int32_t tint = batch->getUniformLocation(objects[2], "tint");
        int32_t alpha = batch->getUniformLocation(objects[2], "alpha");

        // 10,000 sprites of five commands each.
        std::vector<uint32_t> stream;
        for (int s = 0; s < kCommands / 5; ++s) {
            uint32_t texture = objects[size_t(3 + (s & 3))]->batchId();
            stream.insert(stream.end(), {6, GL_TEXTURE_2D, texture, 63, uint32_t(at), f(float(s % 100)),
                                         f(1), 59, uint32_t(size), f(4), 71, uint32_t(tint), f(1),
                                         f(0.5f), f(0.25f), f(1), 59, uint32_t(alpha), f(0.75f)});
        }
        double best = 1e30;
        for (int r = 0; r < kRounds; ++r) {
            double t0 = bench::wallMs();
            batch->flushCommands(stream.data(), int32_t(stream.size()), stream.size());
            best = std::min(best, bench::wallMs() - t0);
        }
        std::vector<WebGLTexture*> textures;
        for (int t = 3; t < 7; ++t)
            textures.push_back(static_cast<WebGLTexture*>(objects[size_t(t)]->object()));
        double direct = 1e30;
        for (int r = 0; r < kRounds; ++r) {
            double t0 = bench::wallMs();
            for (int s = 0; s < kCommands / 5; ++s) {
                gl->bindTexture(GL_TEXTURE_2D, textures[size_t(s & 3)]);
                gl->uniform2f(at, float(s % 100), 1);
                gl->uniform1f(size, 4);
                gl->uniform4f(tint, 1, 0.5f, 0.25f, 1);
                gl->uniform1f(alpha, 0.75f);
            }
            direct = std::min(direct, bench::wallMs() - t0);
        }
        printf("executor, %d commands        %8.1f ns/command\n", kCommands, best * 1e6 / kCommands);
        printf("same operations from C++     %8.1f ns/command\n", direct * 1e6 / kCommands);
        for (BatchObject* o : objects)
            o->release();
    }
    host.window.reset();
}

// The scenes sprites.bench.js prints, in its order.
enum Scene { Sprites, SpritesNames, SpritesOneTexture, State, Cached, kScenes };
constexpr const char* kSceneNames[kScenes] = {"SPRITES", "SPRITES_NAMES", "SPRITES_ONE_TEXTURE",
                                              "STATE", "CACHED"};

// A scene's ms per frame and the part of it spent in the frame's final read-back.
struct SceneFigure {
    double ms = -1;
    double end = -1;
};
using SceneFigures = std::array<SceneFigure, kScenes>;

// The script scenes' figures in one mode; negative figures when the run failed.
SceneFigures scriptFrameMs(bool batch) {
    SceneFigures figures;
    test::TempDir home;
    std::string root = VELMO_SOURCE_ROOT;
    std::string output = home / "out.txt";
    std::string command = std::string("'") + VELMO_PROGRAM +
                          "' --headless --real-clock --mode 0 --option nativeGLBatch=" +
                          (batch ? "true" : "false") + " --js-test '" + root +
                          "/tests/runtime/engine/builtin/lib/testing.js' --js-test '" + root +
                          "/bench/runtime/graphics/glbatch/sprites.bench.js' > '" + output +
                          "' 2>&1";
    if (test::runProgram({"/bin/sh", "-c", command}, {"VELMO_HOME=" + home.path()}) != 0)
        return figures;
    FILE* file = fopen(output.c_str(), "r");
    if (!file)
        return figures;
    char line[512];
    while (fgets(line, sizeof line, file)) {
        for (int scene = 0; scene < kScenes; ++scene) {
            std::string name = std::string(kSceneNames[scene]) + " ";
            char mode[16];
            SceneFigure figure;
            if (const char* at = strstr(line, name.c_str());
                at && sscanf(at + name.size(), "%15s %lf end %lf", mode, &figure.ms,
                             &figure.end) == 3)
                figures[size_t(scene)] = figure;
        }
    }
    fclose(file);
    return figures;
}

bool ran(const SceneFigures& figures) {
    return std::all_of(figures.begin(), figures.end(),
                       [](const SceneFigure& figure) { return figure.ms >= 0; });
}

// Keeps each scene's fastest run (its end from the same run).
void keepBest(SceneFigures& best, const SceneFigures& run) {
    for (size_t scene = 0; scene < best.size(); ++scene)
        if (best[scene].ms < 0 || run[scene].ms < best[scene].ms)
            best[scene] = run[scene];
}

// With `split`, also batch mode's frame in its two parts: the script's writing, then the batch's
// run at the frame's end (the executor and the driver's work for every draw, the work direct
// mode does call by call; in direct mode the end only waits for GL).
void printScene(const char* name, const SceneFigure& direct, const SceneFigure& batch,
                bool split = false) {
    printf("%-46s direct %7.3f  batch %7.3f ms/frame  (%.2fx)", name, direct.ms, batch.ms,
           direct.ms / batch.ms);
    if (split)
        printf("  batch: script %.3f + run at the end %.3f", batch.ms - batch.end, batch.end);
    printf("\n");
}

}  // namespace

int main() {
    executorFigures();
    // Each mode runs in a program of its own; the rounds alternate which goes first, so that
    // neither always meets the caches and the clock the other left.
    constexpr int kRoundCount = 5;
    SceneFigures direct, batch;
    std::vector<double> ratios;
    std::string rounds;
    for (int round = 0; round < kRoundCount; ++round) {
        SceneFigures d, b;
        if (round % 2 == 0) {
            d = scriptFrameMs(false);
            b = scriptFrameMs(true);
        } else {
            b = scriptFrameMs(true);
            d = scriptFrameMs(false);
        }
        if (!ran(d) || !ran(b)) {
            fprintf(stderr, "the script scenes did not run\n");
            return 1;
        }
        keepBest(direct, d);
        keepBest(batch, b);
        ratios.push_back(d[Sprites].ms / b[Sprites].ms);
        char figure[64];
        snprintf(figure, sizeof figure, " %.2f/%.2f", d[Sprites].ms, b[Sprites].ms);
        rounds += figure;
    }
    std::sort(ratios.begin(), ratios.end());
    // A loaded machine slows single runs of either mode: each round's pair shows how far.
    printf("2,000 sprites x 6 calls, each round's direct/batch ms (direct first in rounds 1, 3, 5):"
           "%s\n", rounds.c_str());
    printf("  each round's direct/batch ratio: median %.2fx, range %.2f-%.2fx\n",
           ratios[ratios.size() / 2], ratios.front(), ratios.back());
    printScene("2,000 sprites x 6 calls (best of each mode)", direct[Sprites], batch[Sprites],
               true);
    printScene("  the same, methods and constants read once", direct[SpritesNames],
               batch[SpritesNames], true);
    printScene("  the same, one texture for all sprites", direct[SpritesOneTexture],
               batch[SpritesOneTexture], true);
    printScene("2,000 sprites x 10 state calls", direct[State], batch[State]);
    printScene("  the same, methods and constants read once", direct[Cached], batch[Cached]);
    double ratio = direct[Sprites].ms / batch[Sprites].ms;
    printf("judged: 2,000 sprites x 6 calls, direct / batch = %.2fx (target 1.50x: %s)\n", ratio,
           ratio >= 1.5 ? "met" : "missed");
    // Even a writer that cost nothing could not go below the batch's run.
    printf("bound: direct / the batch's run at the frame's end alone = %.2fx\n",
           direct[Sprites].ms / batch[Sprites].end);
    return 0;
}
