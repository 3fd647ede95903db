#pragma once
// Binding a phone to the signed-in account, on the mine page's cover: the number must have 11
// characters and the code must not be empty; the SMS code (type "4") is asked for whatever the
// number field holds. A passed binding hands back the masked number ("138****5678") and the form
// goes with its cover. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UICountdownButton.h"
#include "sdk/account/QxFormView.h"

namespace velmo::sdk {

class QxSuBangView : public QxFormView {
public:
    static constexpr const char* kBindPath = "Sdkhome/bdtel";

    std::weak_ptr<platform::UITextField> numF;
    std::weak_ptr<platform::UITextField> codeF;
    std::weak_ptr<platform::UICountdownButton> codeBtn;
    std::function<void(const std::string& maskedPhone)> backBlock;

    void awakeFromNib() { becomeFieldsDelegate(); }
    void doSendCode();
    bool isOK();
    void doCommit();
    void doClose();
    // The first three characters, "****", then the characters from the eighth on.
    static std::string maskedPhone(const std::string& phone);

    static void registerLayoutClass();

protected:
    std::vector<std::weak_ptr<platform::UITextField>> fieldChain() const override { return {numF, codeF}; }
};

}  // namespace velmo::sdk
