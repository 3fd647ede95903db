#pragma once
// Paces a host's display frames at the display's rate, as the device's display link ticks. Where
// presenting a frame waits for the vertical blank, the display paces the frames and the pacer adds
// nothing. Where presenting returns at once (Xvfb, software and many remote displays) or nothing
// is presented (a hidden or minimised window), frames would follow one another as fast as they
// are drawn, a core spinning for a picture nobody sees more often: then each frame begins one
// period after the one before, on a beat of the clock, so that a sleep that ends late shifts no
// later frame, and a frame more than a period late starts the beat again from itself.
//
// A present counts as waiting when it took a quarter of a period or more; a software present
// into a large window may take that long without waiting, and then runs unpaced (no faster than
// it can present). Times are seconds on one monotonic clock; the host waits, the pacer only says
// how long.

namespace velmo::platform {

class DisplayPacer {
public:
    explicit DisplayPacer(double framesPerSecond = 60) : period(1 / framesPerSecond) {}

    // The frame was presented: presenting began at `began` and returned at `ended` (the same
    // time when nothing was presented). Returns the seconds to wait before the next frame begins.
    double framePresented(double began, double ended);

private:
    double period;
    double nextBegin = -1;  // the beat's time for the next frame; none yet
};

}  // namespace velmo::platform
