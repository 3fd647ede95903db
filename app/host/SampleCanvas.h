#pragma once
// The sample game's picture until the runtime draws for scripts: a main canvas that fills the
// window with one colour every frame through the GL state shadow, so the real pipeline (window
// context, present, capture, frame dump, the starting-to-running switch) runs end to end. It is
// the host's stand-in for the game's own drawing and says so: it is installed only for the sample
// (the option "sample.clearColor", "r,g,b,a" in 0..1) and goes once scripts can draw with WebGL.

#include <string>

#include "runtime/core/ContextSystems.h"

namespace velmo::host {

class SampleCanvas final : public MainCanvasPresenter {
public:
    // False for a colour that is not four numbers in 0..1.
    bool setColor(const std::string& rgba);
    bool prepareFrame(GLContext* window) override;

private:
    float color[4] = {0, 0, 0, 1};
};

}  // namespace velmo::host
