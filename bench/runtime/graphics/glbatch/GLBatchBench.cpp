// Figures for batch mode:
// - the executor: ns per command over a 50,000-command stream of sprite state (bindTexture and
//   four uniforms a sprite, no draws, so that GL's fill does not hide the dispatch), beside the
//   same WebGLContext operations called from C++ in a loop: the difference is what reading the
//   stream costs;
// - from script: ms per frame of the scenes of sprites.bench.js on a 256 x 256 canvas: 2,000
//   sprites x 6 WebGL calls with a draw each; 2,000 sprites x 10 state calls drawn 32 to a draw;
//   and that again with the methods and constants read once (the lookups on the context object
//   cost the same in both modes and outweigh the calls). Run in the program with nativeGLBatch
//   false and true, alternately, the best of five runs each. Target: batch mode at least 1.5x
//   faster than the direct bindings. For the sprites it also prints how much of batch mode's
//   frame is the batch's run at the frame's end (executor and driver), and the ratio that run
//   alone would leave: on a software driver its cost per draw, which both modes pay, bounds it.
// Run with MESA_GLES_VERSION_OVERRIDE=2.0.

#include <GLES2/gl2.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestTempDir.h"
#include "bench/BenchClock.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/glbatch/GLBatch.h"
#include "runtime/graphics/webgl/WebGLContext.h"

using namespace velmo;

namespace {

constexpr int kCommands = 50000;
constexpr int kRounds = 20;

class BenchHost final : public GraphicsHost {
public:
    GLContext* windowGLContext() override { return window.get(); }
    RuntimeMode runtimeMode() const override { return RuntimeMode::Page; }
    std::unique_ptr<GLContext> window;
};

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

struct SceneFigures {
    double sprites = -1;
    double spritesEnd = -1;  // of which the frame's final read-back
    double state = -1;
    double cached = -1;
};

// The script scenes' ms per frame in one mode; negative figures when the run failed.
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
        char mode[16];
        double ms = 0;
        double end = 0;
        if (const char* at = strstr(line, "SPRITES ");
            at && sscanf(at, "SPRITES %15s %lf end %lf", mode, &ms, &end) == 3) {
            figures.sprites = ms;
            figures.spritesEnd = end;
        }
        if (const char* at = strstr(line, "STATE "); at && sscanf(at, "STATE %15s %lf", mode, &ms) == 2)
            figures.state = ms;
        if (const char* at = strstr(line, "CACHED "); at && sscanf(at, "CACHED %15s %lf", mode, &ms) == 2)
            figures.cached = ms;
    }
    fclose(file);
    return figures;
}

}  // namespace

int main() {
    executorFigures();
    // The sprites' frame and its end come from the same run.
    auto best = [](const SceneFigures& x, const SceneFigures& y) {
        const SceneFigures& sprites = x.sprites <= y.sprites ? x : y;
        return SceneFigures{sprites.sprites, sprites.spritesEnd, std::min(x.state, y.state),
                            std::min(x.cached, y.cached)};
    };
    SceneFigures direct{1e30, 0, 1e30, 1e30}, batch{1e30, 0, 1e30, 1e30};
    std::string rounds;
    for (int round = 0; round < 5; ++round) {
        SceneFigures d = scriptFrameMs(false), b = scriptFrameMs(true);
        if (d.sprites < 0 || d.state < 0 || d.cached < 0 || b.sprites < 0 || b.state < 0 || b.cached < 0) {
            fprintf(stderr, "the script scenes did not run\n");
            return 1;
        }
        direct = best(direct, d);
        batch = best(batch, b);
        char figure[64];
        snprintf(figure, sizeof figure, " %.2f/%.2f", d.sprites, b.sprites);
        rounds += figure;
    }
    // A loaded machine slows single runs of either mode: each round's pair shows how far.
    printf("2,000 sprites x 6 calls, each round's direct/batch ms:%s\n", rounds.c_str());
    printf("2,000 sprites x 6 calls, direct bindings      %8.3f ms/frame\n", direct.sprites);
    printf("2,000 sprites x 6 calls, batch mode           %8.3f ms/frame  (%.2fx)\n", batch.sprites,
           direct.sprites / batch.sprites);
    printf("  of which the batch's run at the frame's end %8.3f ms/frame  (direct: %.3f waiting for GL)\n",
           batch.spritesEnd, direct.spritesEnd);
    printf("2,000 sprites x 10 state calls, direct        %8.3f ms/frame\n", direct.state);
    printf("2,000 sprites x 10 state calls, batch mode    %8.3f ms/frame  (%.2fx)\n", batch.state,
           direct.state / batch.state);
    printf("the same, names read once, direct           %8.3f ms/frame\n", direct.cached);
    printf("the same, names read once, batch mode       %8.3f ms/frame  (%.2fx)\n", batch.cached,
           direct.cached / batch.cached);
    double ratio = direct.sprites / batch.sprites;
    printf("judged: 2,000 sprites x 6 calls, direct / batch = %.2fx (target 1.50x: %s)\n", ratio,
           ratio >= 1.5 ? "met" : "missed");
    // The batch's run is the executor and the driver's work for every draw, the same work direct
    // mode does call by call: even a writer that cost nothing could not go below it.
    printf("bound: direct / the batch's run alone = %.2fx\n", direct.sprites / batch.spritesEnd);
    return 0;
}
