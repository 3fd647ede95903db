#pragma once
// The text look that labels and the text input views share: one font, colour and alignment
// (UITextAttributes), each change shown at the next composition. Main thread only.

#include "platform/uikit/UIView.h"

namespace velmo::platform {

template <typename Base>
class UITextStyled : public Base {
public:
    using Base::Base;

    const UIFont& font() const { return attributes.font; }
    void setFont(UIFont value) {
        attributes.font = std::move(value);
        this->setNeedsDisplay();
    }
    UIColor textColor() const { return attributes.color; }
    void setTextColor(UIColor value) {
        attributes.color = value;
        this->setNeedsDisplay();
    }
    NSTextAlignment textAlignment() const { return attributes.alignment; }
    void setTextAlignment(NSTextAlignment value) {
        attributes.alignment = value;
        this->setNeedsDisplay();
    }
    const UITextAttributes& textAttributes() const { return attributes; }

protected:
    UITextAttributes attributes;
};

}  // namespace velmo::platform
