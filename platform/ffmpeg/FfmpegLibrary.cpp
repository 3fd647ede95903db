#include "platform/ffmpeg/FfmpegLibrary.h"

#include "platform/foundation/LoadedLibraries.h"

#define VELMO_FFMPEG_STRING(x) #x
#define VELMO_FFMPEG_SONAME(library, major) "lib" library ".so." VELMO_FFMPEG_STRING(major)

namespace velmo::platform {

namespace {

bool load(FfmpegLibrary& av) {
    LoadedLibraries libraries;
    if (!libraries.open("FFmpeg", {
                                      VELMO_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
                                      VELMO_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
                                      VELMO_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
                                      VELMO_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                      VELMO_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
                                  }))
        return false;
#define VELMO_FFMPEG_LOAD(name) VELMO_LOAD_FUNCTION(libraries, av, name)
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
