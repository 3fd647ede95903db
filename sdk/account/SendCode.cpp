/*
 * Sends the SMS code request and drives the countdown button from its answer. Both replies pass
 * through `shown`, which runs its body only while the form and the button both still exist, so a
 * late reply to a closed form does nothing.
 */
#include "sdk/account/SendCode.h"

#include <cstdio>

#include "sdk/core/api/QxLoginAPI.h"
#include "sdk/core/views/BVMMessage.h"
#include "sdk/ui/ReplyCheck.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// For example, 30 gives "剩余30秒"; snprintf cuts the text to fit the 64-byte buffer.
std::string countingTitle(int seconds) {
    char text[64];
    snprintf(text, sizeof text, SendCodeTexts::kCounting, seconds);
    return text;
}

}  // namespace

void sendCode(UIView& form, UICountdownButton& button, const OptionalText& number, const OptionalText& name,
              const char* type) {
    std::weak_ptr<UIView> weakForm = form.weak_from_this();
    std::weak_ptr<UIView> weakButton = button.weak_from_this();
    auto shown = [weakForm, weakButton](auto body) {
        auto f = weakForm.lock();
        auto b = weakButton.lock();
        if (f && b)
            body(*f, static_cast<UICountdownButton&>(*b));
    };
    QxLoginAPI::getSdkCodeWithNumber(
        number, name, OptionalText(type),
        [shown](const QxBaseResponse& reply) {
            shown([&](UIView& f, UICountdownButton& b) {
                BVMMessage::showMessage(ReplyValue::text(reply.mesage), f);
                // The button stays disabled through the whole countdown, so no second request can
                // start before it ends.
                b.setEnabled(false);
                b.setTitle(countingTitle(SendCodeTexts::kSeconds), UIControlStateNormal);
                // Each tick retitles the button with the seconds left, for example "剩余12秒".
                b.setCountdownChanging([](UICountdownButton&, int left) { return countingTitle(left); });
                // The finished handler enables the button again, and its returned text becomes the
                // title.
                b.setCountdownFinished([](UICountdownButton& done, int) {
                    done.setEnabled(true);
                    return std::string(SendCodeTexts::kAgain);
                });
                b.startWithSeconds(SendCodeTexts::kSeconds);
            });
        },
        [shown](const OptionalText& message) {
            shown([&](UIView& f, UICountdownButton& b) {
                BVMMessage::showMessage(failureMessage(message), f);
                // On failure the button is enabled and titled "获取验证码" at once, with no countdown.
                b.setEnabled(true);
                b.setTitle(SendCodeTexts::kAsk, UIControlStateNormal);
            });
        });
}

}  // namespace velmo::sdk
