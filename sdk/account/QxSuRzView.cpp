/*
 * Real-name form variant: setting the login data stores it in login and hides the close button.
 * The layout registry binds the three outlets and the commit and close actions by name.
 */
#include "sdk/account/QxSuRzView.h"

#include "platform/uikit/UILayoutRegistry.h"

namespace velmo::sdk {

using namespace platform;

void QxSuRzView::setLoginData(std::shared_ptr<LoginResult> data) {
    login = std::move(data);
    if (auto close = closeBtn.lock())
        close->setHidden(true);
}

void QxSuRzView::registerLayoutClass() {
    UILayoutRegistry::shared()
        .registerView<QxSuRzView>("QxSuRzView", "UIView")
        .outlet<UITextField>("nameF", &QxSuRzView::nameF)
        .outlet<UITextField>("codeF", &QxSuRzView::codeF)
        .outlet<UIButton>("closeBtn", &QxSuRzView::closeBtn)
        .action("doCommit", &QxSuRzView::doCommit)
        .action("doClose", &QxSuRzView::doClose)
        .awakeFromNib(&QxSuRzView::awakeFromNib);
}

}  // namespace velmo::sdk
