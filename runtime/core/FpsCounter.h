#pragma once
// Frame-rate measurement for the main loop. The native context keeps two counters: one updated for
// every processed frame (its last interval is the frame time handed to the tick) and one for every
// presented frame. The rate is recomputed about once a second from the intervals of that second;
// the first update after a reset only starts the clock, so a pause is never counted as a frame.
// Main thread only.

#include <sys/time.h>

namespace velmo {

// Seconds as a double: microseconds × 1e-6 + seconds.
double timevalToSeconds(const timeval& t);
// a − b and a + b, normalised so the microseconds lie in 0..999,999; a negative result carries its
// sign on the seconds, or on the microseconds when the seconds are 0.
timeval timevalSubtract(const timeval& a, const timeval& b);
timeval timevalAdd(const timeval& a, const timeval& b);

class FpsCounter {
public:
    FpsCounter() { reset(); }
    virtual ~FpsCounter() = default;

    void reset();
    // Counts a frame at `now`. True when the rounded rate changed with this update.
    bool update(const timeval& now);
    // update with the current wall-clock time of platform::Clock::current().
    bool updateNow();
    int getRoundedFps() const { return int(fps + 0.5f); }

    float getFps() const { return fps; }
    const timeval& getLastDelta() const { return lastDelta; }
    int getFrames() const { return frames; }

private:
    timeval lastTime{};     // a negative seconds part: no frame seen since the reset
    timeval accumulated{};  // time of the frames counted since the rate was last computed
    int frames = 0;
    float fps = 0.0f;
    timeval lastDelta{};
};

}  // namespace velmo
