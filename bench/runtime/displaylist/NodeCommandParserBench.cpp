// Parsing speed of the node command buffer: a frame that moves and turns 10,000 bitmap nodes on
// one stage (setX, setY and setRotation each: 30,000 commands, 90,002 words), beside a loop that
// reads the same words and stores them into plain structs, in the same run. Prints nanoseconds
// per command for both (median CPU time of nine runs, the two loops' runs interleaved) and their
// ratio (the display list's target: at most 4x the plain loop).
//
// Two frames alternate so that every command changes its node (an unchanged rotation returns
// early).

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/Logger.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/NodeCommandBufferBuilder.h"
#include "runtime/displaylist/NodeCommandParser.h"

namespace {

using namespace velmo;

constexpr int kNodes = 10000;
constexpr int kCommandsPerFrame = 3 * kNodes;

struct Scene {
    Scene() {
        root = NativeRender::createDisplayList();
        auto* stage = static_cast<ContainerNode*>(NativeRender::createNode(ScriptTypeStage));
        for (int i = 0; i < kNodes; ++i) {
            DisplayObject* node = NativeRender::createNode(ScriptTypeBitmap);
            stage->addChildAt(node, i);
            ids.push_back(int32_t(node->id));
        }
        for (int frame = 0; frame < 2; ++frame) {
            NodeCommandBufferBuilder builder;
            for (int i = 0; i < kNodes; ++i) {
                float step = float(frame + 1);
                builder.setX(ids[i], float(i % 750) + step);
                builder.setY(ids[i], float(i / 750) * 10 + step);
                builder.setRotation(ids[i], float(i % 360) + step);
            }
            frames[frame] = builder.take();
        }
    }

    DisplayListRoot* root;
    std::vector<int32_t> ids;
    std::vector<uint32_t> frames[2];
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void BM_ParseFrame(benchmark::State& state) {
    Scene& s = scene();
    int frame = 0;
    for (auto _ : state) {
        const std::vector<uint32_t>& words = s.frames[frame];
        benchmark::DoNotOptimize(NodeCommandParser::parse(*s.root, words.data(), words.size() * 4));
        frame ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * kCommandsPerFrame);
}
BENCHMARK(BM_ParseFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The same words into plain structs indexed by id: the cost of reading the buffer itself.
struct Plain {
    float x = 0, y = 0, rotation = 0;
};

void BM_PlainStructs(benchmark::State& state) {
    Scene& s = scene();
    std::vector<Plain> plain(s.ids.back() + 1);
    int frame = 0;
    for (auto _ : state) {
        const uint32_t* words = s.frames[frame].data();
        uint32_t end = words[1];
        for (uint32_t at = 2; at < end; at += 3) {
            Plain& p = plain[words[at + 1]];
            float value = std::bit_cast<float>(words[at + 2]);
            switch (words[at]) {
            case uint32_t(NodeCommand::setX):
                p.x = value;
                break;
            case uint32_t(NodeCommand::setY):
                p.y = value;
                break;
            case uint32_t(NodeCommand::setRotation):
                p.rotation = value;
                break;
            }
        }
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        frame ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * kCommandsPerFrame);
}
BENCHMARK(BM_PlainStructs)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Keeps each benchmark's median CPU time per command, to print the ratio after the table. CPU
// time: on a shared machine the wall clock also counts the time others had the processor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                nanoseconds[run.run_name.function_name] = run.GetAdjustedCPUTime() * 1000 / kCommandsPerFrame;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
    Logger::setLevel(LOG_ALWAYS);
    // The two loops' repetitions run interleaved, so that a shared machine's changing load
    // weighs on both sides of the ratio alike (a flag given on the command line still wins).
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double parse = reporter.nanoseconds["BM_ParseFrame"];
    double plain = reporter.nanoseconds["BM_PlainStructs"];
    if (parse > 0 && plain > 0)
        printf("ns per command: display list %.2f, plain structs %.2f, ratio %.2fx (target <= 4x)\n", parse, plain,
               parse / plain);
    benchmark::Shutdown();
    return 0;
}
