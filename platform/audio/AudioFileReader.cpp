/*
 * Opens a sound file through one of two decoders and presents it as signed 16-bit interleaved PCM.
 * open first checks that the path is a regular file it can read. It then tries libsndfile, FFmpeg,
 * or the one back end chosen, and refuses a decoder without a finite rate of at least 1 and at
 * least one channel. After that, setClientDataFormat must accept the file's own format before read
 * or readInPlace deliver any frames. Every format the reader reports or accepts is built by
 * signed16InterleavedFormat from the decoder's rate and channel count.
 */
#include "platform/audio/AudioFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "platform/audio/AudioDecoder.h"

namespace velmo::platform {

namespace {

// A regular file this process can open for reading. Both libraries would also open a folder or a
// pipe and fail in ways that say less.
bool isReadableFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // fstat works on the descriptor just opened, so the type checked is that of the same file,
    // even if the path changes in between.
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

// A decoder that opened the file but describes no playable stream is refused here, once for
// both back ends.
bool describesPlayableStream(const AudioDecoder& decoder) {
    double rate = decoder.sampleRate();
    // isfinite is needed because an infinite rate would pass rate >= 1; a NaN fails both tests.
    return std::isfinite(rate) && rate >= 1 && decoder.channels() >= 1;
}

}  // namespace

AudioStreamFormat signed16InterleavedFormat(double sampleRate, uint32_t channels) {
    AudioStreamFormat format;
    format.sampleRate = sampleRate;
    format.formatId = kAudioFormatLinearPCM;
    format.formatFlags = kLinearPCMFormatFlagIsSignedInteger | kLinearPCMFormatFlagIsPacked;
    // For 44100 Hz stereo, 2 bytes × 2 channels gives 4 bytes a frame, and with one frame a
    // packet, 4 bytes a packet.
    format.bytesPerPacket = 2 * channels;
    format.framesPerPacket = 1;
    format.bytesPerFrame = 2 * channels;
    format.channelsPerFrame = channels;
    format.bitsPerChannel = 16;
    return format;
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path, long& status,
                                                       AudioDecoderChoice choice) {
    if (!isReadableFile(path)) {
        status = kAudioFileNotReadable;
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> decoder;
    status = kAudioFileUnknownFormat;
    if (choice != AudioDecoderChoice::Ffmpeg)
        decoder = openSndfileDecoder(path, status);
    // When FFmpeg is tried after libsndfile fails, its status replaces libsndfile's, so a failure
    // reports the status of the last back end tried.
    if (!decoder && choice != AudioDecoderChoice::Sndfile)
        decoder = openFfmpegDecoder(path, status);
    if (!decoder)
        return nullptr;
    if (!describesPlayableStream(*decoder)) {
        status = kAudioFileBadFormat;
        return nullptr;
    }
    status = kAudioFileOK;
    return std::unique_ptr<AudioFileReader>(new AudioFileReader(std::move(decoder)));
}

AudioFileReader::AudioFileReader(std::unique_ptr<AudioDecoder> decoder)
    : decoder(std::move(decoder)) {}

AudioFileReader::~AudioFileReader() = default;

long AudioFileReader::getFileDataFormat(AudioStreamFormat& format) const {
    format = signed16InterleavedFormat(decoder->sampleRate(), decoder->channels());
    return kAudioFileOK;
}

long AudioFileReader::setClientDataFormat(const AudioStreamFormat& format) {
    AudioStreamFormat own = signed16InterleavedFormat(decoder->sampleRate(), decoder->channels());
    // The comparison is field by field against a format built the same way, so the double rate
    // compares exactly only when the caller took it from getFileDataFormat.
    bool same = format.sampleRate == own.sampleRate && format.formatId == own.formatId &&
                format.formatFlags == own.formatFlags && format.bytesPerPacket == own.bytesPerPacket &&
                format.framesPerPacket == own.framesPerPacket &&
                format.bytesPerFrame == own.bytesPerFrame &&
                format.channelsPerFrame == own.channelsPerFrame &&
                format.bitsPerChannel == own.bitsPerChannel;
    if (!same)
        return kAudioFileClientFormatRefused;
    // Nothing clears the flag again, so a later refused call leaves reads enabled.
    clientFormatSet = true;
    return kAudioFileOK;
}

long AudioFileReader::getFileLengthFrames(int64_t& frames) const {
    frames = decoder->lengthFrames();
    // A file that states no length gets kAudioFileBadFormat, with frames still written as 0.
    return frames > 0 ? kAudioFileOK : kAudioFileBadFormat;
}

long AudioFileReader::read(int16_t* buffer, uint32_t& frames) {
    if (!clientFormatSet) {
        frames = 0;
        return kAudioFileNotReady;
    }
    // A request for zero frames returns before the decoder, so the decoder never sees an empty
    // read.
    if (frames == 0)
        return kAudioFileOK;
    return decoder->read(buffer, frames);
}

long AudioFileReader::readInPlace(const void*& data, uint32_t& frames) {
    data = nullptr;
    if (!clientFormatSet) {
        frames = 0;
        return kAudioFileNotReady;
    }
    long status = kAudioFileOK;
    // A decoder that holds the frames in place returns true and sets data, frames and status
    // itself. A request for zero frames returns with data null.
    if (frames == 0 || decoder->readInPlace(data, frames, status))
        return status;
    // The block is sized for the request, so 1024 stereo frames need 2048 samples. The same block
    // is reused by the next call, which is why data stays valid only until then.
    block.resize(size_t(frames) * decoder->channels());
    data = block.data();
    return decoder->read(block.data(), frames);
}

long AudioFileReader::seek(int64_t frame) {
    // Only negative frames are refused here; a frame past the end is left for the decoder to
    // refuse or accept.
    if (frame < 0)
        return kAudioFileSeekFailed;
    return decoder->seek(frame);
}

const char* AudioFileReader::decoderName() const {
    return decoder->name();
}

}  // namespace velmo::platform
