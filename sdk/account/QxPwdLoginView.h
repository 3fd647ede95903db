#pragma once
// The login window's account-and-password form: the name field starts with the stored account
// name, and a link opens password recovery inside the window's panel. Main thread only.

#include <memory>

#include "sdk/account/QxLoginFormView.h"

namespace velmo::sdk {

class QxSuForgetView;

class QxPwdLoginView : public QxLoginFormView {
public:
    std::weak_ptr<platform::UITextField> nameF;
    std::weak_ptr<platform::UITextField> pwdF;
    // The login window's panel, where recovery opens.
    std::weak_ptr<platform::UIView> loginView;

    void awakeFromNib();
    void loginBtnClick();
    void forgetPwd();
    // Made on first use from its layout, 300 × 310.
    const std::shared_ptr<QxSuForgetView>& forgetView();

    static void registerLayoutClass();

protected:
    std::vector<std::weak_ptr<platform::UITextField>> fieldChain() const override { return {nameF, pwdF}; }
    std::span<const FormRule> rules() const override;
    FormSubject subject(int which) const override;

private:
    std::shared_ptr<QxSuForgetView> recovery;
};

}  // namespace velmo::sdk
