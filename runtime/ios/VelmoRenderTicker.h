#pragma once
// Wraps the display link: calls the player once every frameInterval display frames while the
// application is active, and reloads the player instead when its context asked for a reload.
// The interval comes from the scripts' frame rate: (int)(seconds × 60), and never below 1 (a
// requested interval under 1/60 s would otherwise give 0, which no display link accepts).
// Main thread only.

#include <memory>

#include "platform/foundation/NotificationCenter.h"

namespace velmo::platform {
class CADisplayLink;
}

namespace velmo {

class VelmoNativePlayer_ios;

class VelmoRenderTicker {
public:
    VelmoRenderTicker();
    ~VelmoRenderTicker();
    VelmoRenderTicker(const VelmoRenderTicker&) = delete;
    VelmoRenderTicker& operator=(const VelmoRenderTicker&) = delete;

    void startMainLoop(VelmoNativePlayer_ios* player);
    void startMainLoopInner();
    void stopMainLoop();
    void setAnimationInterval(double seconds);
    // One display-link call.
    void doCaller();

    int getInterval() const { return interval; }
    bool isAppActive() const { return appActive; }
    bool isRunning() const { return displayLink != nullptr; }

private:
    std::shared_ptr<platform::CADisplayLink> displayLink;
    int interval = 1;
    bool appActive = false;
    VelmoNativePlayer_ios* player = nullptr;
    platform::NotificationCenter::ObserverId activeObserver = 0;
    platform::NotificationCenter::ObserverId inactiveObserver = 0;
};

}  // namespace velmo
