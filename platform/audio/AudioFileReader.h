#pragma once
// Stands for AudioToolbox's ExtAudioFile as the audio engine reads sound files with it: open a
// file by path, ask its data format and its length in frames, set the client format to signed
// 16-bit interleaved PCM, read frames in that format, and seek to a frame. Decoding runs on
// libsndfile (WAV, OGG Vorbis, MP3, FLAC, CAF and the other formats it knows); a file libsndfile
// refuses (AAC in M4A among them) is tried with FFmpeg, which converts to 16-bit through
// libswresample.
//
// What it leaves out: writing, conversion of the sample rate or the channel count (the engine
// always asks for the file's own rate and channels; any other client format is refused), and
// the other properties of ExtAudioFile. Lengths come from the file's header: exact for
// libsndfile, the container's figure for FFmpeg, whose reads stop at the true end, which may come
// a little earlier or later than that figure would say (reads never return more than the stream
// holds).
//
// Every operation answers a status, 0 for success, as ExtAudioFile answers an OSStatus; the
// codes below are this layer's own. A reader belongs to one thread at a time; readers of one
// file on different threads are independent.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo::platform {

// Statuses of the reader's operations.
enum AudioFileStatus : long {
    kAudioFileOK = 0,
    kAudioFileNotReadable = -1,        // no such file, or it cannot be read
    kAudioFileUnknownFormat = -2,      // no decoder recognises the bytes
    kAudioFileBadFormat = -3,          // recognised, but without a rate, channels or frames
    kAudioFileClientFormatRefused = -4,
    kAudioFileDecodeError = -5,        // the bytes stop making sense part way
    kAudioFileSeekFailed = -6,
    kAudioFileNotReady = -7,           // read before the client format was set
};

// The fields of an AudioStreamBasicDescription that describe linear PCM.
struct AudioStreamFormat {
    double sampleRate = 0;
    uint32_t formatId = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
};

// 'lpcm': linear PCM.
inline constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D;
// Signed integer samples, packed (no padding bits).
inline constexpr uint32_t kLinearPCMFormatFlagIsSignedInteger = 1u << 2;
inline constexpr uint32_t kLinearPCMFormatFlagIsPacked = 1u << 3;

// Signed 16-bit interleaved PCM at the rate and channel count given: the only client format.
AudioStreamFormat signed16InterleavedFormat(double sampleRate, uint32_t channels);

// Which decoder opens the file: libsndfile first and FFmpeg for what it refuses, or one alone
// (tests and the fuzz target reach each back end this way).
enum class AudioDecoderChoice { Automatic, Sndfile, Ffmpeg };

class AudioDecoder;

class AudioFileReader {
public:
    // Opens the file; null with the status in `status` when no decoder can read it.
    static std::unique_ptr<AudioFileReader> open(const std::string& path, long& status,
                                                 AudioDecoderChoice choice = AudioDecoderChoice::Automatic);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // The file's own format: its rate and channel count, 16 bits a sample, as PCM.
    long getFileDataFormat(AudioStreamFormat& format) const;
    // The format reads deliver. Only signed16InterleavedFormat of the file's rate and channels is
    // accepted; anything else answers kAudioFileClientFormatRefused and changes nothing.
    long setClientDataFormat(const AudioStreamFormat& format);
    // The length in frames as the file states it (see the top of this file).
    long getFileLengthFrames(int64_t& frames) const;
    // Reads up to `frames` frames into `buffer` (frames × channels samples); `frames` answers how
    // many were read, 0 at the end of the file. A decode error answers its status with the frames
    // decoded before it.
    long read(int16_t* buffer, uint32_t& frames);
    // As read, but the frames stay with the reader: `data` points at them, valid until the next
    // read, seek or the reader's end. For a caller that passes them on to a copy of its own (an
    // OpenAL buffer): a 16-bit PCM file of this machine's byte order is not copied on the way at
    // all, any other is decoded into a block the reader keeps.
    long readInPlace(const void*& data, uint32_t& frames);
    // The next read starts at `frame` (from the start of the file).
    long seek(int64_t frame);

    // Which back end decodes this file: "sndfile" or "ffmpeg".
    const char* decoderName() const;

private:
    explicit AudioFileReader(std::unique_ptr<AudioDecoder> decoder);

    std::unique_ptr<AudioDecoder> decoder;
    bool clientFormatSet = false;
    // What readInPlace decodes into, for a decoder that has no frames in place.
    std::vector<int16_t> block;
};

}  // namespace velmo::platform
