// The cores a cgroup's CPU quota allows, read from its "cpu.max" text, and the rasteriser's
// workers for them.

#include "platform/eagl/RasterThreads.h"

#include <gtest/gtest.h>

namespace velmo::platform {
namespace {

TEST(RasterThreadsTest, CoresOfACpuQuota) {
    const struct {
        const char* text;
        int cores;
    } cases[] = {
        {"max 100000\n", 0},        // no quota
        {"200000 100000\n", 2},
        {"150000 100000\n", 2},     // a core and a half needs two
        {"50000 100000", 1},
        {"100000 100000 \n", 1},
        {"", 0},
        {"100000", 0},              // no period
        {"0 100000", 0},
        {"-5 100000", 0},
        {"100000 0", 0},
        {"1e5 100000", 0},
        {"99999999999999999999999 1", 0},  // not a number a quota can be
        {"400000000000 1", 4096},
    };
    for (const auto& c : cases)
        EXPECT_EQ(coresOfCpuMax(c.text), c.cores) << "\"" << c.text << "\"";
    EXPECT_GE(usableCores(), 1);
}

// A worker a core, whatever the screen: at least one, within the driver's ceiling.
TEST(RasterThreadsTest, AWorkerACore) {
    const struct {
        int cores, workers;
    } cases[] = {
        {1, 1},
        {2, 2},
        {8, 8},
        {kMaxRasterThreads, kMaxRasterThreads},
        {kMaxRasterThreads + 1, kMaxRasterThreads},
        {4096, kMaxRasterThreads},
        {0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rasterThreadsForCores(c.cores), c.workers) << c.cores << " cores";
}

}  // namespace
}  // namespace velmo::platform
