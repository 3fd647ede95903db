#pragma once
// The base of the SDK's account and pay screens: a back item that leaves the screen (popping, or
// dismissing the whole navigation when this is its root), a bold title label made anew each time
// the screen appears, a title view with an image, and fields whose return key closes the keyboard
// instead of typing a line break. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::sdk {

class QxBaseVC : public platform::UIViewController, public platform::UITextFieldDelegate {
public:
    // The title view with an image carries this tag, so popAction can find it on the bar.
    static constexpr int kImageTitleViewTag = 10001;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void createLeftItem();
    void hiddenLeftBtn();
    void hiddenNavBar(bool hidden);
    // Shows the text in the title label: the controller's own title stays unset, and before the
    // first viewWillAppear there is no label, so nothing is shown.
    void setTitle(const std::string& text);
    void SetBarTitleViewWithTitle(const std::string& title, std::shared_ptr<platform::UIImage> image);
    // Leaves the screen: pops it, or dismisses the navigation it is the root of. Screens that must
    // report something on leaving take it over.
    virtual void popAction();

    const std::shared_ptr<platform::UILabel>& titlelable() const { return titleLabel; }

    bool shouldChangeCharactersInRange(platform::UITextField& field, platform::NSRange range,
                                       const std::string& replacement) override;
    bool textFieldShouldBeginEditing(platform::UITextField& field) override { return true; }
    // The keyboard's return key reaches the delegate here rather than as a typed "\n": the same
    // rule answers it.
    bool textFieldShouldReturn(platform::UITextField& field) override;
    // A touch outside any field ends editing (forcing).
    void touchesBegan();

protected:
    // The navigation item changed: the bar shows it again.
    void navigationItemChanged() { titleDidChange(); }

private:
    std::shared_ptr<platform::UILabel> titleLabel;
};

}  // namespace velmo::sdk
