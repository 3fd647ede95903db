#pragma once
// The send-code step every form with an SMS code shares (phone login, password recovery, phone
// unbinding): the code request with the form's number, name and code type; once the server takes
// it, its message as a toast and the button disabled, counting down 30 s ("剩余30秒" … "剩余1秒")
// and then enabled again as "重新获取"; a refused or failed request shows its message and gives
// the button back as "获取验证码" at once. Main thread only.

#include "platform/uikit/UICountdownButton.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

struct SendCodeTexts {
    static constexpr int kSeconds = 30;
    static constexpr const char* kCounting = "剩余%d秒";
    static constexpr const char* kAgain = "重新获取";
    static constexpr const char* kAsk = "获取验证码";
};

// The code types the forms ask for.
struct CodeType {
    static constexpr const char* kPhoneLogin = "8";
    static constexpr const char* kRecovery = "5";
    static constexpr const char* kUnbinding = "7";
    static constexpr const char* kBinding = "4";
};

// Requests the code and runs the button's countdown; the form shows the toasts. Neither the
// form nor the button is kept by the request.
void sendCode(platform::UIView& form, platform::UICountdownButton& button, const OptionalText& number,
              const OptionalText& name, const char* type);

}  // namespace velmo::sdk
