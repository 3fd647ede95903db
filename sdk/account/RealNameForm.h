#pragma once
// What the two real-name forms share: the name and ID-number fields, their rules, the check sent
// to the server ("login/idcheck", the texts as typed, in the scrambled body over https only) and
// what a passed check stores: the status in ShareVale and, in place, in the login reply the form
// was given, so the login window's success block carries it. rzBlock tells the owner; a form on
// a cover (isShowCover) takes the cover with it when it goes. Main thread only.

#include <functional>
#include <memory>

#include "platform/uikit/UIButton.h"
#include "sdk/account/QxFormView.h"
#include "sdk/core/api/ReplyModels.h"

namespace velmo::sdk {

class RealNameForm : public QxFormView {
public:
    std::weak_ptr<platform::UITextField> nameF;
    std::weak_ptr<platform::UITextField> codeF;
    std::weak_ptr<platform::UIButton> closeBtn;
    std::function<void()> rzBlock;
    bool isShowCover = false;

    const std::shared_ptr<LoginResult>& loginData() const { return login; }
    virtual void setLoginData(std::shared_ptr<LoginResult> data) = 0;
    bool isOK();
    void doCommit();
    // Empties the fields, then goes: with its cover, or telling rzBlock when there is none.
    void doClose();

protected:
    std::vector<std::weak_ptr<platform::UITextField>> fieldChain() const override { return {nameF, codeF}; }
    // Empties the fields and goes, with the cover when there is one; rzBlock is not run.
    void closeWithoutBlock();

    std::shared_ptr<LoginResult> login;
};

}  // namespace velmo::sdk
