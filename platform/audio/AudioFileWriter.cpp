/*
 * Writes a 16-bit PCM WAV file through libsndfile. createWav checks the parameters and opens the
 * file, writeFloat appends float frames, and close finishes the file. The destructor also closes.
 */
#include "platform/audio/AudioFileWriter.h"

#include "platform/audio/SndfileLibrary.h"

namespace velmo::platform {

std::unique_ptr<AudioFileWriter> AudioFileWriter::createWav(const std::string& path, int sampleRate,
                                                           int channels) {
    const SndfileLibrary* api = sndfile();
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // sf_format_check refuses a rate and channel combination libsndfile cannot write before any
    // file is created or replaced.
    if (!api || sampleRate < 1 || channels < 1 || !api->sf_format_check(&info))
        return nullptr;
    SNDFILE* file = api->sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return nullptr;
    api->sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<AudioFileWriter>(new AudioFileWriter(file));
}

AudioFileWriter::~AudioFileWriter() {
    close();
}

bool AudioFileWriter::writeFloat(const float* samples, uint64_t frames) {
    if (!file)
        return false;
    // A write that stores fewer frames than asked counts as a failure.
    return sndfile()->sf_writef_float(static_cast<SNDFILE*>(file), samples, sf_count_t(frames)) ==
           sf_count_t(frames);
}

void AudioFileWriter::close() {
    if (file)
        sndfile()->sf_close(static_cast<SNDFILE*>(file));
    // Clearing the pointer makes a second close, such as the destructor after an explicit close,
    // do nothing.
    file = nullptr;
}

}  // namespace velmo::platform
