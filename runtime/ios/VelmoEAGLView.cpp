/*
 * Bridges the GL view's geometry and input to the context set with setCtx. Frame changes resize
 * the layer and may send "onResize", layout gives the window surface its storage, and touches are
 * scaled to pixels and routed by phase. Each call into the runtime runs inside a PlayerScope.
 * After destroy, every path that needs the context returns early.
 */
#include "runtime/ios/VelmoEAGLView.h"

#include "platform/uikit/UIApplication.h"
#include "runtime/ios/iOSNativeContext.h"
#include "runtime/context/TouchSystem.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"

namespace velmo {

namespace {

// The player's GL context scope around a call into the runtime, when the view's context has a
// player.
class PlayerScope {
public:
    // The player is read once here, so the destructor exits the same player it entered, on every
    // exit path of the call.
    explicit PlayerScope(iOSNativeContext& context) : player(context.getPlayer()) {
        if (player)
            player->enterEAGLContext();
    }
    ~PlayerScope() {
        if (player)
            player->exitEAGLContext();
    }

private:
    VelmoNativePlayer_ios* player;
};

}  // namespace

VelmoEAGLView::VelmoEAGLView(platform::CGRect frame) : UIView(frame) {
    setupSurface();
    // Setting the scale also sets the layer's contents scale, and it is done before the layer gets
    // its bounds.
    setContentScaleFactor(platform::UIScreen::mainScale());
    layer.setBounds(frame.size.width, frame.size.height);
    setMultipleTouchEnabled(true);
}

bool VelmoEAGLView::setupSurface() {
    layer.setOpaque(true);
    layer.setDrawableProperties(false, platform::kEAGLColorFormatRGBA8);
    discardFramebufferSupported = true;
    return true;
}

void VelmoEAGLView::setContentScaleFactor(float value) {
    UIView::setContentScaleFactor(value);
    layer.setContentsScale(value);
}

int VelmoEAGLView::getWidth() const {
    // Points are truncated before scaling and the product truncated again: 375.7 points at scale 3
    // give 375 × 3 = 1125 pixels.
    return truncateToInt(float(truncateToInt(bounds().size.width)) * contentScaleFactor());
}

int VelmoEAGLView::getHeight() const {
    return truncateToInt(float(truncateToInt(bounds().size.height)) * contentScaleFactor());
}

void VelmoEAGLView::setFrame(platform::CGRect newFrame) {
    platform::CGRect old = frame();
    if (newFrame == old)
        return;
    UIView::setFrame(newFrame);
    // The layer follows the frame even while no context is set; only the metrics update and the
    // script notice need one.
    layer.setBounds(newFrame.size.width, newFrame.size.height);
    if (!nctx)
        return;
    // Either dimension counts: a desktop window resized only in width must re-place the canvas.
    if (!ScreenMetrics::viewFrameChanged(contentScaleFactor(), old.size.width, old.size.height,
                                         newFrame.size.width, newFrame.size.height))
        return;
    ContextScriptEngine* engine = nctx->getScriptEngine();
    // Scripts hear of the resize only once their global exists. Sizes are sent as whole points, so
    // 414.6 is sent as 414.
    if (engine && engine->hasScriptGlobal()) {
        PlayerScope scope(*nctx);
        engine->callFunction("onResize", {double(truncateToInt(newFrame.size.width)),
                                          double(truncateToInt(newFrame.size.height))});
    }
}

void VelmoEAGLView::layoutSubviews() {
    // Skipped after destroy and for a zero width or height, so storage is never requested for an
    // empty surface.
    if (!available || !nctx || frame().size.width == 0 || frame().size.height == 0)
        return;
    PlayerScope scope(*nctx);
    nctx->attachLayerSurface(&layer);
}

void VelmoEAGLView::destroy() {
    available = false;
    nctx = nullptr;
}

void VelmoEAGLView::handleTouches(Phase phase, const platform::UITouchSet& touches) {
    if (!nctx || !nctx->getTouchSystem() || touches.empty())
        return;
    PlayerScope scope(*nctx);
    float scale = contentScaleFactor();
    // Each location is converted to pixels with its identity and timestamp kept: (100, 200) at
    // scale 2 becomes (200, 400).
    TouchList list(touches.size());
    for (size_t i = 0; i < touches.size(); ++i) {
        platform::CGPoint p = touches[i]->locationInView(this);
        list.set(i, touches[i]->identity, p.x * scale, p.y * scale, touches[i]->timestamp);
    }
    TouchSystem* touch = nctx->getTouchSystem();
    switch (phase) {
    case Phase::Began:
        // A began touch first ends editing in an open text box, unless that box's kind is 3.
        if (ContextTextInput* box = nctx->getTextInput(); box && box->kind() != 3)
            box->exitEditing();
        touch->touchesBegan(list);
        break;
    case Phase::Moved: touch->touchesMoved(list); break;
    case Phase::Ended: touch->touchesEnded(list); break;
    case Phase::Cancelled: touch->touchesCancelled(list); break;
    }
}

void VelmoEAGLView::touchesBegan(const platform::UITouchSet& t) { handleTouches(Phase::Began, t); }
void VelmoEAGLView::touchesMoved(const platform::UITouchSet& t) { handleTouches(Phase::Moved, t); }
void VelmoEAGLView::touchesEnded(const platform::UITouchSet& t) { handleTouches(Phase::Ended, t); }
void VelmoEAGLView::touchesCancelled(const platform::UITouchSet& t) {
    handleTouches(Phase::Cancelled, t);
}

}  // namespace velmo
