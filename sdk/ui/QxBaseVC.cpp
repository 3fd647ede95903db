/*
 * Builds the navigation pieces the SDK screens share: a back item wired to popAction, a title
 * label rebuilt on each appearance, and an image title view tagged so popAction can remove it. A
 * tap recogniser ends editing, and the field delegate turns a typed or return-key line break into
 * closing the keyboard.
 */
#include "sdk/ui/QxBaseVC.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "sdk/core/views/PqExtention.h"
#include "sdk/ui/WeakOwner.h"

namespace velmo::sdk {

using namespace platform;

namespace {

std::shared_ptr<UILabel> makeTitleLabel(CGRect frame) {
    auto label = std::make_shared<UILabel>(frame);
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::boldSystemFontOfSize(20));
    label->setTextColor(UIColor::blackColor());
    return label;
}

}  // namespace

void QxBaseVC::viewDidLoad() {
    UIViewController::viewDidLoad();
    createLeftItem();
    // A touch outside a field closes the keyboard; fields and buttons keep their own taps.
    // The controller's own touchesBegan in UIKit: it hears the tap and takes it from nobody.
    auto endEditing = std::make_shared<UITapGestureRecognizer>(
        weakly(*this, [](QxBaseVC& self, UITapGestureRecognizer&) { self.touchesBegan(); }));
    endEditing->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(endEditing);
}

void QxBaseVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The item's title view keeps showing any earlier label until setTitle installs this new one.
    titleLabel = makeTitleLabel(CGRectMake(0, 0, 95, 30));
}

void QxBaseVC::createLeftItem() {
    auto container = std::make_shared<UIView>(CGRectMake(15, 0, 70, 30));
    auto button = std::make_shared<UIButton>(CGRectMake(0, 2, 30, 25));
    button->setImage(sdkImageNamed("Qx_nav_back"), UIControlStateNormal);
    button->setAccessibilityIdentifier("Qx_nav_back");
    // The button reaches popAction through a weak hold on the screen, so screens that override
    // popAction get their own leaving steps.
    onTap(*button, *this, &QxBaseVC::popAction);
    container->addSubview(button);
    navigationItem().leftView = container;
    navigationItemChanged();
}

void QxBaseVC::hiddenLeftBtn() {
    navigationItem().leftView = std::make_shared<UIView>();
    navigationItemChanged();
}

void QxBaseVC::hiddenNavBar(bool hidden) {
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(hidden);
}

void QxBaseVC::setTitle(const std::string& text) {
    if (!titleLabel)
        return;
    titleLabel->setText(text);
    navigationItem().titleView = titleLabel;
    navigationItemChanged();
}

void QxBaseVC::SetBarTitleViewWithTitle(const std::string& title, std::shared_ptr<UIImage> image) {
    auto titleView = std::make_shared<UIView>(CGRectMake(0, 0, 120, 30));
    titleView->setTag(kImageTitleViewTag);
    if (UINavigationController* navigation = navigationController()) {
        CGRect bar = navigation->navigationBar().frame();
        // The view is centred on the bar only when there is a navigation controller; otherwise it
        // keeps its frame's origin.
        titleView->setCenter(CGPoint{bar.size.width / 2, bar.size.height / 2});
    }
    std::shared_ptr<UILabel> label = makeTitleLabel(CGRectMake(25, 0, 95, 30));
    label->setText(title);
    titleView->addSubview(label);
    auto imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, 20, 20));
    imageView->setImage(std::move(image));
    // The image keeps its horizontal centre (10) and takes the label's vertical centre (15), so
    // its frame moves from y 0 to y 5.
    imageView->setCenter(CGPoint{imageView->center().x, label->center().y});
    titleView->addSubview(imageView);
    navigationItem().titleView = titleView;
    navigationItemChanged();
}

void QxBaseVC::popAction() {
    // The screen may go away below: keep it until the steps are done.
    std::shared_ptr<UIViewController> keep = shared_from_this();
    // The back item is cleared before anything else, even when there is no navigation and nothing
    // more happens.
    hiddenLeftBtn();
    UINavigationController* navigation = navigationController();
    if (!navigation)
        return;
    if (UIView* titleView = navigation->navigationBar().viewWithTag(kImageTitleViewTag))
        titleView->removeFromSuperview();
    // A root screen cannot be popped, so the whole navigation is dismissed instead.
    if (navigation->viewControllers().size() == 1)
        navigation->dismissViewControllerAnimated(true);
    else
        navigation->popViewControllerAnimated(true);
}

bool QxBaseVC::shouldChangeCharactersInRange(UITextField& field, NSRange, const std::string& replacement) {
    // Only a replacement that is exactly one line break closes the keyboard and is refused; pasted
    // text that merely contains a newline is accepted.
    if (replacement == "\n") {
        field.resignFirstResponder();
        return false;
    }
    return true;
}

bool QxBaseVC::textFieldShouldReturn(UITextField& field) {
    // The selection only fills the signature; the rule ignores the range and returns false.
    return shouldChangeCharactersInRange(field, field.selectedRange(), "\n");
}

void QxBaseVC::touchesBegan() {
    if (view())
        view()->endEditing(true);
}

}  // namespace velmo::sdk
