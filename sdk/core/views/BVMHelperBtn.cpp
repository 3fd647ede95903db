/*
 * Runs the floating helper button, made once on first use and added to the top window. The user
 * drags it; touchesMoved feeds starMoveToCenter. On touch-up, endDo either opens the user centre,
 * for a tap, or docks the button on an edge picked by checkingDirection and animated by
 * startAnimation. statusValue 1 keeps the button inside the screen: moveWhenTouchToChangesStatus
 * pulls a centre lying exactly on an edge inward by kZone. startTimer reports online time until
 * the upload answers.
 */
#include "sdk/core/views/BVMHelperBtn.h"

#include <cmath>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/ProcessReset.h"
#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIWindow.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/core/views/QxGameOverView.h"
#include "sdk/core/api/QxLoginAPI.h"
#include "sdk/core/SdkScreens.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::sdk {

using platform::CGPoint;
using platform::CGRect;
using platform::UIEdgeInsets;

namespace {

constexpr const char* kRightImage = "qx_suIcon_right.png";
constexpr const char* kLeftImage = "qx_suIcon_left.png";
constexpr const char* kCenterImage = "qx_suIcon_center.png";

// Holds the singleton. The first call also registers a reset step that cancels the report timer,
// removes the button from its window and drops it, so the next shared() builds a new one.
std::shared_ptr<BVMHelperBtn>& instance() {
    static std::shared_ptr<BVMHelperBtn> button;
    static const bool registered = platform::ProcessReset::add([] {
        if (!button)
            return;
        if (button->timer())
            button->timer()->cancel();
        button->removeFromSuperview();
        button.reset();
    });
    (void)registered;
    return button;
}

}  // namespace

BVMHelperBtn::BVMHelperBtn() = default;

BVMHelperBtn& BVMHelperBtn::shared() {
    std::shared_ptr<BVMHelperBtn>& button = instance();
    if (!button) {
        button = std::make_shared<BVMHelperBtn>();
        // init runs only after make_shared returns, because it calls shared_from_this, which needs
        // an owning shared_ptr.
        button->init();
    }
    return *button;
}

bool BVMHelperBtn::exists() {
    return instance() != nullptr;
}

void BVMHelperBtn::show() {
    shared().setHidden(false);
}

void BVMHelperBtn::hide() {
    shared().setHidden(true);
}

void BVMHelperBtn::init() {
    platform::UIWindow* top = BVMWindowManager::topWindow();
    CGRect bounds = top ? top->bounds() : platform::UIScreen::mainBounds();
    W = bounds.size.width;
    H = bounds.size.height;
    // The centre x equals W. With W = 375 the frame starts at 345 and is 60 wide, so the centre
    // sits at 375 and half the button lies off the right edge.
    setFrame(CGRect{{W - 30, 30}, {60, 90}});
    // Named for the screens' layout check, which lets it stand half off the edge.
    setAccessibilityIdentifier("BVMHelperBtn");
    setAlpha(0.5f);
    setImageContentMode(platform::UIViewContentMode::ScaleAspectFit);
    showImage(kRightImage, UIEdgeInsets{0, 0, 0, 30});
    if (top)
        top->addSubview(std::static_pointer_cast<BVMHelperBtn>(shared_from_this()));
    setStatus(0);
    addTarget([](platform::UIControl& control) { static_cast<BVMHelperBtn&>(control).endDo(); },
              platform::UIControlEventTouchUpInside);
    recordScreenStatus();
}

void BVMHelperBtn::showImage(const char* name, UIEdgeInsets insets) {
    setImage(sdkImageNamed(name), platform::UIControlStateNormal);
    setImageEdgeInsets(insets);
}

void BVMHelperBtn::setStatus(int32_t value) {
    statusValue = value;
    moveWhenTouchToChangesStatus();
}

void BVMHelperBtn::touchesMoved(const platform::UITouchSet& touches) {
    if (touches.empty())
        return;
    const platform::UITouch& touch = *touches.front();
    CGPoint location = touch.locationInView(superview());
    if (touchCount == 0) {
        touchCount = 1;  // the first move only arms the drag
        return;
    }
    if (touchCount == 1) {
        CGPoint c = center();
        // Until the finger is kDragStart away from the centre the move is ignored and moving stays
        // false, so a small wobble still counts as a tap in endDo.
        if (std::hypot(location.x - c.x, location.y - c.y) < kDragStart)
            return;
        touchCount = 2;
    }
    if (touch.view != this)
        return;
    // Exactly 0.5 is the docked look; 0.51 marks the button as lifted, so later moves skip
    // reloading the centre image.
    if (alpha() == 0.5f) {
        setAlpha(0.51f);
        showImage(kCenterImage, UIEdgeInsets{});
    }
    moving = true;
    lastDirection = kNone;
    starMoveToCenter(location);
}

void BVMHelperBtn::starMoveToCenter(CGPoint point) {
    CGPoint c = center();
    // The duration is distance over kSpeed, so every move runs at the same speed. The weak pointer
    // makes the animation do nothing once the button is gone.
    double duration = std::hypot(point.x - c.x, point.y - c.y) / kSpeed;
    std::weak_ptr<platform::UIView> weak = weak_from_this();
    platform::UIView::animate(duration, [weak, point] {
        if (auto self = weak.lock())
            self->setCenter(point);
    });
}

void BVMHelperBtn::endDo() {
    touchCount = 0;
    recordScreenStatus();
    // A touch-up with no drag is a tap and opens the user centre.
    if (!moving) {
        doShowHelperVC();
        return;
    }
    moving = false;
    lastDirection = checkingDirection();
    startAnimation(lastDirection);
}

int32_t BVMHelperBtn::checkingDirection() const {
    float cx = center().x, cy = center().y;
    float r = W - cx, b = H - cy;
    // Near the right edge the closest of bottom, top and right wins. Example: W = 375, H = 667,
    // centre (370, 660) gives r = 5 and b = 7. With kZone at least 5, neither b < r nor cy < r
    // holds, so the result is kRight.
    if (r <= kZone)
        return b < r ? kBottom : cy < r ? kTop : kRight;
    if (cx <= kZone)
        return cy < cx ? kTop : cx > b ? kBottom : kLeft;
    return b < kZone ? kBottom : cy < kZone ? kTop : kNone;
}

void BVMHelperBtn::startAnimation(int32_t direction) {
    if (direction == kNone) {
        setStatus(1);
        return;
    }
    setStatus(0);
    platform::UIWindow* key = platform::UIApplication::shared().keyWindow();
    // A screen with a bottom safe-area inset, in landscape, docks on the left at kZone inside the
    // screen instead of half off it.
    bool cutOut = key && key->safeAreaInsets().bottom > 0 && portrait == 0;
    platform::UIView::animate(0.1, [this, direction, cutOut] {
        CGPoint c = center();
        switch (direction) {
        case kLeft:
            if (cutOut) {
                setCenter(CGPoint{kZone, c.y});
                setStatus(1);
            } else {
                setCenter(CGPoint{0, c.y});
                showImage(kLeftImage, UIEdgeInsets{0, 30, 0, 0});
                setAlpha(0.5f);
            }
            break;
        case kTop:
            if (portrait == 1) {
                angle = 0;
                setCenter(CGPoint{c.x, kZone});
                lastDirection = kNone;
                setStatus(1);
            } else {
                setCenter(CGPoint{c.x, 0});
            }
            break;
        case kRight:
            setCenter(CGPoint{W, c.y});
            setAlpha(0.5f);
            showImage(kRightImage, UIEdgeInsets{0, 0, 0, 30});
            break;
        case kBottom:
            setCenter(CGPoint{c.x, H});
            break;
        default:
            break;
        }
    });
}

void BVMHelperBtn::moveWhenTouchToChangesStatus() {
    // Only status 1 pulls the button in. Each test needs the centre to lie exactly on an edge, as
    // the docking animations leave it.
    if (statusValue != 1)
        return;
    if (center().x == 0)
        starMoveToCenter(CGPoint{kZone, center().y});
    if (center().x == W)
        starMoveToCenter(CGPoint{W - kZone, center().y});
    if (center().y == H)
        starMoveToCenter(CGPoint{center().x, H - kZone});
    if (center().y == 0)
        starMoveToCenter(CGPoint{center().x, kZone});
}

void BVMHelperBtn::recordScreenStatus() {
    portrait = H > W ? 1 : 0;
    moveWhenTouchToChangesStatus();
}

void BVMHelperBtn::doShowHelperVC() {
    // The button is hidden while the user centre is up. The logout callback reaches
    // userCenterLogout only while the button still exists.
    setHidden(true);
    std::weak_ptr<platform::UIView> weak = weak_from_this();
    SdkUserCentre::shared().presentUserCenter([weak] {
        if (auto self = weak.lock())
            static_cast<BVMHelperBtn&>(*self).userCenterLogout();
    });
}

void BVMHelperBtn::cancelTimer() {
    if (reportTimer)
        reportTimer->cancel();
    reportTimer = nullptr;
}

void BVMHelperBtn::userCenterLogout() {
    // The timer and the session end before anyone hears of the logout: no report follows it, and
    // the next login window does not sign this account in again by itself.
    cancelTimer();
    ShareVale::sharedInstance()->setLoginStyle(2);
    QxLoginAPI::LonginOutSendToService();
    callBlock(failedBlock, OptionalText("注销"), OptionalText("-9"));
}

void BVMHelperBtn::startTimer() {
    platform::systemLog("开启定时器");
    cancelTimer();
    auto source = platform::DispatchTimerSource::make(platform::DispatchQueue::Global);
    std::weak_ptr<platform::DispatchTimerSource> weakSource = source;
    auto ticks = std::make_shared<int64_t>(0);  // touched on the main queue only
    source->setTimer(platform::Dispatch::now(), int64_t(kReportInterval * platform::kNanosPerSecond), 0);
    source->setEventHandler([weakSource, ticks] {
        platform::Dispatch::async(platform::DispatchQueue::Main, [weakSource, ticks] {
            std::shared_ptr<platform::DispatchTimerSource> timer = weakSource.lock();
            if (!timer || timer->isCancelled())
                return;  // a tick already on its way when the timer was cancelled
            // The first tick fires at once and is only counted. From the second, every
            // kReportInterval seconds, online time is uploaded.
            if (*ticks >= 1)
                QxLoginAPI::doUploadUserOlineTimeBlock([weakSource](const OptionalText&) {
                    if (auto stopped = weakSource.lock())
                        stopped->cancel();
                    platform::UIWindow* top = BVMWindowManager::topWindow();
                    if (top)
                        top->addSubview(QxGameOverView::make(platform::UIScreen::mainBounds()));
                });
            ++*ticks;
        });
    });
    // reportTimer owns the source and the handlers hold it only weakly, so cancelTimer ends the
    // ticks.
    reportTimer = source;
    source->resume();
}

}  // namespace velmo::sdk
