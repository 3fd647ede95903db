#pragma once
// The platform notice shown after a login: its text, which cannot be edited, and a close button
// that hands the page back to its owner (the owner removes it). Its text shows as given: markup
// and control characters are not interpreted. Main thread only.

#include <functional>
#include <memory>

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::sdk {

class QxNoticeVC : public platform::UIViewController {
public:
    std::weak_ptr<platform::UITextView> textView;
    std::function<void(QxNoticeVC&)> noticeHiddenBlock;

    void viewDidLoad() override;
    void doCloseBtnClick();

    static void registerLayoutClass();
};

}  // namespace velmo::sdk
