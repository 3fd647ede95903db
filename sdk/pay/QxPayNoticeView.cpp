/*
 * Turns the result notice's two button actions into calls of the blocks its owner set, each given
 * the error and status stored on the notice.
 */
#include "sdk/pay/QxPayNoticeView.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using namespace platform;

void QxPayNoticeView::awakeFromNib() { setLayerCornerRadius(*this, 5); }

void QxPayNoticeView::doCancel() {
    if (!goToGameBlock)
        return;
    // Removing the notice can release its last owner; this reference keeps the view alive until
    // its block has returned.
    std::shared_ptr<UIView> keep = shared_from_this();
    removeFromSuperview();
    // A copy runs, so a block that replaces this view's blocks does not destroy the function while
    // it runs.
    Block block = goToGameBlock;
    block(payError, payStatus);
}

void QxPayNoticeView::doGo() {
    if (!goToApplyBlock)
        return;
    std::shared_ptr<UIView> keep = shared_from_this();
    Block block = goToApplyBlock;
    block(payError, payStatus);
}

void QxPayNoticeView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxPayNoticeView>("QxPayNoticeView", "UIView")
        .outlet("statusL", &QxPayNoticeView::statusL)
        .action("doCancel", &QxPayNoticeView::doCancel)
        .action("doGo", &QxPayNoticeView::doGo)
        .awakeFromNib(&QxPayNoticeView::awakeFromNib);
}

}  // namespace velmo::sdk
