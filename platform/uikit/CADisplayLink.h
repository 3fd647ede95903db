#pragma once
// Stands for CADisplayLink: a timer tied to the display's refresh. The host drives every link:
// once per display frame (every 1/60 s of the desktop window's clock, or one step of the headless
// clock) it calls CADisplayLink::displayDidRefresh, and each link added to the run loop calls its
// target on every frameInterval-th frame. A frame interval below 1 is taken as 1: the device
// refuses it, and a link that never fires would stop the game for good.
//
// Main thread only. A link may be invalidated, added or removed from inside a target call.

#include <functional>
#include <memory>

namespace velmo::platform {

class CADisplayLink : public std::enable_shared_from_this<CADisplayLink> {
public:
    using Target = std::function<void(CADisplayLink&)>;

    static std::shared_ptr<CADisplayLink> create(Target target);
    ~CADisplayLink();

    void setFrameInterval(int interval) { frameInterval = interval < 1 ? 1 : interval; }
    int getFrameInterval() const { return frameInterval; }
    // Starts delivering frames (the main run loop, default mode).
    void addToRunLoop();
    // Stops for good.
    void invalidate();
    bool isValid() const { return valid; }
    // The time of the frame being delivered, seconds.
    double timestamp() const { return frameTime; }

    // The host: one display frame at `timestamp` seconds.
    static void displayDidRefresh(double timestamp);
    // Links added and valid.
    static size_t activeCount();

private:
    explicit CADisplayLink(Target target) : target(std::move(target)) {}
    Target target;
    int frameInterval = 1;
    int framesSeen = 0;
    bool valid = true;
    bool added = false;
    double frameTime = 0;
};

}  // namespace velmo::platform
