#pragma once
// The login window's one-tap registration form: on load it asks the server for a proposed
// account name ("login/oneRegister"), and the password can be shown while typed. Main thread only.

#include <memory>

#include "sdk/account/QxLoginFormView.h"

namespace velmo::sdk {

class QxRandomLoginView : public QxLoginFormView {
public:
    std::weak_ptr<platform::UITextField> nameF;
    std::weak_ptr<platform::UITextField> pwdF;

    void awakeFromNib();
    void doLoginBtnClick();
    void showOrHidePwd(platform::UIControl& button);

    static void registerLayoutClass();

protected:
    std::vector<std::weak_ptr<platform::UITextField>> fieldChain() const override { return {nameF, pwdF}; }
    std::span<const FormRule> rules() const override;
    FormSubject subject(int which) const override;
};

// Toggles the button and shows the password while it is selected (secure entry otherwise).
void togglePasswordShown(platform::UIControl& button, const std::weak_ptr<platform::UITextField>& field);

}  // namespace velmo::sdk
