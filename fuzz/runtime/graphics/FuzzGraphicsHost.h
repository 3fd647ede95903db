#pragma once
// The headless GL the graphics fuzzers run on, made once per process: Mesa's software driver
// kept mapped, its shader cache off, refusals not logged, a 16 x 16 screen and the window's GL
// context current.

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "runtime/core/Logger.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GraphicsHost.h"

namespace velmo::fuzz {

class FuzzGraphicsHost final : public GraphicsHost {
public:
    GLContext* windowGLContext() override { return window.get(); }
    RuntimeMode runtimeMode() const override { return RuntimeMode::Page; }
    // A saved picture is encoded and written, but to nowhere: runs leave no files.
    bool makeTempFilePath(const std::string&, std::string& filePath,
                          std::string& scriptPath) override {
        filePath = "/dev/null";
        scriptPath = "velmo://null";
        return true;
    }
    std::unique_ptr<GLContext> window;
};

inline FuzzGraphicsHost& fuzzGraphicsHost() {
    static FuzzGraphicsHost* made = [] {
#ifdef VELMO_MESA_DRI_DRIVER
        // Keeps Mesa's driver mapped at exit, where LeakSanitizer must still name its module.
        dlopen(VELMO_MESA_DRI_DRIVER, RTLD_NOW | RTLD_NODELETE);
#endif
        // Mesa 22.3's on-disk shader cache, under the address sanitizer, reports a use after
        // free inside the driver's own compiler when a source cached for one stage is compiled
        // for another (valgrind on an uninstrumented build sees none): outside this code, and
        // it would hide every finding behind it.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        Logger::setLevel(LOG_ALWAYS);  // refusals log a line each: thousands a second
        ScreenMetrics::reset(nullptr);
        ScreenMetrics::setViewSize(1, 16, 16);
        auto* host = new FuzzGraphicsHost;
        host->window = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
        return host;
    }();
    return *made;
}

}  // namespace velmo::fuzz
