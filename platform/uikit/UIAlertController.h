#pragma once
// Stands for UIAlertController in its alert style: a title, a message, at most one text field and
// actions, shown over the presenter (over full screen) as a 270-point card centred on a dimmed
// screen: the title in bold, the message, the field, then the buttons in the order their actions
// were added: two side by side (a cancel-style one on the left), else one a row (a cancel-style one
// last); a destructive one is only coloured red. A tap on a button dismisses the alert, then runs
// its handler.
// The action sheet style is left out (the SDK shows alerts only). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

enum class UIAlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

struct UIAlertAction {
    std::string title;
    UIAlertActionStyle style = UIAlertActionStyle::Default;
    std::function<void(const UIAlertAction&)> handler;
};

class UIAlertController : public UIViewController {
public:
    static constexpr float kWidth = 270;
    ~UIAlertController() override;

    static std::shared_ptr<UIAlertController> alertControllerWithTitle(std::string title, std::string message);
    // The alert of that title presented now, front-most first; null when none.
    static UIAlertController* presentedAlertWithTitle(const std::string& title);
    // Every alert presented now, in the order they were shown.
    static const std::vector<UIAlertController*>& presentedAlerts();

    const std::string& message() const { return text; }
    void addAction(UIAlertAction action);
    const std::vector<UIAlertAction>& actions() const { return choices; }
    // The actions in the order their buttons stand: left to right when there are two, else top
    // to bottom.
    static std::vector<UIAlertAction> buttonOrder(const std::vector<UIAlertAction>& actions);
    // At most one field: a second is refused with a log line.
    bool addTextFieldWithConfigurationHandler(const std::function<void(UITextField&)>& configure);
    const std::shared_ptr<UITextField>& textField() const { return field; }

    // What a tap on the button of that title does; false when the alert has none.
    bool tapActionWithTitle(const std::string& title);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::string text;
    std::vector<UIAlertAction> choices;
    std::shared_ptr<UITextField> field;
};

}  // namespace velmo::platform
