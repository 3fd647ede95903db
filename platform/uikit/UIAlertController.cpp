/*
 * Builds an alert as a full-screen dimming view holding a centred card of title, message, an
 * optional text field and buttons. It also keeps a process-wide list of the alerts on screen for
 * lookup by title. viewDidAppear adds an alert to that list, and viewDidDisappear and the
 * destructor remove it. A button tap goes through tapActionWithTitle, which dismisses the alert
 * before running the action's handler.
 */
#include "platform/uikit/UIAlertController.h"

#include <algorithm>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIViewController.h"

namespace velmo::platform {

namespace {

// The alerts on the screen, oldest first.
std::vector<UIAlertController*>& shownAlerts() {
    // Holds raw pointers, so an entry must be removed before its alert is destroyed, which the
    // destructor does.
    static std::vector<UIAlertController*> alerts;
    return alerts;
}

constexpr float kPadding = 16;
constexpr float kButtonHeight = 44;

}  // namespace

// With two actions, [OK, Cancel] becomes [Cancel, OK] and [Cancel, Cancel] stays as it is. With
// any other count, [Delete, Cancel, Keep] becomes [Delete, Keep, Cancel], and the non-cancel
// actions keep their order.
std::vector<UIAlertAction> UIAlertController::buttonOrder(const std::vector<UIAlertAction>& actions) {
    auto isCancel = [](const UIAlertAction& a) { return a.style == UIAlertActionStyle::Cancel; };
    std::vector<UIAlertAction> ordered = actions;
    if (ordered.size() == 2) {
        // Side by side: the cancel action on the left.
        if (isCancel(ordered[1]) && !isCancel(ordered[0]))
            std::swap(ordered[0], ordered[1]);
        return ordered;
    }
    // One a row: the cancel action last.
    std::stable_partition(ordered.begin(), ordered.end(), [&](const UIAlertAction& a) { return !isCancel(a); });
    return ordered;
}

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(std::string title, std::string message) {
    auto alert = std::make_shared<UIAlertController>();
    alert->setTitle(std::move(title));
    alert->text = std::move(message);
    alert->modalPresentationStyle = UIModalPresentationStyle::OverFullScreen;
    return alert;
}

const std::vector<UIAlertController*>& UIAlertController::presentedAlerts() { return shownAlerts(); }

UIAlertController* UIAlertController::presentedAlertWithTitle(const std::string& title) {
    auto& alerts = shownAlerts();
    // Searches newest first, so when two alerts share a title the one shown later is returned.
    for (auto it = alerts.rbegin(); it != alerts.rend(); ++it) {
        if ((*it)->title() == title)
            return *it;
    }
    return nullptr;
}

UIAlertController::~UIAlertController() {
    auto& alerts = shownAlerts();
    alerts.erase(std::remove(alerts.begin(), alerts.end(), this), alerts.end());
}

void UIAlertController::addAction(UIAlertAction action) { choices.push_back(std::move(action)); }

bool UIAlertController::addTextFieldWithConfigurationHandler(const std::function<void(UITextField&)>& configure) {
    // One text field per alert: a second call logs and returns false without calling configure.
    if (field) {
        systemLog("UIAlertController: \"%s\" already has its text field", title().c_str());
        return false;
    }
    field = std::make_shared<UITextField>(CGRectMake(0, 0, kWidth - 2 * kPadding, 30));
    field->setFont(UIFont::systemFontOfSize(13));
    field->layer().setBorderWidth(0.5f);
    field->layer().setBorderColor(UIColor::lightGrayColor());
    field->layer().setBackgroundColor(UIColor::whiteColor());
    if (configure)
        configure(*field);
    return true;
}

bool UIAlertController::tapActionWithTitle(const std::string& title) {
    auto it = std::find_if(choices.begin(), choices.end(), [&](const UIAlertAction& a) { return a.title == title; });
    if (it == choices.end())
        return false;
    // A copy, so the handler still gets its action even if the alert's actions change during
    // dismissal.
    UIAlertAction action = *it;
    // The alert goes first; the handler may present another.
    std::shared_ptr<UIViewController> keep = shared_from_this();
    dismissViewControllerAnimated(true);
    if (action.handler)
        action.handler(action);
    return true;
}

void UIAlertController::loadView() {
    CGRect screen = UIScreen::mainBounds();
    auto dim = std::make_shared<UIView>(screen);
    dim->layer().setBackgroundColor(UIColor::colorWithWhite(0, 0.4f));
    setView(dim);

    auto card = std::make_shared<UIView>(CGRectMake(0, 0, kWidth, 0));
    card->layer().setBackgroundColor(UIColor::colorWithWhite(0.97f));
    card->layer().setCornerRadius(13);
    card->setClipsToBounds(true);
    // y runs down the card and grows with each piece laid out; its final value becomes the card's
    // height.
    float y = kPadding + 4;
    auto addLabel = [&](const std::string& value, UIFont font) {
        if (value.empty())
            return;
        auto label = std::make_shared<UILabel>(CGRectMake(kPadding, y, kWidth - 2 * kPadding, 0));
        label->setText(value);
        label->setFont(std::move(font));
        label->setNumberOfLines(0);
        label->setTextAlignment(NSTextAlignment::Center);
        // sizeToFit measures the wrapped height, then the frame goes back to the full inner width
        // so centred text uses the whole card.
        label->sizeToFit();
        label->setFrame(CGRectMake(kPadding, y, kWidth - 2 * kPadding, label->bounds().size.height));
        card->addSubview(label);
        y += label->bounds().size.height + 4;
    };
    addLabel(title(), UIFont::boldSystemFontOfSize(17));
    addLabel(text, UIFont::systemFontOfSize(13));
    if (field) {
        y += 8;
        field->setFrame(CGRectMake(kPadding, y, kWidth - 2 * kPadding, 30));
        card->addSubview(field);
        y += 30;
    }
    y += kPadding;

    // Two actions share one row, with a single separator above and a vertical divider between
    // them. Any other count stacks the buttons one per row, each with its own separator line.
    bool sideBySide = choices.size() == 2;
    std::vector<UIAlertAction> ordered = buttonOrder(choices);
    for (size_t i = 0; i < ordered.size(); ++i) {
        const UIAlertAction& action = ordered[i];
        auto line = std::make_shared<UIView>(
            sideBySide ? CGRectMake(0, y, kWidth, 0.5f) : CGRectMake(0, y + float(i) * kButtonHeight, kWidth, 0.5f));
        line->layer().setBackgroundColor(UIColor::colorWithWhite(0.8f));
        if (!sideBySide || i == 0)
            card->addSubview(line);
        auto button = UIButton::buttonWithType(UIButtonType::System);
        CGRect frame = sideBySide ? CGRectMake(float(i) * kWidth / 2, y, kWidth / 2, kButtonHeight)
                                  : CGRectMake(0, y + float(i) * kButtonHeight, kWidth, kButtonHeight);
        button->setFrame(frame);
        button->setTitle(action.title, UIControlStateNormal);
        button->titleLabel().setFont(action.style == UIAlertActionStyle::Cancel ? UIFont::boldSystemFontOfSize(17)
                                                                                : UIFont::systemFontOfSize(17));
        if (action.style == UIAlertActionStyle::Destructive)
            button->setTitleColor(UIColor::systemRedColor(), UIControlStateNormal);
        std::string title = action.title;
        // Captures the title rather than the action, so a tap looks the action up again in
        // choices; with duplicate titles the first match runs.
        button->addTarget([this, title](UIControl&) { tapActionWithTitle(title); }, UIControlEventTouchUpInside);
        card->addSubview(button);
        if (sideBySide && i == 1) {
            auto divider = std::make_shared<UIView>(CGRectMake(kWidth / 2, y, 0.5f, kButtonHeight));
            divider->layer().setBackgroundColor(UIColor::colorWithWhite(0.8f));
            card->addSubview(divider);
        }
    }
    y += sideBySide ? kButtonHeight : float(ordered.size()) * kButtonHeight;
    // Centred on the screen: a 600-high screen and a 200-high card put the card's top at 200.
    card->setFrame(CGRectMake((screen.size.width - kWidth) / 2, (screen.size.height - y) / 2, kWidth, y));
    card->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                              UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    dim->addSubview(card);
}

void UIAlertController::viewDidAppear(bool animated) {
    // Listed from the moment it appears rather than when presented, and viewDidDisappear takes it
    // out again.
    shownAlerts().push_back(this);
    if (field)
        field->becomeFirstResponder();
}

void UIAlertController::viewDidDisappear(bool animated) {
    auto& alerts = shownAlerts();
    alerts.erase(std::remove(alerts.begin(), alerts.end(), this), alerts.end());
    if (field)
        field->resignFirstResponder();
}

}  // namespace velmo::platform
