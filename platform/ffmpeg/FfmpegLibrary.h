#pragma once
// FFmpeg's libraries, loaded on the first use rather than with the program: libavformat and
// libavcodec bring some sixty libraries of their own (every codec, network and crypto library
// FFmpeg was built with), which the dynamic loader would map and relocate before main runs, on
// every start, although most games play no sound libsndfile cannot read and no video.
//
// The functions are FFmpeg's own, taken by name from the libraries this program was compiled
// against (the sonames carry the headers' major versions), so a call reads as FFmpeg's does:
// `av->avcodec_open2(...)`.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/foundation/LoadedLibraries.h"

// Every FFmpeg function the program calls (the headers' inline helpers, av_q2d and the like, need
// no entry).
#define VELMO_FFMPEG_FUNCTIONS(X)     \
    X(av_channel_layout_compare)      \
    X(av_channel_layout_copy)         \
    X(av_channel_layout_default)      \
    X(av_channel_layout_uninit)       \
    X(av_dict_free)                   \
    X(av_dict_set)                    \
    X(av_find_best_stream)            \
    X(av_frame_alloc)                 \
    X(av_frame_free)                  \
    X(av_frame_unref)                 \
    X(av_guess_frame_rate)            \
    X(av_packet_alloc)                \
    X(av_packet_free)                 \
    X(av_packet_unref)                \
    X(av_read_frame)                  \
    X(av_rescale)                     \
    X(av_rescale_q)                   \
    X(av_seek_frame)                  \
    X(avcodec_alloc_context3)         \
    X(avcodec_find_decoder)           \
    X(avcodec_flush_buffers)          \
    X(avcodec_free_context)           \
    X(avcodec_open2)                  \
    X(avcodec_parameters_to_context)  \
    X(avcodec_receive_frame)          \
    X(avcodec_send_packet)            \
    X(avformat_close_input)           \
    X(avformat_find_stream_info)      \
    X(avformat_open_input)            \
    X(swr_alloc_set_opts2)            \
    X(swr_close)                      \
    X(swr_convert)                    \
    X(swr_free)                       \
    X(swr_get_out_samples)            \
    X(swr_init)                       \
    X(sws_freeContext)                \
    X(sws_getCachedContext)           \
    X(sws_scale)

namespace velmo::platform {

struct FfmpegLibrary {
    VELMO_FFMPEG_FUNCTIONS(VELMO_FUNCTION_POINTER)
};

// FFmpeg's functions, the libraries loaded by the first call (from any thread; later calls wait
// for it and share the result). Null, with the reason logged once, when a library or a function
// is missing: the caller then reads and plays nothing through FFmpeg, as when a file is refused.
const FfmpegLibrary* ffmpeg();

}  // namespace velmo::platform
