#pragma once
// The facade's switches: what the shell configures before it starts the game (the FPS board and
// its log interval, the display-list renderer and glbatch switches, the cache clear at start, the
// loading time-out, a transparent game view, the preload folder, whether the game covers the
// screen's cutout). The values beside each field are the facade's own defaults.

#include <cstdint>
#include <string>

namespace velmo {

struct VelmoNativeConfig {
    bool showFPS = true;
    int fpsLogTime = 30;
    bool disableNativeRender = false;
    bool enableGLBatch = false;
    bool clearCache = false;
    uint64_t loadingTimeout = 0;  // seconds
    bool transparentGameView = false;
    std::string preloadPath;
    bool useCutout = false;
};

}  // namespace velmo
