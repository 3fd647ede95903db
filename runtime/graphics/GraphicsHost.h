#pragma once
// What the canvas contexts need of the native context that owns them: the window GL context
// that WebGL draws into or makes its children under, and the runtime mode (a mini-game never
// draws straight into the window). The native context implements it; tests implement it with
// small hosts of their own. There is one host at a time (`current()`), as the native context
// itself is. Main thread only.

#include <string>

#include "runtime/core/CurrentInstance.h"
#include "runtime/core/RuntimeMode.h"

namespace velmo {

class GLContext;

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

protected:
    GraphicsHost() = default;
    virtual ~GraphicsHost() = default;
};

}  // namespace velmo
