#pragma once
// Password recovery and phone unbinding: texts, paths, keys and the recovery form's rules.

#include <array>

#include "sdk/account/FormRules.h"
#include "sdk/ui/SharedTexts.h"

namespace velmo::sdk {

struct RecoveryTexts {
    static constexpr const char* kPasswordTooShort = "密码不少于6位";

    static constexpr const char* kForgetPath = "Sdkhome/forgetpassword";
    static constexpr const char* kUnbindPath = "Sdkhome/jiebang";
    // A passed recovery closes the form this long after its message.
    static constexpr double kCloseDelay = 0.5;
};

enum RecoverySubject : int { kRecoveryPhone, kRecoveryPassword, kRecoveryCode };

inline constexpr std::array<FormRule, 3> kRecoveryRules{{
    {kRecoveryPhone, FormCheck::Exactly, 11, SharedTexts::kWrongPhone},
    {kRecoveryPassword, FormCheck::AtLeast, 6, RecoveryTexts::kPasswordTooShort},
    {kRecoveryCode, FormCheck::AtLeast, 1, SharedTexts::kNoCode},
}};

}  // namespace velmo::sdk
