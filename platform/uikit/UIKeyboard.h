#pragma once
// Stands for the keyboard's frame notifications (UIKeyboardWillChangeFrameNotification and
// UIKeyboardDidChangeFrameNotification with the end frame and the animation duration in their
// user info). The desktop has no on-screen keyboard: only a host or a test posts them, with a
// frame in screen points.

#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/CGGeometry.h"

namespace velmo::platform {

inline constexpr const char* UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";

struct UIKeyboardFrame {
    CGRect end;
    double duration = 0;  // seconds
};

// Posts the will-change and then the did-change notification of a keyboard moving to `frame`.
void postKeyboardFrameChange(const UIKeyboardFrame& frame);
// The frame a keyboard notification carries (zero when it carries none).
UIKeyboardFrame keyboardFrameOf(const Notification& notification);

}  // namespace velmo::platform
