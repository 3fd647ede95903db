#include "sdk/core/views/QxUpdateView.h"

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UrlPolicy.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using platform::CGRect;
using platform::UIColor;
using platform::UIFont;
using platform::UILabel;

std::shared_ptr<QxUpdateView> QxUpdateView::make(AddressSource address) {
    auto view = std::make_shared<QxUpdateView>();
    view->address = std::move(address);
    view->layer().setBackgroundColor(UIColor::whiteColor());
    setLayerCornerRadius(*view, 10);
    setLayerBorderWidth(*view, 1, colorWithHexString("#E5E5E5"));  // stands apart from a light game

    auto title = std::make_shared<UILabel>(CGRect{{0, 20}, {kWidth, 26}});
    title->setText(kTitle);
    title->setFont(UIFont::boldSystemFontOfSize(18));
    title->setTextColor(colorWithHexString("#333333"));
    title->setTextAlignment(platform::NSTextAlignment::Center);
    view->addSubview(title);

    auto message = std::make_shared<UILabel>(CGRect{{24, 58}, {kWidth - 48, 56}});
    message->setText(kMessage);
    message->setFont(UIFont::systemFontOfSize(15));
    message->setTextColor(colorWithHexString("#666666"));
    message->setTextAlignment(platform::NSTextAlignment::Center);
    message->setNumberOfLines(0);
    view->addSubview(message);

    auto button = std::make_shared<platform::UIButton>(CGRect{{30, 130}, {kWidth - 60, 40}});
    button->setTitle(kButtonTitle, platform::UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), platform::UIControlStateNormal);
    button->titleLabel().setFont(UIFont::systemFontOfSize(16));
    button->layer().setBackgroundColor(colorWithHexString("#FF7E00"));
    setLayerCornerRadius(*button, 20);
    std::weak_ptr<QxUpdateView> weak = view;
    button->addTarget(
        [weak](platform::UIControl&) {
            if (auto self = weak.lock())
                self->goToUrl();
        },
        platform::UIControlEventTouchUpInside);
    view->addSubview(button);
    view->updateButton = button;
    return view;
}

void QxUpdateView::goToUrl() {
    std::optional<std::string> url = address ? address() : std::nullopt;
    platform::UrlPolicy::shared().open(url.value_or(""));
}

}  // namespace velmo::sdk
