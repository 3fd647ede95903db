#pragma once
// Stands for UIWindow: the root of a view tree, with a root view controller, a level among the
// application's windows, the picture its views draw into and the touches it routes (UIWindow.cpp).
// Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/uikit/PremultipliedPixels.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

enum class UITouchPhase { Began, Moved, Ended, Cancelled };

// UIWindowLevel values: windows of a higher level stand in front.
inline constexpr float UIWindowLevelNormal = 0;
inline constexpr float UIWindowLevelStatusBar = 1000;
inline constexpr float UIWindowLevelAlert = 2000;

class UIGraphicsImageRenderer;

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame);
    // The application forgets the window (its key window included).
    ~UIWindow() override;

    void setRootViewController(std::shared_ptr<UIViewController> controller);
    const std::shared_ptr<UIViewController>& rootViewController() const { return root; }
    // Makes this the application's key window, shows it and puts it in front of the windows of
    // its level.
    void makeKeyAndVisible();
    float windowLevel() const { return level; }
    void setWindowLevel(float value);
    // Whether a touch of that identity is in progress here.
    bool hasTouch(uint64_t identity) const;

    // Draws the window's tree into its picture (`width` × `height` pixels, the screen's `points`)
    // when the tree changed or an animation runs, and finds once per drawing the rows and spans
    // its views drew on: what is to be blended over the screen. A null picture when none can be
    // made of that size.
    CoveredPicture composition(int width, int height, CGSize points);
    // How many times the window's picture was drawn (what an unchanged frame saves).
    uint64_t redrawCount() const { return redraws; }

    // A touch event from the host: the touches of one phase, in window points. Began touches are
    // hit-tested and stay with their view; the others go to the view their touch began in.
    // Touches with an unknown identity outside a begin are dropped.
    void sendTouches(UITouchPhase phase, const std::vector<UITouch>& touches);
    // Cancels every touch in progress (the application left the foreground).
    void cancelAllTouches(double timestamp);

private:
    // A touch that moved past the slop from a control in a scroll view becomes the scroll view's:
    // the control hears it cancelled, the scroll view sees it begin where it began (at
    // `beganTime`) and follows it from this move on.
    void handDragToScrollView(UITouch& touch, double beganTime);

    std::shared_ptr<UIViewController> root;
    std::vector<UITouch> live;  // touches in progress, each with its view
    float level = UIWindowLevelNormal;
    std::unique_ptr<UIGraphicsImageRenderer> picture;
    std::vector<CoveredSpan> covered;  // of `picture`, since its last drawing
    uint64_t redraws = 0;
};

}  // namespace velmo::platform
