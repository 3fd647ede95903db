#pragma once
// Password recovery: a new password for the account bound to a phone number, through an SMS code
// (type "5"). Inside the login panel only the form closes; on the mine page it sits on a cover
// that goes with it (isShowCover). The stored session is left alone: the player logs in with the
// new password afterwards. Main thread only.

#include <memory>

#include "platform/uikit/UICountdownButton.h"
#include "sdk/account/QxFormView.h"

namespace velmo::sdk {

class QxSuForgetView : public QxFormView {
public:
    std::weak_ptr<platform::UITextField> numF;
    std::weak_ptr<platform::UITextField> pwdF;
    std::weak_ptr<platform::UITextField> codeF;
    std::weak_ptr<platform::UICountdownButton> codeBtn;
    bool isShowCover = false;

    void awakeFromNib() { becomeFieldsDelegate(); }
    void doSendCode();
    bool isOK();
    void doCommit();
    void showPwdOrHide(platform::UIControl& button);
    void doClose();

    static void registerLayoutClass();

protected:
    std::vector<std::weak_ptr<platform::UITextField>> fieldChain() const override { return {numF, pwdF, codeF}; }
};

// Empties the fields, takes the cover away when there is one, then the form itself.
void closeForm(platform::UIView& form, const std::vector<std::weak_ptr<platform::UITextField>>& fields,
               bool withCover);

}  // namespace velmo::sdk
