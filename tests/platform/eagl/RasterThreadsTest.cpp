// The cores a cgroup's CPU quota allows, read from its "cpu.max" text, and the rasteriser's
// workers a screen's size is worth.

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

// A phone's screen at a pixel a point gets two workers at most; from half a million pixels on,
// a worker a core, within the driver's ceiling.
TEST(RasterThreadsTest, WorkersFollowTheScreensSize) {
    const struct {
        long long pixels;
        int cores, workers;
    } cases[] = {
        {375 * 667, 8, 2},
        {375 * 667, 1, 1},
        {kPixelsForRasterWorkers - 1, 8, 2},
        {kPixelsForRasterWorkers, 8, 8},
        {750 * 1334, 2, 2},
        {1280 * 720, 1, 1},
        {8192LL * 8192 * 16, 64, kMaxRasterThreads},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rasterThreadsForScreen(c.pixels, c.cores), c.workers) << c.pixels << " pixels, " << c.cores << " cores";
}

}  // namespace
}  // namespace velmo::platform
