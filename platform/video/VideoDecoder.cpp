/*
 * Runs the file's demux-and-decode loop on a thread of its own and serves the main thread's
 * picture and sound requests from queues guarded by one mutex. run opens the file and decoders,
 * publishes the stream facts and posts Ready. It then waits on consumed until wantsMore, a seek or
 * a stop lets it go on, reads one packet and decodes it through keepPicture or keepSound, which
 * convert, append under the lock and signal produced. takePicture and readSound wait on produced
 * and signal consumed after taking. seekSerial numbers each seek so that work decoded before it is
 * dropped.
 */
#include "platform/video/VideoDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/ffmpeg/FfmpegLibrary.h"
#include "platform/ffmpeg/FfmpegLocalInput.h"
#include "platform/foundation/MainQueue.h"

namespace velmo::platform {

namespace {

// How far the thread decodes ahead. Pictures: a few frames (a 720p picture is 3.7 MB). Sound:
// half a second; while sound runs short the picture queue may grow to kPictureLimit, and while
// no picture waits the sound may grow to kSoundLimit, so a file whose streams are interleaved
// loosely still plays.
constexpr size_t kPicturesAhead = 6;
constexpr size_t kPictureLimit = 24;
// At 44100 Hz these are 22050, 11025 and 176400 stereo frames; the queue holds samples, so
// wantsMore divides by kSoundChannels before comparing.
constexpr size_t kSoundAhead = VideoDecoder::kSoundRate / 2;
constexpr size_t kSoundLow = VideoDecoder::kSoundRate / 4;
constexpr size_t kSoundLimit = VideoDecoder::kSoundRate * 4;
// A picture counts as due when its time is within this of the asked time.
constexpr double kSameTime = 1e-6;

// Monotonic time elapsed since `start`, in nanoseconds, summed into the Costs totals.
int64_t nanosSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The FFmpeg objects, owned by the decode thread alone.
struct VideoDecoder::Demuxer {
    explicit Demuxer(const FfmpegLibrary& av) : av(av) {}

    const FfmpegLibrary& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    double start = 0;          // the file's first time stamp, seconds
    double frameSeconds = 0;   // one picture's time when the stream has a rate
    AVRational videoBase{0, 1};
    AVRational audioBase{0, 1};

    // run frees some contexts early through the same address-taking calls, which leave those
    // fields null, and these FFmpeg free calls accept null, so whatever was opened is released
    // once.
    ~Demuxer() {
        av.swr_free(&resampler);
        av.sws_freeContext(scaler);
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&video);
        av.avcodec_free_context(&audio);
        av.avformat_close_input(&format);
    }

    // The stream's decoder, opened; null when it cannot be.
    AVCodecContext* openDecoder(int index) {
        // Builds the decoder from the stream's codec parameters; if any step fails, the half-built
        // context is freed and null is returned, which run treats as "no such stream".
        AVStream* stream = format->streams[index];
        const AVCodec* codec = av.avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            return nullptr;
        AVCodecContext* context = av.avcodec_alloc_context3(codec);
        if (!context || av.avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
            av.avcodec_open2(context, codec, nullptr) < 0) {
            av.avcodec_free_context(&context);
            return nullptr;
        }
        return context;
    }

    bool openResampler() {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // A layout with no channels gets a mono default, so the resampler has an input layout to
        // map to stereo.
        if (audio->ch_layout.nb_channels <= 0)
            av.av_channel_layout_default(&audio->ch_layout, 1);
        // Output is fixed to interleaved 16-bit stereo at kSoundRate whatever the input rate or
        // format; keepSound sizes its buffer on that layout.
        if (av.swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &audio->ch_layout,
                                   audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0)
            return false;
        return av.swr_init(resampler) >= 0;
    }
};

// The picture side is clamped to at least 16; `alive` is shared with every posted report.
VideoDecoder::VideoDecoder(std::string path, int maxPictureSide)
    : path(std::move(path)), maxSide(std::max(maxPictureSide, 16)), alive(std::make_shared<bool>(true)) {}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock so the thread's wait predicate sees it; both condition variables are
        // woken because the thread waits on consumed and the player on produced.
        stopping = true;
    }
    consumed.notify_all();
    produced.notify_all();
    if (thread.joinable())
        thread.join();
    *alive = false;
}

void VideoDecoder::start(std::function<void(Event)> onEvent) {
    listener = std::move(onEvent);
    // The listener is stored before the thread exists, so no report can run without it.
    thread = std::thread(&VideoDecoder::run, this);
}

void VideoDecoder::post(Event event) {
    // The shared_ptr copy keeps the flag alive past the decoder; `this` is used only while the
    // flag is true.
    MainQueue::post([alive = alive, this, event] {
        if (*alive && listener)
            listener(event);
    });
}

// ---- The player's side ----------------------------------------------------------------------------

void VideoDecoder::seek(double seconds) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Clearing here keeps takePicture and readSound from returning anything from before the
        // seek; the new serial makes the thread drop whatever it is converting.
        pictures.clear();
        sound.clear();
        seekPending = true;
        seekTarget = std::max(seconds, 0.0);
        ++seekSerial;
        // Reopens the thread's wait, which sleeps while atEnd is set.
        atEnd = false;
    }
    consumed.notify_all();
}

void VideoDecoder::discardSound() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Stays set (seek does not clear it): readSound stops waiting and wantsMore ignores the
        // sound queue from now on.
        soundDiscarded = true;
        sound.clear();
    }
    consumed.notify_all();
}

bool VideoDecoder::takePicture(double seconds, VideoPicture& out, int waitMillis) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMillis);
    std::unique_lock<std::mutex> lock(mutex);
    bool found = false;
    for (;;) {
        // Each due picture is moved into `out` in turn, so the latest due one is left; for
        // example, times 0.00, 0.04 and 0.08 asked at 0.05 leave `out` at 0.04 and 0.08 queued,
        // and the call returns true without waiting.
        while (!pictures.empty() && pictures.front().time <= seconds + kSameTime) {
            // The buffer `out` held goes back for keepPicture to reuse, up to kPicturesAhead
            // spares.
            if (out.rgba.capacity() > 0 && spareBuffers.size() < kPicturesAhead)
                spareBuffers.push_back(std::move(out.rgba));
            out = std::move(pictures.front());
            pictures.pop_front();
            found = true;
        }
        if (found)
            consumed.notify_all();
        // A waiting picture after the time means every due one was taken.
        if (!pictures.empty() || atEnd || stopping || videoStream < 0)
            return found;
        // No predicate here: a wakeup loops back to take and recheck, and the fixed deadline
        // bounds the whole wait.
        if (produced.wait_until(lock, deadline) == std::cv_status::timeout)
            return found;
    }
}

size_t VideoDecoder::readSound(int16_t* out, size_t frames, int waitMillis) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMillis);
    std::unique_lock<std::mutex> lock(mutex);
    // On timeout it returns what is there; for example, 512 frames asks 1024 samples, and if only
    // 600 are queued it copies 600 and returns 300.
    produced.wait_until(lock, deadline, [&] {
        return sound.size() >= frames * kSoundChannels || atEnd || stopping || soundStream < 0 || soundDiscarded;
    });
    size_t samples = std::min(sound.size(), frames * kSoundChannels);
    std::copy_n(sound.begin(), samples, out);
    sound.erase(sound.begin(), sound.begin() + std::ptrdiff_t(samples));
    // Unlocked before the notify so the woken thread does not block at once on the mutex.
    lock.unlock();
    consumed.notify_all();
    return samples / kSoundChannels;
}

bool VideoDecoder::drained() {
    std::lock_guard<std::mutex> lock(mutex);
    // After a seek atEnd is false, so this stays false until the thread reaches the end again.
    return atEnd && pictures.empty() && sound.empty();
}

bool VideoDecoder::soundDrained() {
    std::lock_guard<std::mutex> lock(mutex);
    return atEnd && sound.empty();
}

VideoDecoder::Costs VideoDecoder::costs() {
    std::lock_guard<std::mutex> lock(mutex);
    return spent;
}

// ---- The decode thread ----------------------------------------------------------------------------

bool VideoDecoder::wantsMore() const {
    // Rule by rule: both queues under their targets; sound under kSoundLow while pictures stay
    // under kPictureLimit; or no picture waiting while sound is under kSoundLimit. Example: 6
    // pictures and 5000 sound frames fail the first rule and pass the second.
    const bool video = videoStream >= 0, audio = soundStream >= 0 && !soundDiscarded;
    const size_t soundFrames = sound.size() / kSoundChannels;
    if ((!video || pictures.size() < kPicturesAhead) && (!audio || soundFrames < kSoundAhead))
        return true;
    if (audio && soundFrames < kSoundLow && pictures.size() < kPictureLimit)
        return true;
    return video && pictures.empty() && soundFrames < kSoundLimit;
}

void VideoDecoder::run() {
    // Setting atEnd lets waiting takePicture and readSound calls return at once instead of timing
    // out.
    auto fail = [&](Event event) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            atEnd = true;
        }
        produced.notify_all();
        post(event);
    };
    const FfmpegLibrary* library = ffmpeg();
    if (!library) {
        fail(Event::Failed);
        return;
    }
    const FfmpegLibrary& av = *library;
    Demuxer d(av);
    if (openLocalMediaFile(av, &d.format, path, "Video") < 0 ||
        av.avformat_find_stream_info(d.format, nullptr) < 0) {
        fail(Event::Failed);
        return;
    }
    int video = av.av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The sound stream is chosen as related to the video stream found.
    int audio = av.av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    if (video >= 0 && !(d.video = d.openDecoder(video)))
        video = -1;
    // A video stream without a size or pixel format is dropped, leaving sound only.
    if (video >= 0 && (d.video->width <= 0 || d.video->height <= 0 || d.video->pix_fmt == AV_PIX_FMT_NONE)) {
        av.avcodec_free_context(&d.video);
        video = -1;
    }
    if (audio >= 0 && (!(d.audio = d.openDecoder(audio)) || !d.openResampler())) {
        av.avcodec_free_context(&d.audio);
        audio = -1;
    }
    d.packet = av.av_packet_alloc();
    d.frame = av.av_frame_alloc();
    if ((video < 0 && audio < 0) || !d.packet || !d.frame) {
        fail(Event::Failed);
        return;
    }
    // The start time is in AV_TIME_BASE units; timeOf subtracts it so that times count from the
    // file's start.
    d.start = d.format->start_time != AV_NOPTS_VALUE ? double(d.format->start_time) / AV_TIME_BASE : 0;
    double seconds = d.format->duration != AV_NOPTS_VALUE ? double(d.format->duration) / AV_TIME_BASE : 0;
    int width = 0, height = 0;
    if (video >= 0) {
        AVStream* stream = d.format->streams[video];
        d.videoBase = stream->time_base;
        AVRational rate = av.av_guess_frame_rate(d.format, stream, nullptr);
        // The frame length is the inverse of the rate, e.g. 30000/1001 gives about 0.0334 s; it is
        // 0 when the rate is unknown.
        d.frameSeconds = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0;
        width = d.video->width;
        height = d.video->height;
        if (width > maxSide || height > maxSide) {
            // For example, 1920x1080 with maxSide 1024 gives scale min(0.533, 0.948) = 0.533 and
            // 1024x576.
            double scale = std::min(double(maxSide) / width, double(maxSide) / height);
            width = std::max(1, int(std::lround(width * scale)));
            height = std::max(1, int(std::lround(height * scale)));
        }
    }
    if (audio >= 0)
        d.audioBase = d.format->streams[audio]->time_base;
    {
        // Published under the lock before Ready; the header's accessors read these fields only
        // after it.
        std::lock_guard<std::mutex> lock(mutex);
        durationSeconds = std::max(seconds, 0.0);
        videoStream = video;
        soundStream = audio;
        outWidth = width;
        outHeight = height;
    }
    post(Event::Ready);

    // The seek number this thread works for; it starts equal to seekSerial's initial 0.
    uint64_t serial = 0;
    double skipUntil = 0;
    std::vector<int16_t> converted;
    auto timeOf = [&](int64_t stamp, AVRational base) {
        // A missing stamp gives -1, which the skip checks treat as "keep".
        return stamp == AV_NOPTS_VALUE ? -1.0 : stamp * av_q2d(base) - d.start;
    };
    auto keepPicture = [&](AVFrame* frame) {
        double t = timeOf(frame->best_effort_timestamp, d.videoBase);
        // This drops pictures that end by the seek target. With skipUntil 10 and frameSeconds
        // 0.04, the picture at 9.96 ends at 10.0 and is dropped, while the one at 9.98 is kept to
        // show at 10. With no known rate, every picture is kept.
        if (t >= 0 && t + d.frameSeconds <= skipUntil + kSameTime && d.frameSeconds > 0)
            return;
        auto began = std::chrono::steady_clock::now();
        // The cached context is reused while the frame's size and format stay the same.
        d.scaler = av.sws_getCachedContext(d.scaler, frame->width, frame->height, AVPixelFormat(frame->format), width,
                                           height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!d.scaler)
            return;
        VideoPicture picture;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!spareBuffers.empty()) {
                picture.rgba = std::move(spareBuffers.back());
                spareBuffers.pop_back();
            }
        }
        picture.time = std::max(t, 0.0);
        picture.duration = d.frameSeconds;
        picture.width = width;
        picture.height = height;
        // A reused buffer of the same size is not reallocated.
        picture.rgba.resize(size_t(width) * size_t(height) * 4);
        uint8_t* planes[4] = {picture.rgba.data(), nullptr, nullptr, nullptr};
        // Rows are packed tightly at 4 bytes per pixel, with no padding.
        int strides[4] = {width * 4, 0, 0, 0};
        av.sws_scale(d.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        int64_t convertNanos = nanosSince(began);
        {
            std::lock_guard<std::mutex> lock(mutex);
            spent.convertNanos += convertNanos;
            ++spent.pictures;
            // The cost is counted even for a picture dropped because a seek came in during the
            // conversion.
            if (serial != seekSerial)
                return;
            pictures.push_back(std::move(picture));
        }
        produced.notify_all();
    };
    // Converts a decoded sound frame (null: what the resampler still holds) and queues it.
    auto keepSound = [&](AVFrame* frame) {
        // Null asks for what the resampler still holds after the last input.
        int room = av.swr_get_out_samples(d.resampler, frame ? frame->nb_samples : 0);
        if (room <= 0)
            return;
        converted.resize(size_t(room) * kSoundChannels);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted.data())};
        int got = frame ? av.swr_convert(d.resampler, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                         frame->nb_samples)
                        : av.swr_convert(d.resampler, out, room, nullptr, 0);
        if (got <= 0)
            return;
        size_t skip = 0;
        double t = frame ? timeOf(frame->best_effort_timestamp, d.audioBase) : -1;
        // The input frame's time decides how much output to trim; for example, a frame at 9.9 with
        // skipUntil 10.0 skips lround(0.1 * 44100) = 4410 frames.
        if (t >= 0 && t < skipUntil)
            skip = std::min(size_t(got), size_t(std::lround((skipUntil - t) * kSoundRate)));
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (serial != seekSerial || soundDiscarded)
                return;
            sound.insert(sound.end(), converted.begin() + std::ptrdiff_t(skip * kSoundChannels),
                         converted.begin() + std::ptrdiff_t(size_t(got) * kSoundChannels));
        }
        produced.notify_all();
    };
    // Sends a packet (null: the end) and keeps every frame the decoder gives back.
    auto decode = [&](AVCodecContext* codec, const AVPacket* packet, bool isVideo) {
        auto began = std::chrono::steady_clock::now();
        int64_t converting = 0;
        // A null packet puts the decoder in draining mode; its error is ignored so the frames it
        // still holds are received.
        if (av.avcodec_send_packet(codec, packet) < 0 && packet)
            return;  // a packet the decoder rejects is skipped, as players do
        while (av.avcodec_receive_frame(codec, d.frame) >= 0) {
            auto convertBegan = std::chrono::steady_clock::now();
            if (isVideo)
                keepPicture(d.frame);
            else
                keepSound(d.frame);
            converting += nanosSince(convertBegan);
            av.av_frame_unref(d.frame);
        }
        if (isVideo) {
            // Decode time excludes conversion, and only video is counted.
            int64_t decodeNanos = nanosSince(began) - converting;
            std::lock_guard<std::mutex> lock(mutex);
            spent.decodeNanos += decodeNanos;
        }
    };

    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // At the end, the thread sleeps until a seek or a stop.
            consumed.wait(lock, [&] { return stopping || seekPending || (!atEnd && wantsMore()); });
            if (stopping)
                break;
            if (seekPending) {
                seekPending = false;
                serial = seekSerial;
                skipUntil = seekTarget;
                lock.unlock();
                // The target is in AV_TIME_BASE units; for example, 10 s with start 0 is 10000000,
                // and the seek goes back to the key frame before it.
                int64_t target = int64_t((skipUntil + d.start) * AV_TIME_BASE);
                av.av_seek_frame(d.format, -1, target, AVSEEK_FLAG_BACKWARD);
                if (d.video)
                    av.avcodec_flush_buffers(d.video);
                if (d.audio) {
                    av.avcodec_flush_buffers(d.audio);
                    // Closing and reinitialising the resampler drops samples it held from before
                    // the seek.
                    av.swr_close(d.resampler);
                    av.swr_init(d.resampler);
                }
                // Loops back to the wait, which passes now that the queues are empty.
                continue;
            }
        }
        int read = av.av_read_frame(d.format, d.packet);
        if (read < 0) {
            // The end, or a file that breaks off: what the decoders hold comes out first.
            if (d.video)
                decode(d.video, nullptr, true);
            if (d.audio) {
                decode(d.audio, nullptr, false);
                keepSound(nullptr);
            }
            // Flushing takes the decoders out of draining mode, so they decode again after a later
            // seek.
            if (d.video)
                av.avcodec_flush_buffers(d.video);
            if (d.audio)
                av.avcodec_flush_buffers(d.audio);
            bool current = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // An end reached while a newer seek arrived is not reported; the loop handles the
                // seek instead.
                current = serial == seekSerial && !seekPending;
                if (current)
                    atEnd = true;
            }
            produced.notify_all();
            // Any read error other than the end of file means the file broke off.
            if (current && read != AVERROR_EOF)
                post(Event::FailedToPlayToEnd);
            continue;
        }
        // Packets of other streams are only released.
        if (read >= 0 && d.packet->stream_index == video)
            decode(d.video, d.packet, true);
        else if (read >= 0 && d.packet->stream_index == audio)
            decode(d.audio, d.packet, false);
        av.av_packet_unref(d.packet);
    }
}

}  // namespace velmo::platform
