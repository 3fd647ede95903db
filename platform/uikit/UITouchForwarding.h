#pragma once
// Views that take no touches of their own and pass them up, as UIKit's responder chain does.

#include "platform/uikit/UIView.h"

namespace velmo::platform {

// Passes the touches it takes on to its superview: a cell's content passes them to the cell, the
// cell to its table or collection view, which tells taps from drags; a refresh control passes
// them to its scroll view.
template <typename Base>
class UITouchForwarding : public Base {
public:
    using Base::Base;
    bool passesTouchesUp() const override { return true; }
    void touchesBegan(const UITouchSet& touches) override {
        if (UIView* up = this->superview())
            up->touchesBegan(touches);
    }
    void touchesMoved(const UITouchSet& touches) override {
        if (UIView* up = this->superview())
            up->touchesMoved(touches);
    }
    void touchesEnded(const UITouchSet& touches) override {
        if (UIView* up = this->superview())
            up->touchesEnded(touches);
    }
    void touchesCancelled(const UITouchSet& touches) override {
        if (UIView* up = this->superview())
            up->touchesCancelled(touches);
    }
};

}  // namespace velmo::platform
