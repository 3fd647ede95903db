#pragma once
// The thin progress line a web page may show while it loads, as a model of its values: the stroke
// end runs by 0.01 every 0.03 s up to 80 %, then by 0.001 a tick, and stops (its timer paused) at
// 97 %; a finished load sets it to 1 and hides and removes the line 0.25 s later. No page of the
// user centre attaches one, and the kit's layers draw no sublayers, so it stays a model. Its timer
// holds it weakly. Main thread only.

#include <memory>

#include "platform/foundation/RunLoopTimer.h"
#include "platform/uikit/CGGeometry.h"

namespace velmo::sdk {

class QxWebProgressLayer : public std::enable_shared_from_this<QxWebProgressLayer> {
public:
    static std::shared_ptr<QxWebProgressLayer> layerWithFrame(platform::CGRect frame);
    ~QxWebProgressLayer();

    void startLoad();
    void finishedLoad();
    void closeTimer();

    platform::CGRect frame{};
    double strokeEnd = 0;
    double plusWidth = 0.01;
    float lineWidth = 2;
    bool hidden = false;
    bool removedFromSuperlayer = false;
    const std::shared_ptr<platform::RunLoopTimer>& timer() const { return ticker; }
    bool isTimerPaused() const { return paused; }

private:
    void initialize();
    void pathChanged();

    std::shared_ptr<platform::RunLoopTimer> ticker;
    bool paused = true;
};

}  // namespace velmo::sdk
