/*
 * Controls the post-login notice page: loading makes its text view read-only, and the close action
 * passes the page to noticeHiddenBlock when one is set. registerLayoutClass binds both by name for
 * layouts.
 */
#include "sdk/account/QxNoticeVC.h"

#include "platform/uikit/UILayoutRegistry.h"

namespace velmo::sdk {

using namespace platform;

void QxNoticeVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    if (auto text = textView.lock())
        text->setEditable(false);
}

void QxNoticeVC::doCloseBtnClick() {
    if (noticeHiddenBlock)
        noticeHiddenBlock(*this);
}

void QxNoticeVC::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerController<QxNoticeVC>("QxNoticeVC", "UIViewController")
        .outlet("textView", &QxNoticeVC::textView)
        .action("doCloseBtnClick", &QxNoticeVC::doCloseBtnClick);
}

}  // namespace velmo::sdk
