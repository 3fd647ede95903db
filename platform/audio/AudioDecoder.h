#pragma once
// The back ends of AudioFileReader: one per decoding library, each delivering signed 16-bit
// interleaved frames at the file's own rate and channel count. Internal to platform/audio.

#include <cstdint>
#include <memory>
#include <string>

namespace velmo::platform {

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    virtual double sampleRate() const = 0;
    virtual uint32_t channels() const = 0;
    // The frame count the file states; 0 when it states none.
    virtual int64_t lengthFrames() const = 0;
    // As AudioFileReader::read.
    virtual long read(int16_t* buffer, uint32_t& frames) = 0;
    // As AudioFileReader::readInPlace, for a decoder whose frames need no conversion (status in
    // `status`); false when it has none to give in place, and the reader decodes into a block.
    virtual bool readInPlace(const void*& /*data*/, uint32_t& /*frames*/, long& /*status*/) { return false; }
    virtual long seek(int64_t frame) = 0;
    virtual const char* name() const = 0;
};

// Each answers null with the status when its library cannot read the file.
std::unique_ptr<AudioDecoder> openSndfileDecoder(const std::string& path, long& status);
std::unique_ptr<AudioDecoder> openFfmpegDecoder(const std::string& path, long& status);

}  // namespace velmo::platform
