#pragma once
// The login window's phone form: a phone number and the SMS code that its countdown button asks
// for (code type "8"). Main thread only.

#include <memory>

#include "platform/uikit/UICountdownButton.h"
#include "sdk/account/QxLoginFormView.h"

namespace velmo::sdk {

class QxPhoneLoginView : public QxLoginFormView {
public:
    std::weak_ptr<platform::UITextField> phoneF;
    std::weak_ptr<platform::UITextField> codeF;
    // The send-code button (the sender of getCode).
    std::weak_ptr<platform::UICountdownButton> codeBtn;

    void awakeFromNib() { becomeFieldsDelegate(); }
    void getCode();
    void loginBtnClick();

    static void registerLayoutClass();

protected:
    std::vector<std::weak_ptr<platform::UITextField>> fieldChain() const override { return {phoneF, codeF}; }
    std::span<const FormRule> rules() const override;
    FormSubject subject(int which) const override;
};

}  // namespace velmo::sdk
