#include "platform/uikit/UIApplication.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"

namespace velmo::platform {

namespace {

CGRect gScreenBounds = CGRectMake(0, 0, 375, 667);
float gScreenScale = 2;

void postNotification(const char* name) {
    NotificationCenter::defaultCenter().post(name);
}

}  // namespace

UIApplication& UIApplication::shared() {
    static UIApplication application;
    return application;
}

void UIApplication::becomeActive() {
    if (state == UIApplicationState::Active)
        return;
    state = UIApplicationState::Active;
    postNotification(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::resignActive() {
    if (state != UIApplicationState::Active)
        return;
    state = UIApplicationState::Inactive;
    postNotification(UIApplicationWillResignActiveNotification);
}

void UIApplication::enterBackground() {
    if (state == UIApplicationState::Background)
        return;
    resignActive();
    state = UIApplicationState::Background;
    postNotification(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    if (state != UIApplicationState::Background)
        return;
    state = UIApplicationState::Inactive;
    postNotification(UIApplicationWillEnterForegroundNotification);
}

void UIApplication::receiveMemoryWarning() {
    postNotification(UIApplicationDidReceiveMemoryWarningNotification);
}

void UIApplication::setKeyWindow(UIWindow* window) {
    key = window;
    if (window && std::find(windowList.begin(), windowList.end(), window) == windowList.end())
        windowList.push_back(window);
}

void UIApplication::removeWindow(UIWindow* window) {
    windowList.erase(std::remove(windowList.begin(), windowList.end(), window), windowList.end());
    if (key == window)
        key = windowList.empty() ? nullptr : windowList.back();
}

void UIApplication::reset() {
    state = UIApplicationState::Inactive;
    key = nullptr;
    windowList.clear();
}

CGRect UIScreen::mainBounds() { return gScreenBounds; }
float UIScreen::mainScale() { return gScreenScale; }

void UIScreen::setMain(float widthPoints, float heightPoints, float scale) {
    gScreenBounds = CGRectMake(0, 0, widthPoints, heightPoints);
    gScreenScale = scale > 0 ? scale : 1;
}

}  // namespace velmo::platform
