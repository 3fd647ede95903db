// The libsndfile back end of AudioFileReader: libsndfile converts every format it reads to 16-bit
// itself (floating-point data taken as normalised to +-1), and its frame counts and seeks are
// exact. It reads the file through a FileWindow of ours (libsndfile's own file reading asks the
// kernel once per read). A file whose frames are 16-bit PCM of this machine's byte order already
// is read from the window directly: libsndfile reads its header and says where the frames start,
// and a read in place hands out the window's bytes without a copy.

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/SndfileLibrary.h"
#include "platform/foundation/FileWindow.h"

namespace velmo::platform {

namespace {

// A streamed sound reads a few kilobytes ten times a second: the kernel is asked for this much at
// a time.
constexpr int64_t kSoundWindowBytes = 256 * 1024;

// libsndfile's reading position in the window.
struct VirtualFile {
    std::unique_ptr<FileWindow> window;
    int64_t position = 0;
};

sf_count_t fileLength(void* user) {
    return static_cast<VirtualFile*>(user)->window->size();
}

sf_count_t fileSeek(sf_count_t offset, int whence, void* user) {
    VirtualFile& f = *static_cast<VirtualFile*>(user);
    int64_t base = whence == SEEK_CUR ? f.position : whence == SEEK_END ? f.window->size() : 0;
    if (offset < -base)
        return -1;
    f.position = base + offset;
    return f.position;
}

sf_count_t fileRead(void* out, sf_count_t count, void* user) {
    VirtualFile& f = *static_cast<VirtualFile*>(user);
    int64_t got = f.window->readAt(f.position, out, count);
    f.position += got;
    return got;
}

sf_count_t fileWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t fileTell(void* user) {
    return static_cast<VirtualFile*>(user)->position;
}

class SndfileDecoder final : public AudioDecoder {
public:
    SndfileDecoder(std::unique_ptr<VirtualFile> file, SNDFILE* handle, const SF_INFO& info)
        : file(std::move(file)), handle(handle), info(info) {
        findPcmFrames();
    }
    ~SndfileDecoder() override { sndfile()->sf_close(handle); }

    double sampleRate() const override { return info.samplerate; }
    uint32_t channels() const override { return info.channels > 0 ? uint32_t(info.channels) : 0; }
    int64_t lengthFrames() const override { return info.frames > 0 ? int64_t(info.frames) : 0; }

    long read(int16_t* buffer, uint32_t& frames) override {
        if (pcmStart >= 0) {
            const uint8_t* data = viewPcm(frames);
            if (frames > 0)
                std::memcpy(buffer, data, size_t(frames) * size_t(bytesPerFrame()));
            return kAudioFileOK;
        }
        sf_count_t got = sndfile()->sf_readf_short(handle, buffer, sf_count_t(frames));
        frames = got > 0 ? uint32_t(got) : 0;
        // A short read is the end of the file unless the library recorded an error on the way.
        return sndfile()->sf_error(handle) == SF_ERR_NO_ERROR ? kAudioFileOK : kAudioFileDecodeError;
    }

    bool readInPlace(const void*& data, uint32_t& frames, long& status) override {
        if (pcmStart < 0)
            return false;
        data = viewPcm(frames);
        status = kAudioFileOK;
        return true;
    }

    long seek(int64_t frame) override {
        if (pcmStart >= 0) {
            if (frame > lengthFrames())
                return kAudioFileSeekFailed;
            pcmFrame = frame;
            return kAudioFileOK;
        }
        return sndfile()->sf_seek(handle, sf_count_t(frame), SEEK_SET) == sf_count_t(frame)
                   ? kAudioFileOK
                   : kAudioFileSeekFailed;
    }

    const char* name() const override { return "sndfile"; }

private:
    int64_t bytesPerFrame() const { return 2 * int64_t(channels()); }

    // 16-bit PCM in this machine's byte order lies in the file as reads deliver it: a seek to the
    // first frame puts libsndfile's reading position where the frames start.
    void findPcmFrames() {
        if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16 || channels() == 0 ||
            sndfile()->sf_command(handle, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) != SF_FALSE ||
            sndfile()->sf_seek(handle, 0, SEEK_SET) != 0)
            return;
        pcmStart = file->position;
    }

    // Up to `frames` frames from the reading position, where the window holds them; `frames`
    // answers how many (fewer at the stated length or where the file ends first).
    const uint8_t* viewPcm(uint32_t& frames) {
        int64_t wanted = std::min<int64_t>(frames, std::max<int64_t>(lengthFrames() - pcmFrame, 0));
        int64_t bytes = wanted * bytesPerFrame();
        const uint8_t* data = file->window->viewAt(pcmStart + pcmFrame * bytesPerFrame(), bytes);
        frames = uint32_t(bytes / bytesPerFrame());
        pcmFrame += frames;
        return data;
    }

    std::unique_ptr<VirtualFile> file;
    SNDFILE* handle;
    SF_INFO info;
    // Where the frames start in the file, -1 when libsndfile converts them; the frame reads go on
    // from.
    int64_t pcmStart = -1;
    int64_t pcmFrame = 0;
};

}  // namespace

std::unique_ptr<AudioDecoder> openSndfileDecoder(const std::string& path, long& status) {
    auto file = std::make_unique<VirtualFile>();
    file->window = FileWindow::open(path, kSoundWindowBytes);
    if (!file->window) {
        status = kAudioFileNotReadable;
        return nullptr;
    }
    SF_VIRTUAL_IO io{fileLength, fileSeek, fileRead, fileWrite, fileTell};
    SF_INFO info{};
    const SndfileLibrary* api = sndfile();
    SNDFILE* handle = api ? api->sf_open_virtual(&io, SFM_READ, &info, file.get()) : nullptr;
    if (!handle) {
        status = kAudioFileUnknownFormat;
        return nullptr;
    }
    // Floating-point data (Vorbis, MP3, float WAV) past full scale saturates instead of wrapping.
    api->sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    status = kAudioFileOK;
    return std::make_unique<SndfileDecoder>(std::move(file), handle, info);
}

}  // namespace velmo::platform
