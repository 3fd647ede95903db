#pragma once
// Phone unbinding for the signed-in account: the SMS code goes to the bound phone (type "7", no
// number typed), and a passed unbinding runs backBlock before the form and its cover go. Main
// thread only.

#include <functional>
#include <memory>

#include "platform/uikit/UICountdownButton.h"
#include "sdk/account/QxFormView.h"

namespace velmo::sdk {

class QxSuJieView : public QxFormView {
public:
    std::weak_ptr<platform::UITextField> codeF;
    std::weak_ptr<platform::UICountdownButton> codeBtn;
    std::function<void()> backBlock;

    void awakeFromNib() { becomeFieldsDelegate(); }
    void doGetCode();
    void doCommit();
    void doClose();

    static void registerLayoutClass();

protected:
    std::vector<std::weak_ptr<platform::UITextField>> fieldChain() const override { return {codeF}; }
};

}  // namespace velmo::sdk
