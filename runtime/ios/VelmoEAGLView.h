#pragma once
// The GL view: its layer backs the window GL context's colour renderbuffer. It turns its size
// into the screen metrics, tells the scripts about resizes ("onResize", whole points), gives the
// window surface its storage on layout, and hands touches to the touch system (a touch that
// begins closes an open text box, unless it is the mini-game keyboard bar). Main thread only.

#include "platform/eagl/CAEAGLLayer.h"
#include "platform/uikit/UIView.h"

namespace velmo {

class iOSNativeContext;

class VelmoEAGLView : public platform::UIView {
public:
    explicit VelmoEAGLView(platform::CGRect frame);

    // The layer: opaque, 8-bit RGBA, no retained backing.
    bool setupSurface();
    void setCtx(iOSNativeContext* context) { nctx = context; }
    iOSNativeContext* getCtx() const { return nctx; }
    // The size in pixels: (int)((int)points × scale).
    int getWidth() const;
    int getHeight() const;
    platform::CAEAGLLayer& getLayer() { return layer; }

    // Unchanged frames do nothing. A change of the whole-point width or height (either one)
    // updates the screen metrics and sends "onResize".
    void setFrame(platform::CGRect frame) override;
    void setContentScaleFactor(float value) override;
    // Gives the window surface storage of the view's size; nothing for an empty frame.
    void layoutSubviews() override;
    // The game takes every touch.
    bool passesTouchesUp() const override { return false; }
    void touchesBegan(const platform::UITouchSet& touches) override;
    void touchesMoved(const platform::UITouchSet& touches) override;
    void touchesEnded(const platform::UITouchSet& touches) override;
    void touchesCancelled(const platform::UITouchSet& touches) override;
    // Detaches from the context: nothing reaches it afterwards.
    void destroy();

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    void handleTouches(Phase phase, const platform::UITouchSet& touches);

    platform::CAEAGLLayer layer;
    iOSNativeContext* nctx = nullptr;
    bool available = true;
    bool discardFramebufferSupported = false;
};

}  // namespace velmo
