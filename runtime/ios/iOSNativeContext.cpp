/*
 * Connects the native context to the iOS player. Most overrides forward to the player and fall
 * back to a neutral result when there is none: no call, a null view, or scale 1. The window GL
 * context is made lazily by a factory handed to the base. A layer laid out before that factory
 * runs is parked in pendingSurface, and the factory attaches it once the context exists.
 */
#include "runtime/ios/iOSNativeContext.h"

#include <utility>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "runtime/ios/ScreenAdapter.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"
#include "runtime/ios/VelmoRTRootView.h"

namespace velmo {

iOSNativeContext::iOSNativeContext(VelmoNativePlayer_ios* player) : player(player) {
    setWindowGLContext([this]() -> std::unique_ptr<GLContext> {
        auto made = std::make_unique<IOSWindowGLContext>();
        // The raw pointer is kept before ownership passes to the base, which holds the context
        // from then on.
        window = made.get();
        // The new context is current: the layout's storage follows its construction, as when the
        // layout found it made.
        if (platform::CAEAGLLayer* layer = std::exchange(pendingSurface, nullptr))
            window->attachLayerSurface(layer);
        return made;
    });
}

void iOSNativeContext::attachLayerSurface(platform::CAEAGLLayer* layer) {
    if (!window) {
        pendingSurface = layer;
        return;
    }
    // The layer's storage goes to the current GL context, so the window's is made current first;
    // the factory path needs no such call because its context is already current.
    window->makeCurrent();
    window->attachLayerSurface(layer);
}

iOSNativeContext::~iOSNativeContext() {
    sensors.reset();
}

void iOSNativeContext::init() {
    NativeContext::init();
    NativeContextFactories& make = NativeContextFactories::shared();
    // Without a registered sensors factory the context has no sensors, and getSensors returns
    // null.
    sensors = make.sensors ? make.sensors(*this) : nullptr;
}

void iOSNativeContext::setAnimationInterval(double seconds) {
    if (player)
        player->setAnimationInterval(seconds);
}

void iOSNativeContext::addJSConsoleLog(const std::string& json) {
    if (player)
        player->addJSConsoleLog(json);
}

std::shared_ptr<platform::UIView> iOSNativeContext::getRootView() const {
    return player ? std::shared_ptr<platform::UIView>(player->getRootView()) : nullptr;
}

std::shared_ptr<platform::UIView> iOSNativeContext::getFpsBoardContainer() const {
    VelmoRTRootView* root = player ? player->getRootView().get() : nullptr;
    return root && root->isFPSBoardEnabled() ? root->fpsBoardView() : nullptr;
}

float iOSNativeContext::getContentScaleFactor() const {
    return player ? player->getContentScaleFactor() : 1;
}

void iOSNativeContext::offsetForKeyBoard(float offset, bool keyboardVisible) {
    if (player)
        player->offsetForKeyBoard(offset, keyboardVisible);
}

// The requested size is ignored: the frame comes from the main screen's bounds. Nothing happens
// without a key window, a root view controller and its view.
void iOSNativeContext::fitViewToScreen(int, int) {
    platform::UIWindow* window = platform::UIApplication::shared().keyWindow();
    if (!window || !window->rootViewController() || !window->rootViewController()->view())
        return;
    platform::CGRect screen = platform::UIScreen::mainBounds();
    ScreenRect r = ScreenAdapter::fitViewFrame(screen.size.width, screen.size.height);
    window->rootViewController()->view()->setFrame(platform::CGRectMake(r.x, r.y, r.width, r.height));
}

}  // namespace velmo
