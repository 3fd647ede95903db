/*
 * Loads FFmpeg's five libraries by versioned soname and fills the table of function pointers, once
 * for the process.
 */
#include "platform/ffmpeg/FfmpegLibrary.h"

#define VELMO_FFMPEG_STRING(x) #x
// The major argument is expanded before it reaches VELMO_FFMPEG_STRING's #, so the soname carries
// the version number rather than the macro's name.
#define VELMO_FFMPEG_SONAME(library, major) "lib" library ".so." VELMO_FFMPEG_STRING(major)

namespace velmo::platform {

namespace {

bool load(FfmpegLibrary& table) {
    LoadedLibraries libraries;
    return libraries.open("FFmpeg", {
                                        VELMO_FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
                                        VELMO_FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
                                        VELMO_FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
                                        VELMO_FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                        VELMO_FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
                                    }) VELMO_FFMPEG_FUNCTIONS(VELMO_TAKE_FUNCTION);
}

}  // namespace

const FfmpegLibrary* ffmpeg() {
    return loadedOnce<FfmpegLibrary, load>();
}

}  // namespace velmo::platform
