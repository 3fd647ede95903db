// [AudioFileReader] The stand-in for ExtAudioFile over real files that sox and ffmpeg make at
// test time: every format the runtime plays, through the back end that reads it (and FFmpeg for
// those libsndfile reads too), exact seeks, the lengths FFmpeg takes from the container, and
// files no decoder should accept.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "TestTempDir.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/audio/AudioFileWriter.h"

namespace velmo::platform {
namespace {

using test::TempDir;

class AudioFileReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        // One second of 440 Hz, mono and stereo, in each container.
        const struct {
            const char* name;
            int channels;
            std::vector<std::string> extra;
        } files[] = {
            {"tone.wav", 1, {}},
            {"tone.flac", 1, {}},
            {"tone.ogg", 2, {"-c:a", "libvorbis"}},
            {"tone.mp3", 2, {}},
            {"tone.m4a", 2, {"-c:a", "aac"}},
            {"tone.caf", 1, {"-c:a", "pcm_s16le"}},
            {"three.wav", 3, {}},
        };
        for (const auto& f : files)
            ASSERT_TRUE(test::makeTone(*dir / f.name, 1.0, 440, 44100, f.channels, f.extra)) << f.name;
        // A 10 s AAC stream whose index comes first, cut to a third: the container still states
        // 10 s.
        ASSERT_TRUE(test::makeTone(*dir / "long.m4a", 10.0, 440, 44100, 2,
                                   {"-c:a", "aac", "-movflags", "+faststart"}));
        std::string whole = test::fileContents(*dir / "long.m4a");
        std::ofstream(*dir / "cut.m4a", std::ios::binary).write(whole.data(), std::streamsize(whole.size() / 3));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static std::unique_ptr<AudioFileReader> openReady(const std::string& path, AudioDecoderChoice choice,
                                                      AudioStreamFormat& format) {
        long status = -100;
        auto reader = AudioFileReader::open(path, status, choice);
        EXPECT_EQ(status, kAudioFileOK) << path;
        if (!reader)
            return nullptr;
        EXPECT_EQ(reader->getFileDataFormat(format), kAudioFileOK);
        EXPECT_EQ(reader->setClientDataFormat(format), kAudioFileOK);
        return reader;
    }

    // Every frame to the end, in reads of `chunk` frames.
    static std::vector<int16_t> readAll(AudioFileReader& reader, uint32_t channels, uint32_t chunk = 4096) {
        std::vector<int16_t> all;
        std::vector<int16_t> buffer(size_t(chunk) * channels);
        for (;;) {
            uint32_t frames = chunk;
            EXPECT_EQ(reader.read(buffer.data(), frames), kAudioFileOK);
            if (frames == 0)
                break;
            all.insert(all.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(frames * channels));
        }
        return all;
    }

    static std::vector<float> firstChannel(const std::vector<int16_t>& samples, uint32_t channels) {
        std::vector<float> out;
        for (size_t i = 0; i < samples.size(); i += channels)
            out.push_back(samples[i] / 32768.0f);
        return out;
    }

    static TempDir* dir;
};

TempDir* AudioFileReaderTest::dir = nullptr;

TEST_F(AudioFileReaderTest, EveryFormatDecodesToItsToneThroughItsBackEnd) {
    const struct {
        const char* name;
        AudioDecoderChoice choice;
        const char* decoder;
        uint32_t channels;
        int64_t lengthSlack;  // frames the container may state beyond the tone (codec padding)
    } cases[] = {
        {"tone.wav", AudioDecoderChoice::Automatic, "sndfile", 1, 0},
        {"tone.flac", AudioDecoderChoice::Automatic, "sndfile", 1, 0},
        {"tone.ogg", AudioDecoderChoice::Automatic, "sndfile", 2, 0},
        {"tone.mp3", AudioDecoderChoice::Automatic, "sndfile", 2, 2304},
        {"tone.caf", AudioDecoderChoice::Automatic, "sndfile", 1, 0},
        {"tone.m4a", AudioDecoderChoice::Automatic, "ffmpeg", 2, 2048},
        {"tone.wav", AudioDecoderChoice::Ffmpeg, "ffmpeg", 1, 0},
        {"tone.ogg", AudioDecoderChoice::Ffmpeg, "ffmpeg", 2, 256},
        {"tone.mp3", AudioDecoderChoice::Ffmpeg, "ffmpeg", 2, 2304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " via " + c.decoder);
        AudioStreamFormat format;
        auto reader = openReady(*dir / c.name, c.choice, format);
        ASSERT_TRUE(reader);
        EXPECT_STREQ(reader->decoderName(), c.decoder);
        EXPECT_EQ(format.sampleRate, 44100);
        EXPECT_EQ(format.channelsPerFrame, c.channels);
        EXPECT_EQ(format.bitsPerChannel, 16u);
        EXPECT_EQ(format.bytesPerFrame, 2 * c.channels);
        int64_t length = 0;
        EXPECT_EQ(reader->getFileLengthFrames(length), kAudioFileOK);
        EXPECT_GE(length, 44100 - 1);
        EXPECT_LE(length, 44100 + c.lengthSlack);
        std::vector<int16_t> samples = readAll(*reader, c.channels);
        int64_t frames = int64_t(samples.size() / c.channels);
        EXPECT_NEAR(double(frames), double(length), double(c.lengthSlack) + 1) << "reads end at the stated length";
        std::vector<float> left = firstChannel(samples, c.channels);
        EXPECT_NEAR(test::rms(left, 4096, left.size() - 4096), 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_GT(test::goertzel(left, 440, 44100, 4096, 40000), 0.04);
        EXPECT_LT(test::goertzel(left, 1000, 44100, 4096, 40000), 0.001);
    }
}

TEST_F(AudioFileReaderTest, SeeksLandOnTheExactFrame) {
    // Both back ends over the same PCM: the frames after a seek equal those a whole read gives.
    for (AudioDecoderChoice choice : {AudioDecoderChoice::Sndfile, AudioDecoderChoice::Ffmpeg}) {
        SCOPED_TRACE(choice == AudioDecoderChoice::Sndfile ? "sndfile" : "ffmpeg");
        AudioStreamFormat format;
        auto whole = openReady(*dir / "tone.wav", choice, format);
        ASSERT_TRUE(whole);
        std::vector<int16_t> reference = readAll(*whole, 1);
        auto reader = openReady(*dir / "tone.wav", choice, format);
        ASSERT_TRUE(reader);
        for (int64_t target : {int64_t(13230), int64_t(0), int64_t(44099), int64_t(4410)}) {
            ASSERT_EQ(reader->seek(target), kAudioFileOK) << target;
            std::vector<int16_t> after(64);
            uint32_t frames = 64;
            ASSERT_EQ(reader->read(after.data(), frames), kAudioFileOK);
            uint32_t expected = uint32_t(std::min<int64_t>(64, int64_t(reference.size()) - target));
            ASSERT_EQ(frames, expected) << target;
            for (uint32_t i = 0; i < frames; ++i)
                ASSERT_EQ(after[i], reference[size_t(target) + i]) << "frame " << target + i;
        }
    }
}

// Reads in place and copying reads share one position: whatever mix of them, with seeks between,
// gives the frames a plain whole read gives. The WAV (3 s of stereo, over 500 KiB) is read from
// the reader's window with blocks straddling its edges; the AIFF's big-endian frames and the
// OGG's are converted, so they come from the reader's own block. (The OGG is read straight
// through: Vorbis decodes the frames after a seek a little differently from those of a straight
// read.)
TEST_F(AudioFileReaderTest, ReadsInPlaceGiveWhatCopyingReadsGive) {
    ASSERT_TRUE(test::makeSweep(*dir / "sweep.wav", 3.0, 44100, 2));
    ASSERT_TRUE(test::makeSweep(*dir / "sweep.aiff", 3.0, 44100, 2));
    const struct {
        const char* name;
        bool seeks;
    } cases[] = {{"sweep.wav", true}, {"sweep.aiff", true}, {"tone.ogg", false}};
    for (const auto& [name, seeks] : cases) {
        SCOPED_TRACE(name);
        AudioStreamFormat format;
        auto whole = openReady(*dir / name, AudioDecoderChoice::Sndfile, format);
        ASSERT_TRUE(whole);
        const uint32_t channels = format.channelsPerFrame;
        std::vector<int16_t> reference = readAll(*whole, channels);
        const int64_t total = int64_t(reference.size() / channels);
        auto reader = openReady(*dir / name, AudioDecoderChoice::Sndfile, format);
        ASSERT_TRUE(reader);
        int64_t at = 0;
        std::vector<int16_t> copied(4410 * channels);
        for (int step = 0; at < total; ++step) {
            if (seeks && step == 7) {  // back to a frame the window has left behind, then far ahead
                at = 1234;
                ASSERT_EQ(reader->seek(at), kAudioFileOK);
            } else if (seeks && step == 12) {
                at = total - 5000;
                ASSERT_EQ(reader->seek(at), kAudioFileOK);
            }
            uint32_t frames = step % 3 == 2 ? 1000 : 4410;
            const int16_t* got = copied.data();
            if (step % 3 == 2) {
                ASSERT_EQ(reader->read(copied.data(), frames), kAudioFileOK);
            } else {
                const void* data = nullptr;
                ASSERT_EQ(reader->readInPlace(data, frames), kAudioFileOK);
                ASSERT_TRUE(data || frames == 0);
                got = static_cast<const int16_t*>(data);
            }
            ASSERT_EQ(int64_t(frames), std::min<int64_t>(step % 3 == 2 ? 1000 : 4410, total - at)) << "step " << step;
            ASSERT_EQ(std::memcmp(got, reference.data() + at * channels, frames * channels * 2), 0)
                << "step " << step << " at frame " << at;
            at += frames;
        }
        const void* data = nullptr;
        uint32_t frames = 4410;
        EXPECT_EQ(reader->readInPlace(data, frames), kAudioFileOK);
        EXPECT_EQ(frames, 0u) << "the end";
    }
}

// A file cut short behind the reader's back (a game writing over a sound that still plays) reads
// short and ends: nothing of the file is mapped, so the process cannot fault on the missing bytes.
// The same holds for a header that claims more than the file holds.
TEST_F(AudioFileReaderTest, AFileCutShortReadsWhatItHoldsAndEnds) {
    ASSERT_TRUE(test::makeTone(*dir / "long.wav", 3.0, 440, 44100, 2));
    std::string bytes = test::fileContents(*dir / "long.wav");
    std::ofstream(*dir / "claims-more.wav", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    for (bool cutWhileOpen : {true, false}) {
        SCOPED_TRACE(cutWhileOpen ? "cut while open" : "header claims more");
        std::string path = *dir / (cutWhileOpen ? "long.wav" : "claims-more.wav");
        AudioStreamFormat format;
        auto reader = openReady(path, AudioDecoderChoice::Sndfile, format);
        ASSERT_TRUE(reader);
        int64_t read = 0;
        for (;;) {
            uint32_t frames = 4410;
            const void* data = nullptr;
            ASSERT_EQ(reader->readInPlace(data, frames), kAudioFileOK);
            if (frames == 0)
                break;
            // What is left of the file after the first block: its first 100,000 bytes.
            if (cutWhileOpen && read == 0) {
                ASSERT_EQ(::truncate(path.c_str(), 100000), 0);
            }
            read += frames;
            ASSERT_LT(read, 3 * 44100);
        }
        EXPECT_LE(read * 4, int64_t(cutWhileOpen ? 262144 + 100000 : bytes.size() / 2)) << "stops at the end of what is there";
        EXPECT_GE(read, 4410);
    }
}

TEST_F(AudioFileReaderTest, FfmpegStatesTheContainersLengthAndStopsAtTheTrueEnd) {
    AudioStreamFormat format;
    auto reader = openReady(*dir / "cut.m4a", AudioDecoderChoice::Automatic, format);
    ASSERT_TRUE(reader);
    int64_t length = 0;
    ASSERT_EQ(reader->getFileLengthFrames(length), kAudioFileOK);
    EXPECT_NEAR(double(length), 441000, 4096) << "the container's figure";
    std::vector<int16_t> samples = readAll(*reader, 2);
    double frames = double(samples.size() / 2);
    EXPECT_GT(frames, 441000 / 5.0);
    EXPECT_LT(frames, 441000 / 2.0) << "no padding past the data";
}

TEST_F(AudioFileReaderTest, FilesNoDecoderTakesAreRefusedWithAStatus) {
    std::ofstream(*dir / "empty.wav").close();
    std::ofstream(*dir / "text.mp3") << "this is not a sound file, only some words";
    std::string wav = test::fileContents(*dir / "tone.wav");
    std::ofstream(*dir / "header-cut.wav", std::ios::binary).write(wav.data(), 20);
    // The rate field of the canonical header (bytes 24..27) set to 0.
    std::string zeroRate = wav;
    zeroRate.replace(24, 4, std::string(4, '\0'));
    std::ofstream(*dir / "zero-rate.wav", std::ios::binary).write(zeroRate.data(), std::streamsize(zeroRate.size()));
    const struct {
        std::string path;
        long status;
    } cases[] = {
        {*dir / "missing.wav", kAudioFileNotReadable},
        {dir->path(), kAudioFileNotReadable},
        {*dir / "empty.wav", kAudioFileUnknownFormat},
        {*dir / "text.mp3", kAudioFileUnknownFormat},
        {*dir / "header-cut.wav", kAudioFileUnknownFormat},
        {*dir / "zero-rate.wav", kAudioFileUnknownFormat},
    };
    for (const auto& c : cases) {
        long status = 0;
        EXPECT_EQ(AudioFileReader::open(c.path, status), nullptr) << c.path;
        EXPECT_NE(status, kAudioFileOK) << c.path;
        if (c.status == kAudioFileNotReadable)
            EXPECT_EQ(status, c.status) << c.path;
        else
            EXPECT_TRUE(status == kAudioFileUnknownFormat || status == kAudioFileBadFormat) << c.path << " " << status;
    }
}

TEST_F(AudioFileReaderTest, OnlyTheFilesOwnSixteenBitFormatIsAClientFormat) {
    long status = 0;
    auto reader = AudioFileReader::open(*dir / "three.wav", status);
    ASSERT_TRUE(reader);
    AudioStreamFormat format;
    reader->getFileDataFormat(format);
    EXPECT_EQ(format.channelsPerFrame, 3u) << "three channels open; refusing them is the engine's call";
    int16_t buffer[12];
    uint32_t frames = 4;
    EXPECT_EQ(reader->read(buffer, frames), kAudioFileNotReady) << "no reads before the client format";
    EXPECT_EQ(reader->setClientDataFormat(signed16InterleavedFormat(22050, 3)), kAudioFileClientFormatRefused);
    EXPECT_EQ(reader->setClientDataFormat(signed16InterleavedFormat(44100, 2)), kAudioFileClientFormatRefused);
    EXPECT_EQ(reader->setClientDataFormat(format), kAudioFileOK);
    frames = 4;
    EXPECT_EQ(reader->read(buffer, frames), kAudioFileOK);
    EXPECT_EQ(frames, 4u);
}

TEST_F(AudioFileReaderTest, TheWriterMakesAWavSoxReads) {
    std::string path = *dir / "written.wav";
    {
        auto writer = AudioFileWriter::createWav(path, 44100, 2);
        ASSERT_TRUE(writer);
        std::vector<float> frames(2 * 22050);
        for (size_t i = 0; i < 22050; ++i)
            frames[2 * i] = frames[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 440 * double(i) / 44100));
        frames[0] = 3.0f;  // beyond full scale: clipped, not wrapped
        ASSERT_TRUE(writer->writeFloat(frames.data(), 22050));
    }
    auto stat = test::soxStat(path);
    ASSERT_FALSE(stat.empty());
    EXPECT_NEAR(stat["Length (seconds)"], 0.5, 1e-3);
    EXPECT_NEAR(stat["RMS     amplitude"], 0.3536, 0.01);
    EXPECT_NEAR(stat["Maximum amplitude"], 1.0, 1e-3);
    EXPECT_EQ(AudioFileWriter::createWav(*dir / "no-such-folder/x.wav", 44100, 2), nullptr);
}

}  // namespace
}  // namespace velmo::platform
