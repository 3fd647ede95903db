#include "platform/uikit/UIKeyboard.h"

namespace velmo::platform {

namespace {

double number(const Value::Dictionary& info, const char* key) {
    auto it = info.find(key);
    return it != info.end() && it->second.isNumber() ? it->second.asDouble() : 0;
}

}  // namespace

void postKeyboardFrameChange(const UIKeyboardFrame& frame) {
    Value::Dictionary info{
        {"x", Value(double(frame.end.origin.x))},
        {"y", Value(double(frame.end.origin.y))},
        {"width", Value(double(frame.end.size.width))},
        {"height", Value(double(frame.end.size.height))},
        {"duration", Value(frame.duration)},
    };
    NotificationCenter::defaultCenter().post(UIKeyboardWillChangeFrameNotification, info);
    NotificationCenter::defaultCenter().post(UIKeyboardDidChangeFrameNotification, std::move(info));
}

UIKeyboardFrame keyboardFrameOf(const Notification& notification) {
    const Value::Dictionary& info = notification.userInfo;
    return UIKeyboardFrame{CGRectMake(float(number(info, "x")), float(number(info, "y")), float(number(info, "width")),
                                      float(number(info, "height"))),
                           number(info, "duration")};
}

}  // namespace velmo::platform
