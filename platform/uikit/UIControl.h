#pragma once
// Stands for UIControl: a view that turns touches into actions sent to its targets
// (UIControl.cpp). Main thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/uikit/UIView.h"

namespace velmo::platform {

enum UIControlEvents : uint32_t {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventEditingDidBegin = 1u << 16,
    UIControlEventEditingChanged = 1u << 17,
    UIControlEventEditingDidEnd = 1u << 18,
    UIControlEventEditingDidEndOnExit = 1u << 19,
};

// UIControlState bits; Normal is none of them.
enum UIControlState : uint32_t {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

// A view that turns touches into actions sent to its targets. A disabled control still takes the
// touches that hit it (they reach nothing under it) but sends no actions; touch-up-inside is sent
// only when the touch ends inside the control.
class UIControl : public UIView {
public:
    using Action = std::function<void(UIControl&)>;
    using UIView::UIView;

    void addTarget(Action action, uint32_t events);
    void sendActionsForControlEvents(uint32_t events);
    bool isEnabled() const { return enabled; }
    virtual void setEnabled(bool value);
    // Highlighted while a touch that began in it is held; selected as its owner says.
    bool isHighlighted() const { return highlighted; }
    virtual void setHighlighted(bool value);
    bool isSelected() const { return selected; }
    virtual void setSelected(bool value);
    // The UIControlState bits of the control now.
    uint32_t state() const;
    bool keepsTapsFromRecognizers() const override { return enabled; }
    bool isEnabledForInteraction() const override { return enabled; }

    // A control keeps the touches it takes, but a drag that starts on it in a scroll view scrolls.
    bool passesTouchesUp() const override { return false; }
    bool yieldsDragsToScrollView() const override { return true; }
    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet&) override {}
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

protected:
    // The state changed: subclasses show it.
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    std::vector<std::pair<uint32_t, Action>> targets;
    bool enabled = true;
    bool highlighted = false;
    bool selected = false;
};

}  // namespace velmo::platform
