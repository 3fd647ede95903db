/*
 * The common part of the login text forms: the agreement tick and links, the rule check, and the
 * hand-off of the two field texts to the window.
 */
#include "sdk/account/QxLoginFormView.h"

#include "sdk/account/LoginFormTexts.h"
#include "sdk/core/net/SdkApiPathTable.h"

namespace velmo::sdk {

using namespace platform;

std::string textOf(const std::weak_ptr<UITextField>& field) {
    auto shown = field.lock();
    return shown ? shown->text() : std::string();
}

void QxLoginFormView::doProtocalBtnClick(UIControl& button) { button.setSelected(!button.isSelected()); }

void QxLoginFormView::goToWebVc(UIControl& button) {
    // Only tag 10 picks the user agreement; every other tag, an unset one included, opens the
    // privacy page.
    bool user = button.tag() == LoginFormTexts::kUserAgreementTag;
    std::string url =
        SdkApiPathTable::url(user ? LoginFormTexts::kUserAgreementPath : LoginFormTexts::kPrivacyPath);
    callBlock(protocolBlock, url, std::string(user ? LoginFormTexts::kUserAgreementTitle : LoginFormTexts::kPrivacyTitle));
}

bool QxLoginFormView::isOK() {
    return checkFormRules(*this, rules(), [this](int which) { return subject(which); });
}

void QxLoginFormView::submit(const std::weak_ptr<UITextField>& first, const std::weak_ptr<UITextField>& second) {
    // Editing ends before the check, so the keyboard is gone when a toast shows; nothing is handed
    // on when no loginBlock is set.
    endEditing(true);
    if (isOK() && loginBlock)
        loginBlock(textOf(first), textOf(second));
}

}  // namespace velmo::sdk
