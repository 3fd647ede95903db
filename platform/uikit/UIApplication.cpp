/*
 * Drives one shared application object through the host's life-cycle events. Each event checks the
 * current state, updates it, calls the delegate and then posts the matching notification. The
 * object also keeps the list of known windows. Touches, wheel scrolls, keyboard input and
 * compositing all go through that list, ordered back to front by window level and then by the
 * order windows were made visible. The main screen's size and scale are file-level values that the
 * host sets and UIScreen reads.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/uikit/UIKeyboard.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/ScreenControls.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/XdgOpen.h"

namespace velmo::platform {

namespace {

// The screen stays 375 × 667 points at scale 2 until the host calls setMain.
CGRect gScreenBounds = CGRectMake(0, 0, 375, 667);
float gScreenScale = 2;

void postNotification(const char* name) {
    NotificationCenter::defaultCenter().post(name);
}

}  // namespace

UIApplication& UIApplication::shared() {
    static UIApplication application;
    // The static initialiser runs once, so the reset hook is registered only on the first call to
    // shared.
    static const bool registered = ProcessReset::add([] { application.reset(); });
    (void)registered;
    return application;
}

bool UIApplication::launch(const Value::Dictionary& launchOptions) {
    return appDelegate && appDelegate->didFinishLaunching(launchOptions);
}

void UIApplication::becomeActive() {
    // The guard keeps a repeated call silent: no delegate call and no notification.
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
    // From Active, the delegate hears resign and then background. From Inactive, resignActive
    // returns early, so only the background call and notification follow.
    resignActive();
    state = UIApplicationState::Background;
    if (appDelegate)
        appDelegate->applicationDidEnterBackground();
    postNotification(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    if (state != UIApplicationState::Background)
        return;
    // Coming back lands in Inactive, not Active; the host must call becomeActive afterwards.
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
    // A host's opener, once set, takes every URL; xdg-open is used only when none is set.
    return urlOpener ? urlOpener(url) : openURLWithXdgOpen(url);
}

bool UIApplication::canOpenURL(const std::string& url) const {
    if (!urlOpener)
        return canOpenURLWithXdgOpen(url);
    // A host opener installed without a check answers false for every URL.
    return urlCanOpen && urlCanOpen(url);
}

void UIApplication::setKeyWindow(UIWindow* window) {
    key = window;
    // The window is appended once and keeps its place if already listed; orderFront, by contrast,
    // moves it to the end.
    if (window && std::find(windowList.begin(), windowList.end(), window) == windowList.end())
        windowList.push_back(window);
}

void UIApplication::orderFront(UIWindow* window) {
    if (!window)
        return;
    // Removing and re-appending puts the window last, which is front-most among windows of the
    // same level.
    windowList.erase(std::remove(windowList.begin(), windowList.end(), window), windowList.end());
    windowList.push_back(window);
}

std::vector<UIWindow*> UIApplication::windowsBackToFront() const {
    std::vector<UIWindow*> order = windowList;
    // The stable sort keeps list order within a level. For example, windows A(level 1), B(0), C(1)
    // become B, A, C, so C is front-most.
    std::stable_sort(order.begin(), order.end(),
                     [](const UIWindow* a, const UIWindow* b) { return a->windowLevel() < b->windowLevel(); });
    return order;
}

UIView* UIApplication::viewAt(CGPoint point, UIWindow** window) const {
    std::vector<UIWindow*> order = windowsBackToFront();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        // The screen point is mapped into the window's own coordinates through the inverse of its
        // transform to the screen.
        CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert((*it)->transformToSuperview()));
        if (UIView* hit = (*it)->hitTest(local)) {
            if (window)
                *window = *it;
            return hit;
        }
    }
    return nullptr;
}

void UIApplication::sendTouches(UITouchPhase phase, const std::vector<UITouch>& touches) {
    std::vector<UIWindow*> order = windowsBackToFront();
    std::vector<std::pair<UIWindow*, std::vector<UITouch>>> batches;
    for (const UITouch& touch : touches) {
        UIWindow* target = nullptr;
        // Only a began touch is hit-tested. Later phases follow the window that already holds the
        // touch's identity, searching from the front.
        if (phase == UITouchPhase::Began) {
            viewAt(touch.windowLocation, &target);
        } else {
            for (auto it = order.rbegin(); it != order.rend() && !target; ++it)
                if ((*it)->hasTouch(touch.identity))
                    target = *it;
        }
        // A touch that no window takes is dropped from the event.
        if (!target)
            continue;
        UITouch inWindow = touch;
        inWindow.windowLocation = CGPointApplyAffineTransform(
            touch.windowLocation, CGAffineTransformInvert(target->transformToSuperview()));
        // Batches are kept in the order each window first appears, so each window receives a
        // single sendTouches call.
        auto batch = std::find_if(batches.begin(), batches.end(), [&](const auto& b) { return b.first == target; });
        if (batch == batches.end())
            batches.emplace_back(target, std::vector<UITouch>{inWindow});
        else
            batch->second.push_back(inWindow);
    }
    // One event per window, with its touches in the host's order.
    for (auto& [window, batch] : batches)
        window->sendTouches(phase, batch);
}

bool UIApplication::scrollWheel(CGPoint point, CGPoint delta) {
    if (delta.x == 0 && delta.y == 0)
        return false;
    // Equal magnitudes count as vertical. For example, delta (3, -5) is vertical, and the scroll
    // view moves by (0, -5); the off-axis part is discarded.
    bool horizontal = std::abs(delta.x) > std::abs(delta.y);
    UIScrollView* scroller = UIScrollView::nearestAlong(viewAt(point), horizontal);
    if (!scroller)
        return false;
    scroller->scrollByWheel(horizontal ? CGPoint{delta.x, 0} : CGPoint{0, delta.y});
    return true;
}

bool UIApplication::composeWindows(UIScreenPicture& picture) {
    std::vector<CoveredPicture> layers;
    bool any = false;
    CGSize points = UIScreen::mainBounds().size;
    for (UIWindow* window : windowsBackToFront()) {
        // A window with nothing to draw is skipped and does not make the result true.
        if (!hasOverlayViews(*window))
            continue;
        // A window whose composition yields no pixels adds no layer but still counts as drawn.
        if (CoveredPicture layer = window->composition(picture.width, picture.height, points); layer.argb)
            layers.push_back(layer);
        any = true;
    }
    // Without an RGBA buffer, nothing is blended, but the result still reports whether any window
    // has content.
    if (picture.rgba)
        composeCoveredOverRGBA(layers, picture.rgba, picture.width);
    return any;
}

bool UIApplication::hasWindowContent() const {
    return std::any_of(windowList.begin(), windowList.end(), [](const UIWindow* w) { return hasOverlayViews(*w); });
}

namespace {

// Keyboard input goes to the first responder; false when there is none.
template <typename Deliver>
bool toFirstResponder(Deliver deliver) {
    UIView* responder = UIView::firstResponder();
    if (!responder)
        return false;
    deliver(*responder);
    return true;
}

}  // namespace

bool UIApplication::insertText(std::string_view text) {
    return toFirstResponder([&](UIView& responder) { responder.insertText(text); });
}

bool UIApplication::setMarkedText(std::string_view text) {
    return toFirstResponder([&](UIView& responder) { responder.setMarkedText(text); });
}

bool UIApplication::deleteBackward() {
    return toFirstResponder([](UIView& responder) { responder.deleteBackward(); });
}

bool UIApplication::deleteForward() {
    return toFirstResponder([](UIView& responder) { responder.deleteForward(); });
}

bool UIApplication::moveCaret(UITextMove move, bool extend) {
    return toFirstResponder([&](UIView& responder) { responder.moveCaret(move, extend); });
}

void UIApplication::removeWindow(UIWindow* window) {
    windowList.erase(std::remove(windowList.begin(), windowList.end(), window), windowList.end());
    // The new key window is the last in the list (the most recently shown), whatever its level.
    if (key == window)
        key = windowList.empty() ? nullptr : windowList.back();
}

void UIApplication::reset() {
    appDelegate = nullptr;
    state = UIApplicationState::Inactive;
    key = nullptr;
    windowList.clear();
    statusBarHidden = false;
    statusBarOrientation = 0;
    ScreenControls::setIdleTimerDisabled(false);
    urlOpener = nullptr;
    urlCanOpen = nullptr;
    // The idle timer is switched off through ScreenControls directly, because that is where its
    // state lives.
    resetKeyboardState();
}

CGRect UIScreen::mainBounds() { return gScreenBounds; }
float UIScreen::mainScale() { return gScreenScale; }

void UIScreen::setMain(float widthPoints, float heightPoints, float scale) {
    gScreenBounds = CGRectMake(0, 0, widthPoints, heightPoints);
    // A zero or negative scale becomes 1, so pixel sizes never collapse to zero.
    gScreenScale = scale > 0 ? scale : 1;
}

UIEdgeInsets UIScreen::safeAreaInsets() {
    CGSize size = gScreenBounds.size;
    // Only exact profile sizes match; for example, 375 × 813 gets no insets.
    if (size.width == 375 && size.height == 812)
        return UIEdgeInsets{0, 0, 34, 0};
    if (size.width == 812 && size.height == 375)  // the same phone held sideways
        return UIEdgeInsets{0, 44, 21, 44};
    return UIEdgeInsets{};
}

}  // namespace velmo::platform
