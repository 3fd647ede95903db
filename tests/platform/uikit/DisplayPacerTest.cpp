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

// Frames run for `seconds` of the made-up clock: the pacer's wait before each (which the host
// ends `late` seconds late), `work` seconds of drawing, then the present (given the time it
// began, it returns when it ended). The beginnings of the frames, and the waits the pacer asked
// for.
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
        double wait = pacer.waitBeforeFrame(now);
        run.waited += wait;
        now += wait > 0 ? wait + late : 0;
        run.begins.push_back(now);
        now = present(now + work(frame));
    }
    return run;
}

// A display whose present waits for the next vertical blank (1/60 s apart from 0).
double atNextBlank(double began) { return std::ceil(began / kPeriod + 1e-9) * kPeriod; }

// Whatever the present costs, no frame begins sooner than one period after the one before (less
// the host's late wake-up, which shifts no later frame), and no second holds more than the
// display's frames; frames that can keep the display's rate keep it, slower ones run as fast as
// they draw.
TEST(DisplayPacer, NoFrameBeginsSoonerThanAPeriodAfterTheLast) {
    struct Case {
        const char* what;
        double work;
        std::function<double(double)> present;
        double late;
        double lowest, highest;  // frames a second over 2 s
        bool pacerWaits;
    };
    auto takes = [](double seconds) { return [seconds](double t) { return t + seconds; }; };
    const Case cases[] = {
        {"a present that returns at once", 0.003, takes(0.0005), 0, 59.9, 60.01, true},
        {"the same, the host waking 1 ms late", 0.003, takes(0.0005), 0.001, 59.9, 60.01, true},
        {"nothing presented (a hidden window)", 0.0002, takes(0), 0.0003, 59.9, 60.01, true},
        {"a present that waits for the blank", 0.003, atNextBlank, 0.0003, 59.9, 60.01, true},
        {"a heavy frame on a display with blanks", 0.014, atNextBlank, 0.0003, 59.9, 60.01, true},
        // A swap slowed by a busy processor is not a blank: the frames stay on the display's rate.
        {"a slow present (a quarter period)", 0.002, takes(kPeriod / 4), 0, 59.9, 60.01, true},
        {"a slow present (half a period)", 0.001, takes(kPeriod / 2), 0.0003, 59.9, 60.01, true},
        {"frames slower than the display", 0.025, takes(0.0005), 0.0003, 38, 39.5, false},
        {"a present slower than the display", 0.002, takes(0.02), 0.0003, 45, 46, false},
    };
    for (const Case& c : cases) {
        PacedRun run = runFrames(2.0, [&](int) { return c.work; }, c.present, c.late);
        double rate = double(run.begins.size() - 1) / run.begins.back();
        EXPECT_GE(rate, c.lowest) << c.what;
        EXPECT_LE(rate, c.highest) << c.what;
        EXPECT_EQ(run.waited > 0, c.pacerWaits) << c.what;
        for (size_t i = 1; i < run.begins.size(); ++i)
            ASSERT_GE(run.begins[i] - run.begins[i - 1], kPeriod - c.late - 1e-9) << c.what << ", frame " << i;
        for (size_t first = 0, last = 0; first < run.begins.size(); ++first) {
            while (last < run.begins.size() && run.begins[last] < run.begins[first] + 1)
                ++last;
            ASSERT_LE(last - first, 61u) << c.what << ", the second from frame " << first;
        }
    }
}

// A frame that stalls (a page loading, a long script) is followed by frames one period apart, not
// by a burst that makes up for the frames it missed.
TEST(DisplayPacer, AStalledFrameStartsTheBeatAgainWithoutABurst) {
    PacedRun run = runFrames(
        1.0, [](int frame) { return frame == 20 ? 0.2 : 0.002; }, [](double t) { return t + 0.0005; }, 0);
    EXPECT_NEAR(run.begins[21] - run.begins[20], 0.2005, 1e-9) << "the stalled frame itself";
    for (size_t i = 21; i + 1 < run.begins.size(); ++i)
        EXPECT_NEAR(run.begins[i + 1] - run.begins[i], kPeriod, 1e-9) << "frame " << i;
}

}  // namespace
}  // namespace velmo::test
