#pragma once
// The login forms' texts, pages and rules as data: what each form checks, in which order, and
// what it says when a rule is broken.

#include <array>

#include "sdk/account/FormRules.h"

namespace velmo::sdk {

struct LoginFormTexts {
    static constexpr const char* kNameTooShort = "用户名不少于6位";
    static constexpr const char* kNoPassword = "请输入密码";
    static constexpr const char* kConfirmAgreement = "请确认用户协议";
    static constexpr const char* kCheckPhone = "请检查手机号";
    static constexpr const char* kNoCode = "输入验证码";
    static constexpr const char* kPasswordTooShort = "密码不能少于6位";

    // The agreement pages: the tick box's link with tag 10 opens the user agreement, any other
    // the privacy page; both under the server's base URL.
    static constexpr int kUserAgreementTag = 10;
    static constexpr const char* kUserAgreementPath = "Agreement/xieyi";
    static constexpr const char* kUserAgreementTitle = "用户协议";
    static constexpr const char* kPrivacyPath = "User/yinsi";
    static constexpr const char* kPrivacyTitle = "隐私协议";

    // The register form's proposed name.
    static constexpr const char* kOneRegisterPath = "login/oneRegister";
    // The companion app's quick login: "%@quickLogin&%@" with the app's scheme and the game id
    // (without the app, its web page: SharedTexts::kBoxPageFormat).
    static constexpr const char* kQuickLoginFormat = "%squickLogin&%s";
};

// The subjects the forms' rules name.
enum LoginFormSubject : int { kNameField, kPasswordField, kPhoneField, kCodeField, kAgreementBox };

inline constexpr std::array<FormRule, 3> kPwdLoginRules{{
    {kNameField, FormCheck::AtLeast, 6, LoginFormTexts::kNameTooShort},
    {kPasswordField, FormCheck::AtLeast, 1, LoginFormTexts::kNoPassword},
    {kAgreementBox, FormCheck::Ticked, 0, LoginFormTexts::kConfirmAgreement},
}};
inline constexpr std::array<FormRule, 3> kPhoneLoginRules{{
    {kAgreementBox, FormCheck::Ticked, 0, LoginFormTexts::kConfirmAgreement},
    {kPhoneField, FormCheck::Exactly, 11, LoginFormTexts::kCheckPhone},
    {kCodeField, FormCheck::AtLeast, 1, LoginFormTexts::kNoCode},
}};
inline constexpr std::array<FormRule, 3> kRandomLoginRules{{
    {kAgreementBox, FormCheck::Ticked, 0, LoginFormTexts::kConfirmAgreement},
    {kNameField, FormCheck::AtLeast, 6, LoginFormTexts::kNameTooShort},
    {kPasswordField, FormCheck::AtLeast, 6, LoginFormTexts::kPasswordTooShort},
}};

}  // namespace velmo::sdk
