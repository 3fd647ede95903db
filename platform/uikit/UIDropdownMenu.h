#pragma once
// A drop-down menu: a title with an arrow that turns while the menu is open, and a list of options
// opened by tapping the title. The options come from a data source (count, height, title), read
// each time the list opens; choosing one puts its title in the title area, tells the delegate
// the index and title, and then closes the list. The list stands in the menu's window just below
// the menu, over a clear backdrop that closes it when tapped elsewhere. Negative counts and
// heights read as 0. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace velmo::platform {

class UIDropdownMenu;

class UIDropdownMenuDataSource {
public:
    virtual ~UIDropdownMenuDataSource() = default;
    virtual int numberOfOptionsInDropdownMenu(UIDropdownMenu& menu) = 0;
    virtual float heightForOptionAtIndex(UIDropdownMenu& menu, int index) = 0;
    virtual std::string titleForOptionAtIndex(UIDropdownMenu& menu, int index) = 0;
};

class UIDropdownMenuDelegate {
public:
    virtual ~UIDropdownMenuDelegate() = default;
    virtual void didSelectOptionAtIndex(UIDropdownMenu& menu, int index, const std::string& title) {}
};

class UIDropdownMenu : public UIView {
public:
    explicit UIDropdownMenu(CGRect frame = {});
    ~UIDropdownMenu() override;

    // Not kept: they outlive the menu or clear themselves.
    void setDataSource(UIDropdownMenuDataSource* value) { source = value; }
    void setDelegate(UIDropdownMenuDelegate* value) { menuDelegate = value; }

    // The title area.
    void setTitle(const std::string& title) { titleText->setText(title); }
    const std::string& title() const { return titleText->text(); }
    // The area a tap opens the menu from, and its text.
    UIControl& titleArea() { return *titleControl; }
    UILabel& titleLabel() { return *titleText; }
    void setTitleEdgeInsets(UIEdgeInsets insets) { titleInsets = insets; setNeedsLayout(); }
    void setArrowImage(std::shared_ptr<UIImage> image) { arrow->setImage(std::move(image)); }
    void setArrowSize(CGSize size) { arrowSize = size; setNeedsLayout(); }
    UIImageView& arrowView() { return *arrow; }

    // The options' looks.
    UIFont optionFont = UIFont::systemFontOfSize(12);
    UIColor optionTextColor = UIColor::darkGrayColor();
    UIColor optionBackgroundColor = UIColor::whiteColor();
    UIColor optionSeparatorColor = UIColor::colorWithWhite(240.0f / 255);
    NSTextAlignment optionTextAlignment = NSTextAlignment::Center;
    CGSize optionIconSize{1, 1};

    bool isOpen() const { return list != nullptr; }
    // Opens the list (asking the data source), or closes it; opening needs a window.
    void open();
    void close();
    // The option buttons while open, in order.
    const std::vector<std::shared_ptr<UIButton>>& optionButtons() const { return options; }

    void layoutSubviews() override;

private:
    void choose(int index);
    void turnArrow(bool open);

    UIDropdownMenuDataSource* source = nullptr;
    UIDropdownMenuDelegate* menuDelegate = nullptr;
    std::shared_ptr<UIControl> titleControl;
    std::shared_ptr<UILabel> titleText;
    std::shared_ptr<UIImageView> arrow;
    CGSize arrowSize{15, 15};
    UIEdgeInsets titleInsets;
    std::shared_ptr<UIView> backdrop;
    std::shared_ptr<UIView> list;
    std::vector<std::shared_ptr<UIButton>> options;
};

}  // namespace velmo::platform
