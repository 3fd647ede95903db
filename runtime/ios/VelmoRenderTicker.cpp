/*
 * Drives the player from a display link. The constructor tracks whether the application is active
 * through two notification observers. startMainLoop makes a link that calls doCaller every
 * interval display frames, and setAnimationInterval rebuilds that link so a new interval takes
 * effect. On each call, doCaller either reloads the player when its context asked for it or
 * updates it.
 */
#include "runtime/ios/VelmoRenderTicker.h"

#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/context/NativeContext.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"

namespace velmo {

// The starting state is read once here; from then on only the two observers change it.
VelmoRenderTicker::VelmoRenderTicker()
    : appActive(platform::UIApplication::shared().applicationState() ==
                platform::UIApplicationState::Active) {
    auto& center = platform::NotificationCenter::defaultCenter();
    activeObserver = center.addObserver(platform::UIApplicationDidBecomeActiveNotification,
                                        [this](const platform::Notification&) { appActive = true; });
    inactiveObserver = center.addObserver(platform::UIApplicationWillResignActiveNotification,
                                          [this](const platform::Notification&) { appActive = false; });
}

// The link goes first so no frame reaches doCaller during teardown; the observers capture this, so
// they must be removed before it is gone.
VelmoRenderTicker::~VelmoRenderTicker() {
    stopMainLoop();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(activeObserver);
    center.removeObserver(inactiveObserver);
}

// Stopping before starting keeps a single link: a second call replaces the first link and switches
// to the new player.
void VelmoRenderTicker::startMainLoop(VelmoNativePlayer_ios* newPlayer) {
    player = newPlayer;
    stopMainLoop();
    startMainLoopInner();
}

void VelmoRenderTicker::startMainLoopInner() {
    displayLink = platform::CADisplayLink::create([this](platform::CADisplayLink&) { doCaller(); });
    displayLink->setFrameInterval(interval);
    displayLink->addToRunLoop();
}

void VelmoRenderTicker::stopMainLoop() {
    if (!displayLink)
        return;
    displayLink->invalidate();
    displayLink.reset();
}

void VelmoRenderTicker::setAnimationInterval(double seconds) {
    stopMainLoop();
    // Truncating: 30 fps gives 2 frames, 40 fps gives 1 (1.5). Anything faster than the display
    // (or not a number) runs every frame rather than never.
    double frames = seconds * 60.0;
    interval = frames >= 1.0 && frames < 1e6 ? int(frames) : 1;
    // The link starts again even when no loop was running before this call.
    startMainLoopInner();
}

void VelmoRenderTicker::doCaller() {
    if (!appActive || !player)
        return;
    NativeContext* context = player->getContext();
    // A requested reload takes the place of that frame's update.
    if (context && context->isReloadRequested()) {
        player->reload();
        return;
    }
    if (appActive)
        player->update();
}

}  // namespace velmo
