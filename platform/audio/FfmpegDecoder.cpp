// The FFmpeg back end of AudioFileReader, for what libsndfile cannot read (AAC in MP4/M4A above
// all): libavformat demuxes the best audio stream, libavcodec decodes it and libswresample turns
// each decoded frame into 16-bit interleaved samples at the rate and channel count the stream
// declared (a frame that differs, as the first frames of some AAC streams do, is converted).
//
// The length is the container's figure. Reads deliver what the decoder gives until its end, so a
// stream that holds less than its header says ends early and never pads. A packet the decoder
// rejects is skipped, as players do; a long run of them is a decode error. A seek lands on the
// packet before the target and drops the decoded frames up to it, so it is exact wherever the
// stream carries time stamps.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/ffmpeg/FfmpegLibrary.h"
#include "platform/ffmpeg/FfmpegLocalInput.h"

namespace velmo::platform {

namespace {

// Packets the decoder may reject in a row before the stream counts as broken.
constexpr int kMaxRejectedPackets = 64;

class FfmpegDecoder final : public AudioDecoder {
public:
    explicit FfmpegDecoder(const FfmpegLibrary& av) : av(av) {}

    ~FfmpegDecoder() override {
        av.swr_free(&resampler);
        av.av_channel_layout_uninit(&resamplerInLayout);
        av.av_channel_layout_uninit(&outLayout);
        av.av_frame_free(&frame);
        av.av_packet_free(&packet);
        av.avcodec_free_context(&codec);
        av.avformat_close_input(&format);
    }

    // Opens the file's best audio stream and its decoder; false when any step fails.
    bool open(const std::string& path) {
        if (openLocalMediaFile(av, &format, path, "Sound") < 0)
            return false;
        if (av.avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        streamIndex = av.av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || !decoder)
            return false;
        stream = format->streams[streamIndex];
        codec = av.avcodec_alloc_context3(decoder);
        if (!codec || av.avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
            av.avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        packet = av.av_packet_alloc();
        frame = av.av_frame_alloc();
        if (!packet || !frame)
            return false;
        rate = stream->codecpar->sample_rate > 0 ? stream->codecpar->sample_rate : codec->sample_rate;
        channelCount = stream->codecpar->ch_layout.nb_channels > 0
                           ? uint32_t(stream->codecpar->ch_layout.nb_channels)
                           : uint32_t(std::max(codec->ch_layout.nb_channels, 0));
        if (channelCount > 0)
            av.av_channel_layout_default(&outLayout, int(channelCount));
        if (rate > 0) {
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                length = av.av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
            else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
                length = av.av_rescale(format->duration, rate, AV_TIME_BASE);
        }
        return true;
    }

    double sampleRate() const override { return rate; }
    uint32_t channels() const override { return channelCount; }
    int64_t lengthFrames() const override { return length; }
    const char* name() const override { return "ffmpeg"; }

    long read(int16_t* buffer, uint32_t& frames) override {
        uint32_t wanted = frames;
        uint32_t got = 0;
        while (got < wanted) {
            size_t available = (pending.size() - pendingOffset) / channelCount;
            if (available > 0) {
                size_t take = std::min<size_t>(available, wanted - got);
                std::memcpy(buffer + size_t(got) * channelCount, pending.data() + pendingOffset,
                            take * channelCount * sizeof(int16_t));
                pendingOffset += take * channelCount;
                got += uint32_t(take);
                continue;
            }
            if (ended)
                break;
            long status = decodeMore();
            if (status != kAudioFileOK) {
                frames = got;
                return status;
            }
        }
        frames = got;
        return kAudioFileOK;
    }

    long seek(int64_t target) override {
        int64_t startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        int64_t timestamp = startTime + av.av_rescale_q(target, AVRational{1, rate}, stream->time_base);
        if (av.av_seek_frame(format, streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
            return kAudioFileSeekFailed;
        av.avcodec_flush_buffers(codec);
        av.swr_free(&resampler);
        pending.clear();
        pendingOffset = 0;
        inputEnded = false;
        ended = false;
        seekTarget = target;
        return kAudioFileOK;
    }

private:
    // Appends the samples of one more decoded frame (or the resampler's tail at the end) to
    // pending; sets `ended` when the decoder has nothing more.
    long decodeMore() {
        int rejected = 0;
        for (;;) {
            int result = av.avcodec_receive_frame(codec, frame);
            if (result == 0) {
                long status = convertFrame();
                av.av_frame_unref(frame);
                if (status != kAudioFileOK || pending.size() > pendingOffset)
                    return status;
                continue;
            }
            if (result == AVERROR_EOF) {
                ended = true;
                return drainResampler();
            }
            if (result != AVERROR(EAGAIN))
                return kAudioFileDecodeError;
            if (inputEnded)
                return kAudioFileDecodeError;
            result = av.av_read_frame(format, packet);
            if (result < 0) {
                // The end of the input, or input that breaks off: the decoder gives what it holds.
                inputEnded = true;
                av.avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index != streamIndex) {
                av.av_packet_unref(packet);
                continue;
            }
            result = av.avcodec_send_packet(codec, packet);
            av.av_packet_unref(packet);
            if (result < 0 && result != AVERROR(EAGAIN) && ++rejected > kMaxRejectedPackets)
                return kAudioFileDecodeError;
            if (result >= 0)
                rejected = 0;
        }
    }

    // The resampler for the frame's own format, made again when the format changes.
    bool prepareResampler() {
        AVChannelLayout inLayout{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0) {
            if (frame->ch_layout.nb_channels <= 0)
                return false;
            av.av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
        } else if (av.av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
            return false;
        }
        bool same = resampler && frame->format == resamplerInFormat &&
                    frame->sample_rate == resamplerInRate &&
                    av.av_channel_layout_compare(&inLayout, &resamplerInLayout) == 0;
        if (same) {
            av.av_channel_layout_uninit(&inLayout);
            return true;
        }
        av.swr_free(&resampler);
        av.av_channel_layout_uninit(&resamplerInLayout);
        resamplerInLayout = inLayout;
        resamplerInFormat = frame->format;
        resamplerInRate = frame->sample_rate > 0 ? frame->sample_rate : rate;
        if (av.swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &resamplerInLayout,
                                   AVSampleFormat(resamplerInFormat), resamplerInRate, 0, nullptr) < 0 ||
            av.swr_init(resampler) < 0) {
            av.swr_free(&resampler);
            return false;
        }
        return true;
    }

    long convertFrame() {
        if (frame->nb_samples <= 0)
            return kAudioFileOK;
        if (!prepareResampler())
            return kAudioFileDecodeError;
        int converted = appendConverted(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (converted < 0)
            return kAudioFileDecodeError;
        dropBeforeSeekTarget(pending.size() - size_t(converted) * channelCount, converted);
        return kAudioFileOK;
    }

    // Converts `samples` samples of `input` (null: what the resampler still holds) to the end of
    // pending; the frames appended, or a negative error.
    int appendConverted(const uint8_t** input, int samples) {
        int capacity = av.swr_get_out_samples(resampler, samples);
        if (capacity <= 0)
            return 0;
        compactPending();
        size_t base = pending.size();
        pending.resize(base + size_t(capacity) * channelCount);
        uint8_t* out = reinterpret_cast<uint8_t*>(pending.data() + base);
        int converted = av.swr_convert(resampler, &out, capacity, input, samples);
        pending.resize(base + size_t(std::max(converted, 0)) * channelCount);
        return converted;
    }

    // After a seek: the first frame tells where decoding resumed; the frames before the target
    // are dropped.
    void dropBeforeSeekTarget(size_t base, int converted) {
        if (seekTarget < 0)
            return;
        int64_t timestamp = frame->best_effort_timestamp;
        int64_t startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        int64_t at = timestamp == AV_NOPTS_VALUE
                         ? seekTarget
                         : av.av_rescale_q(timestamp - startTime, stream->time_base, AVRational{1, rate});
        int64_t drop = std::clamp<int64_t>(seekTarget - at, 0, converted);
        pending.erase(pending.begin() + std::ptrdiff_t(base),
                      pending.begin() + std::ptrdiff_t(base + size_t(drop) * channelCount));
        seekTarget = drop < converted || at >= seekTarget ? -1 : seekTarget;
    }

    long drainResampler() {
        if (resampler)
            appendConverted(nullptr, 0);
        return kAudioFileOK;
    }

    void compactPending() {
        if (pendingOffset == 0)
            return;
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(pendingOffset));
        pendingOffset = 0;
    }

    const FfmpegLibrary& av;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* resampler = nullptr;
    AVChannelLayout resamplerInLayout{};
    AVChannelLayout outLayout{};
    int resamplerInFormat = -1;
    int resamplerInRate = 0;
    int streamIndex = -1;
    int rate = 0;
    uint32_t channelCount = 0;
    int64_t length = 0;
    int64_t seekTarget = -1;
    std::vector<int16_t> pending;
    size_t pendingOffset = 0;
    bool inputEnded = false;
    bool ended = false;
};

}  // namespace

std::unique_ptr<AudioDecoder> openFfmpegDecoder(const std::string& path, long& status) {
    const FfmpegLibrary* av = ffmpeg();
    if (!av) {
        status = kAudioFileUnknownFormat;
        return nullptr;
    }
    auto decoder = std::make_unique<FfmpegDecoder>(*av);
    if (!decoder->open(path)) {
        status = kAudioFileUnknownFormat;
        return nullptr;
    }
    status = kAudioFileOK;
    return decoder;
}

}  // namespace velmo::platform
