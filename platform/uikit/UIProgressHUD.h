#pragma once
// A progress HUD: a spinner on a dark rounded square in the middle of a view, over a clear cover
// that takes the view's touches while it shows. Shown on a view, hidden for that view (the one
// shown last goes first); showing and hiding fade over 0.2 s when animated, the cover taking
// touches from the start of the show and giving them back at the start of the hide. Main
// thread only.

#include <memory>

#include "platform/uikit/UIActivityIndicatorView.h"

namespace velmo::platform {

class UIProgressHUD : public UIView {
public:
    static constexpr float kBoxSide = 80;

    static std::shared_ptr<UIProgressHUD> showHUDAddedTo(UIView& view, bool animated);
    // True when a HUD was on the view.
    static bool hideHUDForView(UIView& view, bool animated);
    // The HUD shown last on the view, or null.
    static UIProgressHUD* HUDForView(UIView& view);
    ~UIProgressHUD() override;

    void layoutSubviews() override;

private:
    explicit UIProgressHUD(CGRect frame);
    std::shared_ptr<UIView> box;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    bool hiding = false;
};

}  // namespace velmo::platform
