#pragma once
// Real-name verification: texts, layout numbers and the rules.

#include <array>

#include "sdk/account/FormRules.h"

namespace velmo::sdk {

struct RealNameTexts {
    static constexpr const char* kNoName = "请输入姓名";
    static constexpr const char* kNoIdNumber = "请输入身份证号";
    static constexpr const char* kCloseBorder = "#999999";
    // Where the submit button stands: alone across the form when the check is mandatory, beside
    // the close button otherwise.
    static constexpr float kSubmitLeftMandatory = 15;
    static constexpr float kSubmitLeftOptional = 157.5f;
};

enum RealNameSubject : int { kRealName, kIdNumber };

inline constexpr std::array<FormRule, 2> kRealNameRules{{
    {kRealName, FormCheck::AtLeast, 1, RealNameTexts::kNoName},
    {kIdNumber, FormCheck::AtLeast, 1, RealNameTexts::kNoIdNumber},
}};

}  // namespace velmo::sdk
