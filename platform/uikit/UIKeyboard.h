#pragma once
// Stands for the keyboard's frame notifications (UIKeyboardWillChangeFrameNotification and
// UIKeyboardDidChangeFrameNotification with the end frame and the animation duration in their
// user info). The desktop has no on-screen keyboard: only a host or a test posts them, with a
// frame in screen points. A frame that comes onto the screen (or moves while on it) is also a
// UIKeyboardWillShowNotification, one that leaves it a UIKeyboardWillHideNotification, each
// posted after the will-change note with the same end frame and duration.

#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/CGGeometry.h"

namespace velmo::platform {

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

}  // namespace velmo::platform
