// The libsndfile back end of AudioFileReader: libsndfile converts every format it reads to 16-bit
// itself (floating-point data taken as normalised to +-1), and its frame counts and seeks are
// exact.

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/SndfileLibrary.h"

namespace velmo::platform {

namespace {

class SndfileDecoder final : public AudioDecoder {
public:
    SndfileDecoder(SNDFILE* file, const SF_INFO& info) : file(file), info(info) {}
    ~SndfileDecoder() override { sndfile()->sf_close(file); }

    double sampleRate() const override { return info.samplerate; }
    uint32_t channels() const override { return info.channels > 0 ? uint32_t(info.channels) : 0; }
    int64_t lengthFrames() const override { return info.frames > 0 ? int64_t(info.frames) : 0; }

    long read(int16_t* buffer, uint32_t& frames) override {
        sf_count_t got = sndfile()->sf_readf_short(file, buffer, sf_count_t(frames));
        frames = got > 0 ? uint32_t(got) : 0;
        // A short read is the end of the file unless the library recorded an error on the way.
        return sndfile()->sf_error(file) == SF_ERR_NO_ERROR ? kAudioFileOK : kAudioFileDecodeError;
    }

    long seek(int64_t frame) override {
        return sndfile()->sf_seek(file, sf_count_t(frame), SEEK_SET) == sf_count_t(frame) ? kAudioFileOK
                                                                                          : kAudioFileSeekFailed;
    }

    const char* name() const override { return "sndfile"; }

private:
    SNDFILE* file;
    SF_INFO info;
};

}  // namespace

std::unique_ptr<AudioDecoder> openSndfileDecoder(const std::string& path, long& status) {
    const SndfileLibrary* api = sndfile();
    SF_INFO info{};
    SNDFILE* file = api ? api->sf_open(path.c_str(), SFM_READ, &info) : nullptr;
    if (!file) {
        status = kAudioFileUnknownFormat;
        return nullptr;
    }
    // Floating-point data (Vorbis, MP3, float WAV) past full scale saturates instead of wrapping.
    api->sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    status = kAudioFileOK;
    return std::make_unique<SndfileDecoder>(file, info);
}

}  // namespace velmo::platform
