/*
 * Keeps pairs of event mask and action and turns touches into control events: a touch that begins
 * highlights the control and sends touch-down, and one that ends removes the highlight and sends
 * touch-up-inside if a touch ends within bounds. Each state setter calls stateDidChange only on a
 * real change, and state packs the three flags into UIControlState bits.
 */
#include "platform/uikit/UIControl.h"

namespace velmo::platform {

void UIControl::addTarget(Action action, uint32_t events) {
    // Empty actions are dropped, so sending never calls an empty function.
    if (action)
        targets.emplace_back(events, std::move(action));
}

void UIControl::sendActionsForControlEvents(uint32_t events) {
    // An action may add targets: walk a copy.
    auto walk = targets;
    for (auto& [mask, action] : walk) {
        // An action runs when its mask shares any bit with events, once per send, in the order
        // added.
        if (mask & events)
            action(*this);
    }
}

void UIControl::setEnabled(bool value) {
    if (enabled == value)
        return;
    enabled = value;
    stateDidChange();
}

void UIControl::setHighlighted(bool value) {
    if (highlighted == value)
        return;
    highlighted = value;
    stateDidChange();
}

void UIControl::setSelected(bool value) {
    if (selected == value)
        return;
    selected = value;
    stateDidChange();
}

uint32_t UIControl::state() const {
    return (highlighted ? UIControlStateHighlighted : 0u) | (enabled ? 0u : UIControlStateDisabled) |
           (selected ? UIControlStateSelected : 0u);
}

void UIControl::touchesBegan(const UITouchSet& touches) {
    if (!enabled)
        return;
    setHighlighted(true);
    sendActionsForControlEvents(UIControlEventTouchDown);
}

// Cancelling only removes the highlight; no action is sent.
void UIControl::touchesCancelled(const UITouchSet& touches) { setHighlighted(false); }

void UIControl::touchesEnded(const UITouchSet& touches) {
    setHighlighted(false);
    if (!enabled)
        return;
    // Touch-up-inside is sent at most once, even when several touches end inside.
    for (UITouch* touch : touches) {
        if (bounds().contains(touch->locationInView(this))) {
            sendActionsForControlEvents(UIControlEventTouchUpInside);
            return;
        }
    }
}

}  // namespace velmo::platform
