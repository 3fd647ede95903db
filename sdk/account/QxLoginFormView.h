#pragma once
// What the three text forms of the login window share: the agreement tick box, the links to the
// user agreement and the privacy page (handed to the window through protocolBlock), and the
// check of their rules. They hand valid input to the window through loginBlock and send no
// login themselves. Main thread only.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/uikit/UIButton.h"
#include "sdk/account/FormRules.h"
#include "sdk/account/QxFormView.h"

namespace velmo::sdk {

class QxLoginFormView : public QxFormView {
public:
    using LoginBlock = std::function<void(const std::string& first, const std::string& second)>;
    using ProtocolBlock = std::function<void(const std::string& url, const std::string& title)>;

    std::weak_ptr<platform::UIButton> protocolBtn;
    LoginBlock loginBlock;
    ProtocolBlock protocolBlock;

    void doProtocalBtnClick(platform::UIControl& button);
    void goToWebVc(platform::UIControl& button);
    // The rules of the form, in order; the first broken one shows as a toast.
    bool isOK();

protected:
    virtual std::span<const FormRule> rules() const = 0;
    virtual FormSubject subject(int which) const = 0;
    // Ends editing, then hands the two texts to loginBlock when the rules hold.
    void submit(const std::weak_ptr<platform::UITextField>& first, const std::weak_ptr<platform::UITextField>& second);
};

// The text of a field, empty when it is gone.
std::string textOf(const std::weak_ptr<platform::UITextField>& field);

}  // namespace velmo::sdk
