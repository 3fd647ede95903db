// The display frames' pacing, on a clock of the test's own: each frame's work, its present and
// the host's late wake-ups are made up, and the frames' beginnings counted.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/uikit/DisplayPacer.h"

namespace velmo::test {
namespace {

using platform::DisplayPacer;

constexpr double kPeriod = 1.0 / 60;

// Frames run for `seconds` of the made-up clock: `work` seconds of drawing, then the present
// (given the time it began, it returns when it ended), then the pacer's wait, which the host
// ends `late` seconds late. The beginnings of the frames, and the waits the pacer asked for.
struct PacedRun {
    std::vector<double> begins;
    double waited = 0;
};
PacedRun runFrames(double seconds, const std::function<double(int)>& work, const std::function<double(double)>& present,
              double late) {
    DisplayPacer pacer;
    PacedRun run;
    double now = 0;
    for (int frame = 0; now < seconds; ++frame) {
        run.begins.push_back(now);
        now += work(frame);
        double began = now;
        now = present(began);
        double wait = pacer.framePresented(began, now);
        run.waited += wait;
        now += wait > 0 ? wait + late : 0;
    }
    return run;
}

// A display whose present waits for the next vertical blank (1/60 s apart from 0).
double atNextBlank(double began) { return std::ceil(began / kPeriod + 1e-9) * kPeriod; }

TEST(DisplayPacer, FramesBeginAtTheDisplaysRateWhateverThePresentDoes) {
    struct Case {
        const char* what;
        double work;
        std::function<double(double)> present;
        double late;
        double lowest, highest;  // frames a second over 2 s
        bool pacerWaits;
    };
    const Case cases[] = {
        {"a present that returns at once", 0.003, [](double t) { return t + 0.0005; }, 0.0003, 59.5, 60.5, true},
        {"nothing presented (a hidden window)", 0.0002, [](double t) { return t; }, 0.001, 59.5, 60.5, true},
        {"a present that waits for the blank", 0.003, atNextBlank, 0.0003, 59.5, 60.5, false},
        // The present waits less than a quarter period: taken for one that returns at once, and
        // the beat keeps to the blanks all the same.
        {"a heavy frame on a display with blanks", 0.014, atNextBlank, 0.0003, 59.5, 60.5, true},
        {"frames slower than the display", 0.025, [](double t) { return t + 0.0005; }, 0.0003, 38, 39.5, false},
    };
    for (const Case& c : cases) {
        PacedRun run = runFrames(2.0, [&](int) { return c.work; }, c.present, c.late);
        double rate = double(run.begins.size() - 1) / run.begins.back();
        EXPECT_GE(rate, c.lowest) << c.what;
        EXPECT_LE(rate, c.highest) << c.what;
        EXPECT_EQ(run.waited > 0, c.pacerWaits) << c.what;
    }
}

// A frame that stalls (a page loading, a long script) is followed by frames on a new beat, one
// period apart, not by a burst that makes up for the frames it missed.
TEST(DisplayPacer, AStalledFrameStartsTheBeatAgainWithoutABurst) {
    PacedRun run = runFrames(
        1.0, [](int frame) { return frame == 20 ? 0.2 : 0.002; }, [](double t) { return t + 0.0005; }, 0);
    for (size_t i = 21; i + 1 < run.begins.size(); ++i)
        EXPECT_NEAR(run.begins[i + 1] - run.begins[i], kPeriod, 1e-9) << "frame " << i;
    EXPECT_NEAR(run.begins[21] - run.begins[20], 0.2005, 1e-9) << "the stalled frame itself";
}

}  // namespace
}  // namespace velmo::test
