#include "platform/ffmpeg/FfmpegLibrary.h"

#include <dlfcn.h>

#include <iterator>

#include "platform/foundation/SystemLog.h"

#define VELMO_FFMPEG_STRING(x) #x
#define VELMO_FFMPEG_SONAME(library, major) "lib" library ".so." VELMO_FFMPEG_STRING(major)

namespace velmo::platform {

namespace {

// Dependencies first: each library finds the ones it needs already loaded.
constexpr const char* kLibraries[] = {
    VELMO_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    VELMO_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    VELMO_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    VELMO_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    VELMO_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};

// The libraries stay loaded until exit: decoders made from them may live as long as the process.
bool load(FfmpegLibrary& av) {
    void* handles[std::size(kLibraries)] = {};
    for (size_t i = 0; i < std::size(kLibraries); ++i) {
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* reason = dlerror();
            systemLog("FFmpeg: %s cannot be loaded (%s)", kLibraries[i], reason ? reason : "unknown");
            return false;
        }
    }
    // Each function from whichever library defines it.
    auto find = [&](const char* name) -> void* {
        for (void* handle : handles) {
            if (void* symbol = dlsym(handle, name))
                return symbol;
        }
        systemLog("FFmpeg: the function %s is missing", name);
        return nullptr;
    };
#define VELMO_FFMPEG_LOAD(name)                                          \
    av.name = reinterpret_cast<decltype(av.name)>(find(#name));          \
    if (!av.name)                                                        \
        return false;
    VELMO_FFMPEG_FUNCTIONS(VELMO_FFMPEG_LOAD)
#undef VELMO_FFMPEG_LOAD
    return true;
}

}  // namespace

const FfmpegLibrary* ffmpeg() {
    static FfmpegLibrary library;
    static const bool loaded = load(library);
    return loaded ? &library : nullptr;
}

}  // namespace velmo::platform
