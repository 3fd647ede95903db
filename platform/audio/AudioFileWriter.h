#pragma once
// Stands for ExtAudioFile's writing side, as far as the runtime writes sound: a WAV file of
// 16-bit PCM made from interleaved float frames (the mix a headless run keeps with --audio-out).
// Samples beyond full scale are clipped. Written through libsndfile; the header is complete once
// the writer is closed or destroyed. One thread at a time.

#include <cstdint>
#include <memory>
#include <string>

namespace velmo::platform {

class AudioFileWriter {
public:
    // Creates (or replaces) the file; null when it cannot be made or the format is unsupported.
    static std::unique_ptr<AudioFileWriter> createWav(const std::string& path, int sampleRate,
                                                      int channels);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Appends `frames` frames of interleaved samples (full scale +-1); false on a write error.
    bool writeFloat(const float* samples, uint64_t frames);
    // Finishes the header and closes the file; later writes fail.
    void close();

private:
    explicit AudioFileWriter(void* file) : file(file) {}
    void* file;
};

}  // namespace velmo::platform
