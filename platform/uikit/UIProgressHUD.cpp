/*
 * Shows a dark box with a spinner, centred on a clear view that covers a host view, and finds and
 * removes it again. A file-local list of live HUD pointers lets a lookup tell HUDs apart from
 * other subviews. The hiding flag makes lookups skip a HUD that is fading out, so the next hide
 * call takes the HUD beneath it.
 */
#include "platform/uikit/UIProgressHUD.h"

#include <algorithm>
#include <vector>

namespace velmo::platform {

namespace {
constexpr double kFadeSeconds = 0.2;
// The HUDs that exist, to tell them among a view's subviews without type information.
std::vector<const UIView*>& liveHUDs() {
    static std::vector<const UIView*> huds;
    return huds;
}
}  // namespace

// Leaving the list on destruction stops a freed address from being taken for a HUD later.
UIProgressHUD::~UIProgressHUD() { std::erase(liveHUDs(), static_cast<const UIView*>(this)); }

UIProgressHUD::UIProgressHUD(CGRect frame) : UIView(frame) {
    liveHUDs().push_back(this);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    box = std::make_shared<UIView>(CGRectMake(0, 0, kBoxSide, kBoxSide));
    box->layer().setBackgroundColor(UIColor::colorWithWhite(0, 0.8f));
    box->layer().setCornerRadius(8);
    addSubview(box);
    spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Large);
    spinner->color = UIColor::whiteColor();
    box->addSubview(spinner);
    spinner->startAnimating();
    // Laid out once here so the box is centred before the first layout pass.
    layoutSubviews();
}

void UIProgressHUD::layoutSubviews() {
    CGRect b = bounds();
    box->setCenter(CGPoint{b.midX(), b.midY()});
    spinner->setCenter(CGPoint{kBoxSide / 2, kBoxSide / 2});
}

std::shared_ptr<UIProgressHUD> UIProgressHUD::showHUDAddedTo(UIView& view, bool animated) {
    // The constructor is private, so make_shared cannot reach it, and new is used instead.
    std::shared_ptr<UIProgressHUD> hud(new UIProgressHUD(view.bounds()));
    view.addSubview(hud);
    if (animated) {
        hud->setAlpha(0);
        UIView::animate(kFadeSeconds, [hud] { hud->setAlpha(1); });
    }
    return hud;
}

UIProgressHUD* UIProgressHUD::HUDForView(UIView& view) {
    const auto& subviews = view.subviews();
    // The walk runs from the last subview backwards, so the most recently added HUD is found
    // first.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& huds = liveHUDs();
        if (std::find(huds.begin(), huds.end(), it->get()) == huds.end())
            continue;
        // The cast holds because only HUD constructors add pointers to the list.
        auto* hud = static_cast<UIProgressHUD*>(it->get());
        if (!hud->hiding)
            return hud;
    }
    return nullptr;
}

bool UIProgressHUD::hideHUDForView(UIView& view, bool animated) {
    UIProgressHUD* found = HUDForView(view);
    if (!found)
        return false;
    found->hiding = true;
    found->setUserInteractionEnabled(false);
    // The lambdas hold this shared pointer, keeping the HUD alive until its fade finishes and it
    // is removed.
    std::shared_ptr<UIView> hud = found->shared_from_this();
    if (!animated) {
        hud->removeFromSuperview();
        return true;
    }
    UIView::animate(kFadeSeconds, [hud] { hud->setAlpha(0); }, [hud](bool) { hud->removeFromSuperview(); });
    return true;
}

}  // namespace velmo::platform
