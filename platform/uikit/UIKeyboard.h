#pragma once
// Stands for the keyboard's frame notifications (UIKeyboardWillChangeFrameNotification and
// UIKeyboardDidChangeFrameNotification with the end frame and the animation duration in their
// user info). The desktop has no on-screen keyboard: only a host, a test or a text view showing
// its input view (the emoji keyboard) posts them, with a frame in screen points. A frame that comes onto the screen (or moves while on it) is also a
// UIKeyboardWillShowNotification, one that leaves it a UIKeyboardWillHideNotification, each
// posted after the will-change note with the same end frame and duration.

#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/CGGeometry.h"

namespace velmo::platform {

class UIView;

inline constexpr const char* UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";

struct UIKeyboardFrame {
    CGRect end;
    double duration = 0;  // seconds
};

// Posts the will-change and then the did-change notification of a keyboard moving to `frame`.
void postKeyboardFrameChange(const UIKeyboardFrame& frame);
// The frame a keyboard notification carries (zero when it carries none).
UIKeyboardFrame keyboardFrameOf(const Notification& notification);
// Whether the last frame posted stood on the screen; false after resetKeyboardState.
bool isKeyboardShown();
void resetKeyboardState();
// The keyboard standing on the screen now: the last frame posted while it is there, in screen
// points (empty while it is down), and the view standing in its place, a text view's input view
// such as the emoji keyboard (null for the system keyboard, which the desktop does not draw).
// Like a window's input view on the device, it lies over whatever is under it.
CGRect keyboardFrameOnScreen();
UIView* keyboardView();
// The text views tell which input view stands for the keyboard (null: none, or it went down).
void setKeyboardView(UIView* view);

}  // namespace velmo::platform
