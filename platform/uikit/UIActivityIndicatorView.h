#pragma once
// Stands for UIActivityIndicatorView: twelve spokes round the centre, the brightest stepping on
// by one every 1/12 s on the process clock while animating; hidden when stopped unless asked.
// Main thread only.

#include "platform/uikit/UIView.h"

namespace velmo::platform {

enum class UIActivityIndicatorViewStyle { Medium = 0, Large = 1 };

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::Medium);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating; }
    bool hidesWhenStopped() const { return hideStopped; }
    void setHidesWhenStopped(bool value);
    UIColor color = UIColor::grayColor();
    // The spoke drawn brightest now (0 at the top, clockwise).
    int leadingSpoke() const;

    bool hasOverlayContent() const override { return true; }
    void drawRect(UIGraphicsContext& context, CGRect rect) override;

private:
    bool animating = false;
    bool hideStopped = true;
    double startedAt = 0;
};

}  // namespace velmo::platform
