/*
 * Builds a title control holding a label and an arrow; a tap on it toggles the option list, built
 * afresh from the data source each time. open puts a clear backdrop control the size of the window
 * into the menu's window, with the list just below the menu's frame in window coordinates. close
 * detaches both and keeps them alive one more main-queue turn. Choosing an option sets the title,
 * tells the delegate, then closes, and the arrow turns half a turn while open.
 */
#include "platform/uikit/UIDropdownMenu.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/MainQueue.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::platform {

namespace {
// The duration of the arrow's turn each way.
constexpr double kArrowTurnSeconds = 0.25;
}

UIDropdownMenu::UIDropdownMenu(CGRect frame) : UIView(frame) {
    titleControl = std::make_shared<UIControl>(bounds());
    titleControl->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    titleControl->addTarget(
        [this](UIControl&) {
            if (isOpen())
                close();
            else
                open();
        },
        UIControlEventTouchUpInside);
    addSubview(titleControl);
    titleText = std::make_shared<UILabel>();
    // Not interactive, so touches on the text go to the title control.
    titleText->setUserInteractionEnabled(false);
    titleControl->addSubview(titleText);
    arrow = std::make_shared<UIImageView>();
    titleControl->addSubview(arrow);
    // Places the new subviews at once for the initial frame.
    layoutSubviews();
}

UIDropdownMenu::~UIDropdownMenu() {
    // The list lives in the window, which may outlive the menu.
    if (backdrop)
        backdrop->removeFromSuperview();
}

void UIDropdownMenu::layoutSubviews() {
    CGRect b = bounds();
    arrow->setBounds(CGRect{{}, arrowSize});
    // E.g. width 200 and arrow 15 put the arrow's centre at 188.5, its right edge 4 in from the
    // menu's.
    arrow->setCenter(CGPoint{b.size.width - arrowSize.width / 2 - 4, b.size.height / 2});
    // The title ends 4 points left of the arrow: 200 - 15 - 8 = 177, against the arrow's left edge
    // at 181.
    float right = b.size.width - arrowSize.width - 8;
    titleText->setFrame(CGRectMake(titleInsets.left, titleInsets.top,
                                   std::max(0.0f, right - titleInsets.left - titleInsets.right),
                                   std::max(0.0f, b.size.height - titleInsets.top - titleInsets.bottom)));
}

void UIDropdownMenu::open() {
    UIWindow* window = this->window();
    // Needs a window and a data source; an open menu is left as it is.
    if (isOpen() || !window || !source)
        return;
    int count = std::max(0, source->numberOfOptionsInDropdownMenu(*this));
    CGRect inWindow = convertRectToWindow(bounds());
    // Covers the whole window, so any tap outside the options hits it and closes the menu.
    backdrop = std::make_shared<UIControl>(window->bounds());
    static_cast<UIControl&>(*backdrop).addTarget([this](UIControl&) { close(); }, UIControlEventTouchUpInside);
    list = std::make_shared<UIView>();
    list->layer().setBackgroundColor(optionBackgroundColor);
    float y = 0;
    for (int i = 0; i < count; ++i) {
        float height = source->heightForOptionAtIndex(*this, i);
        // NaN, infinite and negative heights become 0.
        height = std::isfinite(height) ? std::max(0.0f, height) : 0;
        auto option = std::make_shared<UIButton>(CGRectMake(0, y, inWindow.size.width, height));
        option->setTitle(source->titleForOptionAtIndex(*this, i), UIControlStateNormal);
        option->setTitleColor(optionTextColor, UIControlStateNormal);
        option->titleLabel().setFont(optionFont);
        option->titleLabel().setTextAlignment(optionTextAlignment);
        option->addTarget([this, i](UIControl&) { choose(i); }, UIControlEventTouchUpInside);
        list->addSubview(option);
        options.push_back(option);
        y += height;
        if (i + 1 < count) {
            // The 0.5-point line overlaps the bottom of the option above it, and none follows the
            // last option.
            auto separator = std::make_shared<UIView>(CGRectMake(0, y - 0.5f, inWindow.size.width, 0.5f));
            separator->layer().setBackgroundColor(optionSeparatorColor);
            separator->setUserInteractionEnabled(false);
            list->addSubview(separator);
        }
    }
    // As wide as the menu, as tall as the options together, starting at the menu's bottom edge.
    list->setFrame(CGRectMake(inWindow.origin.x, inWindow.maxY(), inWindow.size.width, y));
    backdrop->addSubview(list);
    window->addSubview(backdrop);
    turnArrow(true);
}

void UIDropdownMenu::close() {
    if (!isOpen())
        return;
    // The views go after the tap that closes them has been handled.
    std::shared_ptr<UIView> gone = backdrop;
    // Clearing list first makes isOpen false, so a close reached again returns at once.
    backdrop.reset();
    list.reset();
    options.clear();
    gone->removeFromSuperview();
    // Kept until the next turn of the main queue: the tap being handled may be one of its buttons.
    MainQueue::post([gone] {});
    turnArrow(false);
}

void UIDropdownMenu::choose(int index) {
    // The chosen button's title, or empty when the index is past the options.
    std::string chosen = index < int(options.size()) ? options[size_t(index)]->titleForState(UIControlStateNormal) : "";
    setTitle(chosen);
    // The delegate runs while the list is still open; close comes last.
    if (menuDelegate)
        menuDelegate->didSelectOptionAtIndex(*this, index, chosen);
    close();
}

void UIDropdownMenu::turnArrow(bool opened) {
    // The animation holds its own reference to the arrow.
    std::shared_ptr<UIImageView> icon = arrow;
    UIView::animate(kArrowTurnSeconds, [icon, opened] {
        icon->setTransform(opened ? CGAffineTransformMakeRotation(float(M_PI)) : CGAffineTransformIdentity);
    });
}

}  // namespace velmo::platform
