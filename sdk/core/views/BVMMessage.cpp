/*
 * Shows fading toast boxes over a view and picks the window the SDK draws over. showMessage
 * measures the text on one line, caps its width at the view's width less 40 points, sizes a label
 * to fit, and wraps it in a black box 10 points larger on each side; the animation's completion
 * removes the box once faded. topWindow checks the key window first, then every window front to
 * back, and logs only when the key window is chosen.
 */
#include "sdk/core/views/BVMMessage.h"

#include <limits>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace velmo::sdk {

using namespace platform;

namespace {

// Bold 16 points both measures and draws the toast text, so the measured width matches the label.
constexpr float kToastFontSize = 16;

}  // namespace

float BVMMessage::getWidthWithText(const std::optional<std::string>& text, float height, float fontSize) {
    UITextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(fontSize > 0 ? fontSize : 13);
    (void)height;  // the box is as tall as asked but unbounded in width: the width is the line's
    // A width of 0 means no wrapping limit, so the result is the width of the text on a single
    // line.
    return boundingSizeOfText(text && !text->empty() ? *text : "无", 0, attributes).width;
}

void BVMMessage::showMessage(const std::optional<std::string>& message, UIView& superView) {
    if (!message)
        return;
    auto backing = std::make_shared<UIView>();
    backing->layer().setBackgroundColor(UIColor::blackColor());
    backing->setAlpha(1);
    backing->layer().setCornerRadius(5);
    backing->setClipsToBounds(true);
    // How assistive tools (and the screen tests) tell a toast from other views.
    backing->setAccessibilityIdentifier("toast");
    superView.addSubview(backing);

    UIFont font = UIFont::boldSystemFontOfSize(kToastFontSize);
    UITextAttributes measure;
    measure.font = font;
    float lineHeight = boundingSizeOfText("", 0, measure).height;
    float width = getWidthWithText(*message, lineHeight, kToastFontSize);
    float superWidth = superView.bounds().size.width;
    auto label = std::make_shared<UILabel>();
    // Text wider than the view less 40 points is capped there and allowed to wrap on any number of
    // lines; sizeToFit then grows the label's height.
    if (width > superWidth - 40) {
        width = superWidth - 40;
        label->setNumberOfLines(0);
    }
    label->setFrame(CGRectMake(10, 10, width, lineHeight));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(font);
    label->setText(*message);
    label->sizeToFit();
    backing->addSubview(label);

    CGSize shown = label->bounds().size;
    CGSize area = superView.bounds().size;
    // The box is centred across and set two thirds down the free height: a 100 × 20 label in a 375
    // × 667 view gives a 120 × 40 box at (127.5, 418).
    backing->setFrame(CGRectMake((area.width - shown.width - 20) / 2, 2 * (area.height - shown.height - 20) / 3,
                                 shown.width + 20, shown.height + 20));
    // The completion holds only a weak reference and removes the box from its superview if it
    // still exists.
    std::weak_ptr<UIView> fading = backing;
    UIView::animate(
        2, 0.3, UIViewAnimationOptionAllowUserInteraction, [backing] { backing->setAlpha(0); },
        [fading](bool) {
            if (std::shared_ptr<UIView> view = fading.lock())
                view->removeFromSuperview();
        });
}

void BVMMessage::showMessage(const std::optional<std::string>& message) {
    if (UIWindow* window = BVMWindowManager::topWindow())
        showMessage(message, *window);
}

UIWindow* BVMWindowManager::topWindow() {
    UIApplication& application = UIApplication::shared();
    CGRect screen = UIScreen::mainBounds();
    // A window qualifies when its bounds equal the main screen's, it is not hidden and it is
    // opaque.
    auto qualifies = [&](const UIWindow* w) { return w->bounds() == screen && !w->isHidden() && w->isOpaque(); };
    UIWindow* key = application.keyWindow();
    if (key && qualifies(key)) {
        systemLog("keyWindow = <UIWindow: %p; frame = (%g %g; %g %g)>", static_cast<void*>(key),
                  double(key->frame().origin.x), double(key->frame().origin.y), double(key->frame().size.width),
                  double(key->frame().size.height));
        return key;
    }
    std::vector<UIWindow*> order = application.windowsBackToFront();
    // Walking the back-to-front list in reverse makes the front-most qualifying window win.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (qualifies(*it))
            return *it;
    }
    // When no window qualifies the key window is returned anyway, which may be null or not cover
    // the screen.
    return key;
}

}  // namespace velmo::sdk
