/*
 * Draws a progress line that is only an estimate. A repeating 0.03 s timer, made paused, is
 * resumed by startLoad and advances strokeEnd fast and then slowly, stalling at 0.97. finishedLoad
 * fills the line and hides it 0.25 s later.
 */
#include "sdk/usercenter/QxWebProgressLayer.h"

#include "platform/foundation/Dispatch.h"
#include "sdk/core/QxAddition.h"

namespace velmo::sdk {

using namespace platform;

// initialize runs only after make_shared, because weak_from_this needs the layer to be owned by a
// shared_ptr.
std::shared_ptr<QxWebProgressLayer> QxWebProgressLayer::layerWithFrame(CGRect frame) {
    auto layer = std::make_shared<QxWebProgressLayer>();
    layer->frame = frame;
    layer->initialize();
    return layer;
}

QxWebProgressLayer::~QxWebProgressLayer() { closeTimer(); }

void QxWebProgressLayer::initialize() {
    plusWidth = 0.01;
    strokeEnd = 0;
    std::weak_ptr<QxWebProgressLayer> weak = weak_from_this();
    ticker = jb_scheduledTimer(0.03, true, [weak](RunLoopTimer&) {
        if (auto layer = weak.lock())
            layer->pathChanged();
    });
    pauseTimer(*ticker);
    paused = true;
}

void QxWebProgressLayer::startLoad() {
    if (!ticker)
        return;
    resumeTimerWithTimeInterval(*ticker, 0.03);
    paused = false;
}

void QxWebProgressLayer::pathChanged() {
    // At 0.01 per tick the line passes 0.8 after about 80 ticks (about 2.4 s); at 0.001 the
    // remaining 0.16 or so takes about 160 more ticks (about 4.8 s).
    if (strokeEnd >= 0.97) {
        if (ticker)
            pauseTimer(*ticker);
        paused = true;
        return;
    }
    strokeEnd += plusWidth;
    if (strokeEnd > 0.8)
        plusWidth = 0.001;
}

void QxWebProgressLayer::finishedLoad() {
    // The timer is closed first so that no tick runs after the fill.
    closeTimer();
    strokeEnd = 1;
    std::weak_ptr<QxWebProgressLayer> weak = weak_from_this();
    Dispatch::after(int64_t(0.25 * double(kNanosPerSecond)), DispatchQueue::Main, [weak] {
        if (auto layer = weak.lock()) {
            layer->hidden = true;
            layer->removedFromSuperlayer = true;
        }
    });
}

void QxWebProgressLayer::closeTimer() {
    if (ticker)
        ticker->invalidate();
    // Once reset, startLoad returns at once, so a finished layer never restarts.
    ticker.reset();
}

}  // namespace velmo::sdk
