// Any bytes, opened as a sound file, must give a status or frames, never a crash, a leak or
// undefined behaviour: through libsndfile, through FFmpeg, and through the automatic choice. The
// first byte picks the back end and where a seek goes; the rest is the file, which the reader
// opens by path from an anonymous in-memory file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/AudioFileReader.h"

using namespace velmo::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const AudioDecoderChoice choices[] = {AudioDecoderChoice::Sndfile, AudioDecoderChoice::Ffmpeg,
                                          AudioDecoderChoice::Automatic};
    AudioDecoderChoice choice = choices[data[0] % 3];
    int fd = memfd_create("sound", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data + 1, size - 1) != ssize_t(size - 1)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    long status = 0;
    auto reader = AudioFileReader::open(path, status, choice);
    if (reader) {
        AudioStreamFormat format;
        reader->getFileDataFormat(format);
        int64_t length = 0;
        reader->getFileLengthFrames(length);
        if (reader->setClientDataFormat(format) == kAudioFileOK && format.channelsPerFrame <= 8) {
            std::vector<int16_t> buffer(4096 * size_t(format.channelsPerFrame));
            // A bounded amount of reading: a header may claim hours of sound.
            // Copying reads and reads in place by turns: they share the reader's position.
            for (int reads = 0; reads < 64; ++reads) {
                uint32_t frames = 4096;
                const void* data = nullptr;
                long status = reads % 2 ? reader->readInPlace(data, frames) : reader->read(buffer.data(), frames);
                if (status != kAudioFileOK || frames == 0)
                    break;
                if (data)  // the frames must be readable where they were said to be
                    std::memcpy(buffer.data(), data, size_t(frames) * format.bytesPerFrame);
            }
            reader->seek(length > 0 ? (data[0] / 3) * length / 85 : 0);
            uint32_t frames = 4096;
            reader->read(buffer.data(), frames);
        }
    }
    close(fd);
    return 0;
}
