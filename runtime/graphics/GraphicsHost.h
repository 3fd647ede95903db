#pragma once
// What the canvas contexts need of the native context that owns them: the window GL context
// that WebGL draws into or makes its children under, and the runtime mode (a mini-game never
// draws straight into the window). The native context implements it; tests implement it with
// small hosts of their own. The host also keeps the shared GL context of the 2D canvases. There
// is one host at a time (`current()`), as the native context itself is. Main thread only.

#include <memory>
#include <string>

#include "runtime/core/CurrentInstance.h"
#include "runtime/core/RuntimeMode.h"
#include "runtime/graphics/DrawingBuffer.h"

namespace velmo {

class GLContext;
class Shared2dContext;

class GraphicsHost : public CurrentInstance<GraphicsHost> {
public:
    // The window GL context (the root of every GL context); null before it exists.
    virtual GLContext* windowGLContext() = 0;
    virtual RuntimeMode runtimeMode() const = 0;
    // A new file for a picture a context saves (toTempFilePathSync): its disk path and the path
    // scripts see it under. False when none can be made (no script file system).
    virtual bool makeTempFilePath(const std::string& extension, std::string& filePath,
                                  std::string& scriptPath) {
        return false;
    }

    // The GL context all 2D canvases draw in, a child of the window GL context made on the first
    // request and kept until releaseOffscreenTarget; null while there is no window GL context.
    virtual std::shared_ptr<Shared2dContext> getOffscreenTarget();
    // The host's reference goes (surfaces still alive keep theirs); the host calls it at stop,
    // while the window GL context still exists.
    void releaseOffscreenTarget();

protected:
    GraphicsHost() = default;
    virtual ~GraphicsHost() = default;

private:
    std::shared_ptr<Shared2dContext> offscreenTarget;
};

// Where the window presents the main canvas's picture in the host's mode: a page's canvas in its
// box, as a browser places it; a mini-game's screen canvas over the whole surface.
inline PresentPlacement presentPlacement(const GraphicsHost& host) {
    return hasMiniGameAdapter(host.runtimeMode()) ? PresentPlacement::BetweenMargins
                                                  : PresentPlacement::CanvasBox;
}

}  // namespace velmo
