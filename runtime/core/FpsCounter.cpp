/*
 * Measures frames per second from a time passed once per frame. After a reset, the first update
 * only records the time. Later updates add each frame's gap to a running sum. Once that sum
 * reaches a whole second, the rate is taken and the sum and count start over. The timeval helpers
 * do this arithmetic through whole microseconds.
 */
#include "runtime/core/FpsCounter.h"

#include <cstdint>

#include "platform/foundation/Clock.h"

namespace velmo {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

int64_t toMicros(const timeval& t) { return int64_t(t.tv_sec) * kMicrosPerSecond + t.tv_usec; }

timeval fromMicros(int64_t total) {
    bool negative = total < 0;
    int64_t magnitude = negative ? -total : total;
    // The sign goes on the seconds when there are whole seconds, otherwise on the microseconds:
    // -0.5 s becomes {0, -500000}.
    timeval t{time_t(magnitude / kMicrosPerSecond), suseconds_t(magnitude % kMicrosPerSecond)};
    if (negative) {
        if (t.tv_sec != 0)
            t.tv_sec = -t.tv_sec;
        else
            t.tv_usec = -t.tv_usec;
    }
    return t;
}

}  // namespace

double timevalToSeconds(const timeval& t) { return double(t.tv_usec) * 1e-6 + double(t.tv_sec); }

timeval timevalSubtract(const timeval& a, const timeval& b) {
    return fromMicros(toMicros(a) - toMicros(b));
}

timeval timevalAdd(const timeval& a, const timeval& b) {
    return fromMicros(toMicros(a) + toMicros(b));
}

void FpsCounter::reset() {
    // A negative second marks that no frame has been seen yet.
    lastTime = timeval{-1, 0};
    accumulated = timeval{0, 0};
    frames = 0;
    fps = 0.0f;
}

bool FpsCounter::update(const timeval& now) {
    if (lastTime.tv_sec < 0) {
        lastTime = now;
        return false;
    }
    ++frames;
    lastDelta = timevalSubtract(now, lastTime);
    accumulated = timevalAdd(accumulated, lastDelta);
    lastTime = now;
    // Only a sum of at least one whole second produces a rate.
    if (accumulated.tv_sec < 1)
        return false;
    int old = getRoundedFps();
    // Example: 60 frames whose gaps sum to 1.002 s give 60 / 1.002, about 59.88.
    fps = float(frames) / float(double(accumulated.tv_usec) * 1e-6 + double(accumulated.tv_sec));
    frames = 0;
    accumulated = timeval{0, 0};
    // An unchanged rounded rate reports false even though fps was recomputed.
    return getRoundedFps() != old;
}

bool FpsCounter::updateNow() { return update(platform::Clock::current().wallNow()); }

}  // namespace velmo
