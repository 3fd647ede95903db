/*
 * The real-name form: it fits its close and submit buttons to whether the login reply makes the
 * check mandatory, and wires its outlets, actions and inset constant for the layout loader.
 */
#include "sdk/account/QxLoginRzView.h"

#include "platform/uikit/UILayoutRegistry.h"
#include "sdk/account/RealNameTexts.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/BoxApp.h"

namespace velmo::sdk {

using namespace platform;

void QxLoginRzView::awakeFromNib() {
    becomeFieldsDelegate();
    if (auto close = closeBtn.lock())
        close->layer().setBorderColor(colorWithHexString(RealNameTexts::kCloseBorder));
}

void QxLoginRzView::setLoginData(std::shared_ptr<LoginResult> data) {
    login = std::move(data);
    bool mandatory = login && login->isMustRZ;
    if (auto close = closeBtn.lock())
        close->setHidden(mandatory);
    // The left inset is picked here and the layout is run at once, so the submit button moves as
    // soon as the data arrives rather than on a later pass.
    rzBtnLeft = mandatory ? RealNameTexts::kSubmitLeftMandatory : RealNameTexts::kSubmitLeftOptional;
    setNeedsLayout();
    layoutIfNeeded();
}

void QxLoginRzView::layoutSubviews() {
    // While rzBtnLeft is 0 or less the button keeps its frame from the layout. Otherwise its width
    // leaves kSubmitLeftMandatory free on the right: with bounds width W and left L it is W − L −
    // kSubmitLeftMandatory, and never below 0.
    if (auto submit = rzBtn.lock(); submit && rzBtnLeft > 0) {
        CGRect f = submit->frame();
        f.size.width = std::max(0.0f, bounds().size.width - rzBtnLeft - RealNameTexts::kSubmitLeftMandatory);
        f.origin.x = rzBtnLeft;
        submit->setFrame(f);
    }
}

void QxLoginRzView::showDetail() { callBlock(goToDetail); }

void QxLoginRzView::doReceive() {
    openBoxApp("QxLoginRzView");
}

void QxLoginRzView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxLoginRzView>("QxLoginRzView", "UIView")
        .outlet<UITextField>("nameF", &QxLoginRzView::nameF)
        .outlet<UITextField>("codeF", &QxLoginRzView::codeF)
        .outlet<UIButton>("closeBtn", &QxLoginRzView::closeBtn)
        .outlet("rzBtn", &QxLoginRzView::rzBtn)
        .constant("rzBtnLeft", &QxLoginRzView::rzBtnLeft)
        .action("doCommit", &QxLoginRzView::doCommit)
        .action("doClose", &QxLoginRzView::doClose)
        .action("showDetail", &QxLoginRzView::showDetail)
        .action("doReceive", &QxLoginRzView::doReceive)
        .awakeFromNib(&QxLoginRzView::awakeFromNib);
}

}  // namespace velmo::sdk
