/*
 * Keeps one process-wide presenter. show hands each box to it when one is installed, or else logs
 * the title and message; canShow reports which of these two paths show will take.
 */
#include "platform/uikit/UIAlertView.h"

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

// A function-local static, so the presenter exists before the first show or setPresenter call,
// whichever comes first.
UIAlertView::Presenter& presenter() {
    static UIAlertView::Presenter value;
    return value;
}

}  // namespace

void UIAlertView::show(const std::string& title, const std::string& message, const std::string& buttonTitle) {
    if (presenter())
        presenter()(title, message, buttonTitle);
    else
        systemLog("alert: %s: %s", title.c_str(), message.c_str());
}

bool UIAlertView::canShow() {
    return bool(presenter());
}

void UIAlertView::setPresenter(Presenter value) {
    presenter() = std::move(value);
}

}  // namespace velmo::platform
