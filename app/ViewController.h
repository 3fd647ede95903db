#pragma once
// The root view controller: its view is the game's root view, which the runtime facade makes
// (createEAGLView). It hides the status bar, rotates with the device, and allows portrait and
// both landscape orientations, everything but upside down.

#include <memory>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace velmo {

class ViewController final : public platform::UIViewController {
public:
    // initWithEAGLView:
    explicit ViewController(std::shared_ptr<platform::UIView> eaglView) { setView(std::move(eaglView)); }

    bool prefersStatusBarHidden() const override { return true; }
    bool shouldAutorotate() const override { return true; }
    uint32_t supportedInterfaceOrientations() const override {
        return platform::UIInterfaceOrientationMaskPortrait | platform::UIInterfaceOrientationMaskLandscapeLeft |
               platform::UIInterfaceOrientationMaskLandscapeRight;
    }
};

}  // namespace velmo
