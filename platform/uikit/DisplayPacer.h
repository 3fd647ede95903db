#pragma once
// Paces a host's display frames at the display's rate, as the device's display link ticks. Where
// presenting returns at once (Xvfb, software and many remote displays) or nothing is presented (a
// hidden or minimised window), frames would follow one another as fast as they are drawn, a core
// spinning for a picture nobody sees more often. So each frame is due one period after the one
// before was due, whatever its present cost: a present that waits for the vertical blank leaves
// nothing to wait, and a slow present is not taken for a blank. A frame ready after its due time
// begins at once and the next is due one period after it: no burst that makes up for the frames a
// stall missed. The due times are a beat of the clock, so a wait that the host ends late shifts
// no later frame; only such a late wake-up brings one frame nearer to the next than a period.
//
// Times are seconds on one monotonic clock; the host waits, the pacer only says how long.

namespace velmo::platform {

class DisplayPacer {
public:
    explicit DisplayPacer(double framesPerSecond = 60) : period(1 / framesPerSecond) {}

    // A frame is ready to begin at `now`: the seconds to wait before it begins (0 for the first
    // frame and for one ready after its due time).
    double waitBeforeFrame(double now);

private:
    double period;
    double due = -1;  // when the last frame was due; none yet
};

}  // namespace velmo::platform
