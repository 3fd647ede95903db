// What a video costs a frame, beside its floor: a 10 s 1280x720 H.264 clip at 30 pictures a second
// (made by ffmpeg when the program starts) played through VideoDecoder (decode and swscale to
// RGBA on its thread, each picture taken when due) with every picture uploaded to a texture
// through VideoOverlay, and the same clip through a bare avcodec decode and sws_scale loop in the
// same run. Prints per picture: our decode, convert and upload, the wall time per picture on the
// main thread, the bare decode and convert, and ours over bare (target: within 1.3x). Each side
// runs three times, interleaved; the fastest run of each counts.
// Run: build/bench/runtime/media/video_bench

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchClock.h"
#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/foundation/MainQueue.h"
#include "platform/video/VideoDecoder.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "runtime/media/VideoOverlay.h"
#include "tests/TestTempDir.h"
#include "tests/support/AudioTestSupport.h"

namespace {

using namespace velmo;

// The sides alternate kRuns times, bare first in each pass, and fastest keeps each side's best
// run.
constexpr int kRuns = 3;
// ours() advances its clock by this step, so each turn of its loop asks for the picture due at t =
// n/30 s.
constexpr double kFrameSeconds = 1.0 / 30;

// Totals for one run in milliseconds, summed over every picture; main divides each by pictures to
// get the per-picture figures.
struct Figures {
    double decodeMs = 0, convertMs = 0, uploadMs = 0, wallMs = 0;
    int pictures = 0;
};

// Spins, draining the main queue and yielding, until the start callback reports Ready, then counts
// only pictures actually taken.
Figures ours(const std::string& clip, VideoOverlay& overlay) {
    platform::VideoDecoder decoder(clip, 4096);
    bool ready = false;
    decoder.start([&](platform::VideoDecoder::Event e) { ready = e == platform::VideoDecoder::Event::Ready; });
    while (!ready) {
        platform::MainQueue::drain();
        std::this_thread::yield();
    }
    Figures f;
    platform::VideoPicture picture;
    double began = bench::wallMs();
    // t grows by one picture interval per turn whether or not a picture came, and the loop ends
    // once the decoder reports drained; a turn whose takePicture returns false uploads and counts
    // nothing.
    for (double t = 0; !decoder.drained(); t += kFrameSeconds) {
        if (!decoder.takePicture(t, picture, 5000))
            continue;
        double upload = bench::wallMs();
        overlay.upload(picture);
        // glFinish makes the upload time include the GPU completing the transfer, not just the
        // queuing of the commands.
        glFinish();
        f.uploadMs += bench::wallMs() - upload;
        ++f.pictures;
    }
    f.wallMs = bench::wallMs() - began;
    // Decode and convert come from the decoder's own counters, in nanoseconds and taken on its
    // thread; this thread measures only the uploads and the wall time.
    platform::VideoDecoder::Costs costs = decoder.costs();
    f.decodeMs = double(costs.decodeNanos) / 1e6;
    f.convertMs = double(costs.convertNanos) / 1e6;
    return f;
}

// Returns zero pictures if the file cannot be opened or probed, which fastest treats as no result.
Figures bare(const std::string& clip) {
    Figures f;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clip.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0)
        return f;
    const AVCodec* codec = nullptr;
    // Besides the stream index, this fills codec with the decoder for that stream, which the
    // context below is built from.
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> rgba;
    double began = bench::wallMs();
    // Pulls every frame the decoder has ready; avcodec_receive_frame returns a negative code when
    // it needs more input or has finished. The time of each receive counts as decode.
    auto drain = [&] {
        for (;;) {
            double decode = bench::wallMs();
            int got = avcodec_receive_frame(context, frame);
            f.decodeMs += bench::wallMs() - decode;
            if (got < 0)
                return;
            double convert = bench::wallMs();
            // The cached context is reused while size and format stay the same, so setup is paid
            // once. Output keeps the picture's size in RGBA, 4 bytes a pixel: 1280 x 720 gives a
            // 5120-byte stride and a 3,686,400-byte buffer.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                                          nullptr, nullptr);
            rgba.resize(size_t(frame->width) * size_t(frame->height) * 4);
            uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {frame->width * 4, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            f.convertMs += bench::wallMs() - convert;
            ++f.pictures;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            double decode = bench::wallMs();
            avcodec_send_packet(context, packet);
            f.decodeMs += bench::wallMs() - decode;
            drain();
        }
        av_packet_unref(packet);
    }
    // A null packet puts the decoder into draining, so frames it still holds come out in the final
    // drain.
    avcodec_send_packet(context, nullptr);
    drain();
    f.wallMs = bench::wallMs() - began;
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return f;
}

// Keeps b if a has no pictures, or if b has some and a smaller decode plus convert; upload and
// wall time do not decide. Example: a at 3.0 + 1.0 against b at 2.5 + 1.2 gives 4.0 against 3.7,
// so b.
Figures fastest(const Figures& a, const Figures& b) {
    return a.pictures == 0 || (b.pictures > 0 && b.decodeMs + b.convertMs < a.decodeMs + a.convertMs) ? b : a;
}

}  // namespace

int main() {
    test::TempDir dir;
    std::string clip = dir / "720p.mp4";
    if (!test::runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=s=1280x720:r=30:d=10", "-c:v", "libx264", "-pix_fmt", "yuv420p", clip})) {
        fprintf(stderr, "video_bench: ffmpeg could not make the clip\n");
        return 1;
    }
    // A 16x16 layer presenting into a capture buffer gives the window's GL context a surface; the
    // context is made current before the overlay is created and used.
    platform::CAEAGLLayer layer;
    platform::EAGLCaptureBuffer screen;
    layer.setBounds(16, 16);
    layer.setContentsScale(1);
    layer.setPresentTarget(&screen);
    ScreenMetrics::setViewSize(1, 16, 16);
    auto window = std::make_unique<IOSWindowGLContext>();
    window->makeCurrent();
    window->attachLayerSurface(&layer);
    VideoOverlay overlay;

    Figures best, bestBare;
    for (int run = 0; run < kRuns; ++run) {
        bestBare = fastest(bestBare, bare(clip));
        best = fastest(best, ours(clip, overlay));
    }
    // The overlay's GL objects are released while the window's context still exists and is
    // current.
    overlay.releaseGL();
    if (best.pictures == 0 || bestBare.pictures == 0) {
        fprintf(stderr, "video_bench: no pictures decoded\n");
        return 1;
    }
    auto per = [](double ms, int n) { return ms / n; };
    printf("10 s 1280x720 H.264 at 30/s, per picture (fastest of %d runs):\n", kRuns);
    printf("  ours: %d pictures; decode %.3f ms, convert %.3f ms (decode thread), upload %.3f ms; "
           "main thread wall %.3f ms\n",
           best.pictures, per(best.decodeMs, best.pictures), per(best.convertMs, best.pictures),
           per(best.uploadMs, best.pictures), per(best.wallMs, best.pictures));
    printf("  bare avcodec + sws_scale: %d pictures; decode %.3f ms, convert %.3f ms\n", bestBare.pictures,
           per(bestBare.decodeMs, bestBare.pictures), per(bestBare.convertMs, bestBare.pictures));
    // Only ours has an upload step, so both ratios divide by the same bare decode plus convert;
    // the second adds our upload to the numerator.
    double ratio = (best.decodeMs + best.convertMs) / (bestBare.decodeMs + bestBare.convertMs);
    printf("  decode + convert, ours / bare: %.2fx (target within 1.3x); with the upload: %.2fx\n", ratio,
           (best.decodeMs + best.convertMs + best.uploadMs) / (bestBare.decodeMs + bestBare.convertMs));
    return 0;
}
