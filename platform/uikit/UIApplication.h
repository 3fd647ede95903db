#pragma once
// Stands for UIApplication's life cycle and UIScreen's main screen. The host (the headless
// driver or the desktop window) owns the real event source: it tells the application when it
// becomes active, resigns, goes to the background, comes back and is short of memory, and the
// application posts the notification of the same name on the default notification centre, where
// the runtime observes them as it would on the device. The main screen is what the host shows:
// its size in points and its scale. No status bar, orientation changes or safe-area insets exist
// here; the host reports none.
//
// Main thread only.

#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace velmo::platform {

enum class UIApplicationState { Active, Inactive, Background };

inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
// The runtime's memory monitor observes it (MemoryUsageInfo).
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

class UIApplication {
public:
    static UIApplication& shared();

    UIApplicationState applicationState() const { return state; }
    // Host events: each changes the state and posts its notification; a call that changes
    // nothing posts nothing.
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    // Posts the memory-warning notification.
    void receiveMemoryWarning();

    UIWindow* keyWindow() const { return key; }
    void setKeyWindow(UIWindow* window);
    // Windows known to the application, in the order they were made key.
    const std::vector<UIWindow*>& windows() const { return windowList; }
    void removeWindow(UIWindow* window);

    // Back to a new application's state (tests, hosts that start again).
    void reset();

private:
    UIApplicationState state = UIApplicationState::Inactive;
    UIWindow* key = nullptr;
    std::vector<UIWindow*> windowList;
};

class UIScreen {
public:
    // The screen in points (origin 0, 0) and its pixels per point; set by the host.
    static CGRect mainBounds();
    static float mainScale();
    static void setMain(float widthPoints, float heightPoints, float scale);
};

}  // namespace velmo::platform
