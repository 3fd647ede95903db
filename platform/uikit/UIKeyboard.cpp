#include "platform/uikit/UIKeyboard.h"

#include "platform/uikit/UIApplication.h"

namespace velmo::platform {

namespace {

// A missing key or a value that is not a number reads as 0, so a notification with no frame gives
// a zero rect and duration.
double number(const Value::Dictionary& info, const char* key) {
    auto it = info.find(key);
    return it != info.end() && it->second.isNumber() ? it->second.asDouble() : 0;
}

bool gShown = false;
CGRect gFrame;
UIView* gView = nullptr;

}  // namespace

bool isKeyboardShown() { return gShown; }
void resetKeyboardState() {
    gShown = false;
    gFrame = CGRect{};
    gView = nullptr;
}

CGRect keyboardFrameOnScreen() { return gShown ? gFrame : CGRect{}; }
UIView* keyboardView() { return gShown ? gView : nullptr; }
void setKeyboardView(UIView* view) { gView = view; }

void postKeyboardFrameChange(const UIKeyboardFrame& frame) {
    // The keyboard counts as shown only when a part of positive width and height of the end frame
    // lies on the main screen; a frame wholly off the screen clips to an empty rect and counts as
    // down.
    CGRect onScreen = CGRectIntersection(frame.end, UIScreen::mainBounds());
    bool shown = onScreen.size.width > 0 && onScreen.size.height > 0;
    bool wasShown = gShown;
    gShown = shown;
    // Only the clipped part is kept, while the user info below carries the unclipped end frame.
    gFrame = shown ? onScreen : CGRect{};
    Value::Dictionary info{
        {"x", Value(double(frame.end.origin.x))},
        {"y", Value(double(frame.end.origin.y))},
        {"width", Value(double(frame.end.size.width))},
        {"height", Value(double(frame.end.size.height))},
        {"duration", Value(frame.duration)},
    };
    NotificationCenter::defaultCenter().post(UIKeyboardWillChangeFrameNotification, info);
    // Will-show goes out for every on-screen frame, even one moving while already up; will-hide
    // only after a shown one, so a second off-screen frame posts no hide.
    if (shown)
        NotificationCenter::defaultCenter().post(UIKeyboardWillShowNotification, info);
    else if (wasShown)
        NotificationCenter::defaultCenter().post(UIKeyboardWillHideNotification, info);
    NotificationCenter::defaultCenter().post(UIKeyboardDidChangeFrameNotification, std::move(info));
}

UIKeyboardFrame keyboardFrameOf(const Notification& notification) {
    const Value::Dictionary& info = notification.userInfo;
    return UIKeyboardFrame{CGRectMake(float(number(info, "x")), float(number(info, "y")), float(number(info, "width")),
                                      float(number(info, "height"))),
                           number(info, "duration")};
}

}  // namespace velmo::platform
