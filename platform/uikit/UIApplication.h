#pragma once
// Stands for UIApplication: its delegate and life cycle, the status bar and idle timer switches,
// opening a URL in another application, and UIScreen's main screen. The host (the headless
// driver or the desktop window) owns the real event source, as UIApplicationMain's run loop did:
// it launches the application (the delegate's didFinishLaunching), tells it when it becomes
// active, resigns, goes to the background, comes back, is short of memory and ends; for each the
// application calls the delegate's method of that name first and then posts the notification of
// that name on the default notification centre, where the runtime observes them as it would on
// the device. The main screen is what the host shows: its size in points and its scale.
//
// No status bar is drawn and nothing locks the screen here: the two switches are kept (the idle
// timer's in ScreenControls, where a host that can keep its screen awake reads it). Opening a URL
// goes to the host's URL opener; by default that is xdg-open (XdgOpen.h), and a host that must
// not start other programs (the headless one) installs one that refuses. Tests install a
// RecordingURLOpener. No orientation changes
// or safe-area insets exist here; the host reports none.
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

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
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";

// The application's delegate (UIApplicationDelegate): what the application tells it. Every method
// but the launch does nothing by default; the URL and user-activity methods answer whether the
// delegate took the URL or activity.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // application:didFinishLaunchingWithOptions:. False: the launch failed.
    virtual bool didFinishLaunching(const Value::Dictionary& launchOptions) = 0;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}
    virtual void didRegisterForRemoteNotifications(const std::string& deviceToken) {}
    virtual void didFailToRegisterForRemoteNotifications(const std::string& error) {}
    // application:handleOpenURL:, and application:openURL:options: (the source application as
    // its own argument, empty when the system names none).
    virtual bool handleOpenURL(const std::string& url) { return false; }
    virtual bool openURL(const std::string& url, const std::string& sourceApplication,
                         const Value::Dictionary& options) { return false; }
    virtual bool continueUserActivity(const std::string& activityType) { return false; }
};

class UIApplication {
public:
    static UIApplication& shared();

    // The delegate (not owned); null for none. Set by the host before the launch.
    void setDelegate(UIApplicationDelegate* value) { appDelegate = value; }
    UIApplicationDelegate* delegate() const { return appDelegate; }

    UIApplicationState applicationState() const { return state; }
    // Host events. The launch answers what the delegate answers (false without a delegate).
    // Each other event changes the state, calls the delegate and posts its notification; a call
    // that changes nothing calls and posts nothing.
    bool launch(const Value::Dictionary& launchOptions);
    void becomeActive();
    void resignActive();
    void enterBackground();
    void enterForeground();
    // Posts the memory-warning notification (the shell's delegate does not take part).
    void receiveMemoryWarning();
    // The application ends: the delegate's applicationWillTerminate, then the notification.
    void terminate();

    // The status bar and the idle timer (the screen's dimming and locking while the application
    // runs); kept for whoever can act on them.
    void setStatusBarHidden(bool hidden) { statusBarHidden = hidden; }
    bool isStatusBarHidden() const { return statusBarHidden; }
    // setStatusBarOrientation: with UIKit's interface orientation values (1 portrait, 3 landscape
    // right, 4 landscape left; 0 unknown until set). No window turns here: the value is kept for
    // the host and the tests to read.
    void setStatusBarOrientation(int orientation) { statusBarOrientation = orientation; }
    int getStatusBarOrientation() const { return statusBarOrientation; }
    void setIdleTimerDisabled(bool disabled);
    bool isIdleTimerDisabled() const;

    // Asks the system to open the URL in the application that handles it (the web browser for
    // http and https). True when it was handed over; false, with a line in the system log saying
    // why, when it was not. The application does not judge the URL; its caller does.
    bool openURL(const std::string& url);
    // canOpenURL: whether some application would take the URL. With xdg-open, http and https
    // URLs when xdg-open is installed (no registry of other applications' schemes exists here);
    // with a host's opener, what the host's check answers, and false when it gave none.
    bool canOpenURL(const std::string& url) const;
    // The host's way of opening URLs and of telling which it could open; a null opener goes back
    // to xdg-open.
    using URLOpener = std::function<bool(const std::string& url)>;
    using URLCanOpenCheck = std::function<bool(const std::string& url)>;
    void setURLOpener(URLOpener opener, URLCanOpenCheck canOpen = nullptr) {
        urlOpener = std::move(opener);
        urlCanOpen = std::move(canOpen);
    }

    UIWindow* keyWindow() const { return key; }
    void setKeyWindow(UIWindow* window);
    // Windows known to the application (made key or visible once, until destroyed), in the
    // order they were last made visible.
    const std::vector<UIWindow*>& windows() const { return windowList; }
    void removeWindow(UIWindow* window);
    // Puts a window in front of the others of its level (adding it when new).
    void orderFront(UIWindow* window);
    // The windows back to front: by level, then in the order they were made visible.
    std::vector<UIWindow*> windowsBackToFront() const;
    // The view a touch at a screen point would begin on: the hit view of the front-most visible
    // window whose tree has one there, and that window in `window` (when given); null when none.
    UIView* viewAt(CGPoint point, UIWindow** window = nullptr) const;

    // A touch event from the host, in screen points: a began touch goes to the front-most
    // visible window whose tree has a view under it; the other phases to the window that holds
    // the touch.
    void sendTouches(UITouchPhase phase, const std::vector<UITouch>& touches);
    // A mouse wheel over a screen point: the nearest scroll view under it that moves along the
    // wheel's main axis moves its content by `delta` points (a paging one turns a page). False
    // when none does.
    bool scrollWheel(CGPoint point, CGPoint delta);

    // Blends every visible window that draws something over the screen's picture (which shows
    // the main screen's bounds), back to front; each window draws again only when its tree
    // changed (composeCoveredOverRGBA). True when any window was blended.
    bool composeWindows(UIScreenPicture& picture);

    // Keyboard input from the host for the first responder: typed text (the return key as
    // "\n") and the backspace key. False when no view is the first responder.
    bool insertText(std::string_view text);
    bool deleteBackward();
    // The forward delete and the caret keys (shift held: `extend`).
    bool deleteForward();
    bool moveCaret(UITextMove move, bool extend);
    // An input method's composition for the first responder (empty ends it).
    bool setMarkedText(std::string_view text);
    // Whether composeWindows would change the picture.
    bool hasWindowContent() const;

    // Back to a new application's state (tests, hosts that start again): no delegate, no
    // windows, inactive, the status bar shown, the idle timer on, xdg-open as the URL opener.
    void reset();

private:
    UIApplicationDelegate* appDelegate = nullptr;
    UIApplicationState state = UIApplicationState::Inactive;
    UIWindow* key = nullptr;
    std::vector<UIWindow*> windowList;
    bool statusBarHidden = false;
    int statusBarOrientation = 0;
    URLOpener urlOpener;
    URLCanOpenCheck urlCanOpen;
};

class UIScreen {
public:
    // The screen in points (origin 0, 0) and its pixels per point; set by the host.
    static CGRect mainBounds();
    static float mainScale();
    static void setMain(float widthPoints, float heightPoints, float scale);
    // The safe area's insets of the screen's profile: the 375 × 812 profile keeps 34 points at
    // the bottom for the home indicator, and held sideways (812 × 375) 44 points on either side
    // and 21 at the bottom; other profiles (375 × 667 among them) have none.
    static UIEdgeInsets safeAreaInsets();
};

}  // namespace velmo::platform
