#include "platform/uikit/UIApplication.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/ScreenControls.h"
#include "platform/uikit/XdgOpen.h"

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
    static const bool registered = ProcessReset::add([] { application.reset(); });
    (void)registered;
    return application;
}

bool UIApplication::launch(const Value::Dictionary& launchOptions) {
    return appDelegate && appDelegate->didFinishLaunching(launchOptions);
}

void UIApplication::becomeActive() {
    if (state == UIApplicationState::Active)
        return;
    state = UIApplicationState::Active;
    if (appDelegate)
        appDelegate->applicationDidBecomeActive();
    postNotification(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::resignActive() {
    if (state != UIApplicationState::Active)
        return;
    state = UIApplicationState::Inactive;
    if (appDelegate)
        appDelegate->applicationWillResignActive();
    postNotification(UIApplicationWillResignActiveNotification);
}

void UIApplication::enterBackground() {
    if (state == UIApplicationState::Background)
        return;
    resignActive();
    state = UIApplicationState::Background;
    if (appDelegate)
        appDelegate->applicationDidEnterBackground();
    postNotification(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    if (state != UIApplicationState::Background)
        return;
    state = UIApplicationState::Inactive;
    if (appDelegate)
        appDelegate->applicationWillEnterForeground();
    postNotification(UIApplicationWillEnterForegroundNotification);
}

void UIApplication::receiveMemoryWarning() {
    postNotification(UIApplicationDidReceiveMemoryWarningNotification);
}

void UIApplication::terminate() {
    if (appDelegate)
        appDelegate->applicationWillTerminate();
    postNotification(UIApplicationWillTerminateNotification);
}

void UIApplication::setIdleTimerDisabled(bool disabled) {
    ScreenControls::setIdleTimerDisabled(disabled);
}

bool UIApplication::isIdleTimerDisabled() const {
    return ScreenControls::isIdleTimerDisabled();
}

bool UIApplication::openURL(const std::string& url) {
    return urlOpener ? urlOpener(url) : openURLWithXdgOpen(url);
}

bool UIApplication::canOpenURL(const std::string& url) const {
    if (!urlOpener)
        return canOpenURLWithXdgOpen(url);
    return urlCanOpen && urlCanOpen(url);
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
    appDelegate = nullptr;
    state = UIApplicationState::Inactive;
    key = nullptr;
    windowList.clear();
    statusBarHidden = false;
    ScreenControls::setIdleTimerDisabled(false);
    urlOpener = nullptr;
    urlCanOpen = nullptr;
}

CGRect UIScreen::mainBounds() { return gScreenBounds; }
float UIScreen::mainScale() { return gScreenScale; }

void UIScreen::setMain(float widthPoints, float heightPoints, float scale) {
    gScreenBounds = CGRectMake(0, 0, widthPoints, heightPoints);
    gScreenScale = scale > 0 ? scale : 1;
}

}  // namespace velmo::platform
