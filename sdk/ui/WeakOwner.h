#pragma once
// Blocks that hold their owner weakly, as the screens hand them to their views, controls and
// requests: owner and view do not keep each other alive, and a block whose owner is gone does
// nothing. Main thread only.

#include <utility>

#include "platform/uikit/UIControl.h"

namespace velmo::sdk {

// A callable that runs body(owner, args...) while the owner lives.
template <typename T, typename Body>
auto weakly(T& owner, Body body) {
    return [weak = owner.weak_from_this(), body = std::move(body)](auto&&... args) {
        if (auto strong = weak.lock())
            body(static_cast<T&>(*strong), std::forward<decltype(args)>(args)...);
    };
}

// The control's touch-up-inside runs owner.method() while the owner lives.
template <typename T>
void onTap(platform::UIControl& control, T& owner, void (T::*method)()) {
    control.addTarget(weakly(owner, [method](T& self, platform::UIControl&) { (self.*method)(); }),
                      platform::UIControlEventTouchUpInside);
}

}  // namespace velmo::sdk
