// [VideoDecoder] Reading a clip on the decode thread: the reports on the main queue, the picture
// due at a time (red, then blue), seeking back and forth, the sound's amount, the end, the files
// it refuses, scaling down, and a decoder dropped while it reads.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "TestTempDir.h"
#include "VideoTestSupport.h"
#include "platform/foundation/MainQueue.h"
#include "platform/video/VideoDecoder.h"

namespace velmo::test {
namespace {

using platform::MainQueue;
using platform::VideoDecoder;
using platform::VideoPicture;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

struct Clips {
    static const Clips& get() {
        static Clips clips;
        return clips;
    }
    std::string path(const std::string& name) const { return dir->path() + "/" + name; }
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();

private:
    Clips() {
        if (!makeColourClip(path("clip.mp4"), {"red", "blue"}, 1, "64x64", 440) ||
            !makeColourClip(path("silent.mp4"), {"red", "blue"}, 1, "64x64", 0) ||
            !makeTone(path("tone.m4a"), 1, 440, 44100, 2, {"-c:a", "aac"}))
            ADD_FAILURE() << "ffmpeg could not make the clips";
        std::ifstream in(path("clip.mp4"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(path("cut.mp4"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 3));
        std::ofstream(path("empty.mp4")).close();
        std::ofstream(path("text.mp4")) << "not a video, a few words of text";
    }
};

class VideoDecoderTest : public ::testing::Test {
protected:
    void TearDown() override {
        decoder.reset();
        MainQueue::discardAll();
    }
    // Opens the clip and runs the main queue until the first report.
    VideoDecoder::Event open(const std::string& name, int maxSide = 4096) {
        return openPath(Clips::get().path(name), maxSide);
    }
    VideoDecoder::Event openPath(const std::string& path, int maxSide = 4096) {
        decoder = std::make_unique<VideoDecoder>(path, maxSide);
        events.clear();
        decoder->start([this](VideoDecoder::Event e) { events.push_back(e); });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (events.empty() && std::chrono::steady_clock::now() < deadline) {
            MainQueue::drain();
            std::this_thread::yield();
        }
        return events.empty() ? VideoDecoder::Event::FailedToPlayToEnd : events.front();
    }
    uint32_t colourAt(double seconds) {
        VideoPicture picture;
        if (!decoder->takePicture(seconds, picture, 5000))
            return 0xDEAD;
        if (nearColour(picture.rgba.data(), kRed))
            return kRed;
        return nearColour(picture.rgba.data(), kBlue) ? kBlue : 0xBAD;
    }

    std::unique_ptr<VideoDecoder> decoder;
    std::vector<VideoDecoder::Event> events;
};

TEST_F(VideoDecoderTest, ReadyWithBothStreamsThenRedBeforeBlue) {
    ASSERT_EQ(open("clip.mp4"), VideoDecoder::Event::Ready);
    EXPECT_TRUE(decoder->hasPictures());
    EXPECT_TRUE(decoder->hasSound());
    EXPECT_NEAR(decoder->duration(), 2.0, 0.05);
    EXPECT_EQ(decoder->pictureWidth(), 64);
    EXPECT_EQ(colourAt(0.0), kRed);
    EXPECT_EQ(colourAt(0.5), kRed);
    EXPECT_EQ(colourAt(1.5), kBlue);
    VideoPicture picture;
    EXPECT_FALSE(decoder->takePicture(1.5, picture, 100)) << "nothing new is due at the same time";
}

TEST_F(VideoDecoderTest, SeeksForwardAndBackToTheAskedPicture) {
    ASSERT_EQ(open("clip.mp4"), VideoDecoder::Event::Ready);
    decoder->seek(1.2);
    VideoPicture picture;
    ASSERT_TRUE(decoder->takePicture(1.2, picture, 5000));
    EXPECT_NEAR(picture.time, 1.2, 0.041) << "decoded forward to the target from the key picture";
    EXPECT_TRUE(nearColour(picture.rgba.data(), kBlue));
    decoder->seek(0.3);
    EXPECT_EQ(colourAt(0.3), kRed);
}

TEST_F(VideoDecoderTest, SoundIsTwoSecondsOfStereoAndTheEndDrainsEverything) {
    ASSERT_EQ(open("clip.mp4"), VideoDecoder::Event::Ready);
    std::vector<int16_t> block(4410 * 2);
    size_t frames = 0, got = 0;
    VideoPicture picture;
    while ((got = decoder->readSound(block.data(), 4410, 5000)) > 0) {
        frames += got;
        decoder->takePicture(double(frames) / 44100, picture, 5000);
    }
    EXPECT_NEAR(double(frames) / 44100, 2.0, 0.05);
    EXPECT_TRUE(decoder->soundDrained());
    decoder->takePicture(10, picture, 5000);
    EXPECT_TRUE(decoder->drained());
    EXPECT_EQ(events.size(), 1u) << "the end of the file is no failure";
}

TEST_F(VideoDecoderTest, OneStreamAloneIsEnough) {
    ASSERT_EQ(open("silent.mp4"), VideoDecoder::Event::Ready);
    EXPECT_FALSE(decoder->hasSound());
    EXPECT_EQ(colourAt(1.5), kBlue);
    int16_t none[2];
    EXPECT_EQ(decoder->readSound(none, 1, 10), 0u);

    ASSERT_EQ(open("tone.m4a"), VideoDecoder::Event::Ready);
    EXPECT_FALSE(decoder->hasPictures());
    EXPECT_TRUE(decoder->hasSound());
}

TEST_F(VideoDecoderTest, FilesItCannotReadFailOnce) {
    for (const char* name : {"empty.mp4", "text.mp4", "cut.mp4", "missing.mp4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open(name), VideoDecoder::Event::Failed);
        for (int i = 0; i < 5; ++i)
            MainQueue::drain();
        EXPECT_EQ(events.size(), 1u);
        VideoPicture picture;
        EXPECT_FALSE(decoder->takePicture(1, picture, 10)) << "nothing waits on a failed file";
    }
}

TEST_F(VideoDecoderTest, OnlyLocalFilesAreOpened) {
    // A loopback listener stands for a server the video names: nothing may connect to it, not
    // even through a local playlist whose part is an http address.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string at = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const std::string playlist = Clips::get().path("remote_part.m3u8");
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nhttp://" + at +
                                   "/part.ts\n#EXT-X-ENDLIST\n";
    for (const std::string& url : {"http://" + at + "/clip.mp4", "HTTPS://" + at + "/clip.mp4", "tcp://" + at,
                                   "concat:" + Clips::get().path("clip.mp4"), playlist}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(openPath(url), VideoDecoder::Event::Failed);
    }
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "a connection was made";
    close(listener);

    // Local names that look like protocols are still files.
    std::filesystem::copy_file(Clips::get().path("clip.mp4"), Clips::get().path("a:b.mp4"),
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(open("a:b.mp4"), VideoDecoder::Event::Ready);
    EXPECT_EQ(openPath("file:" + Clips::get().path("clip.mp4")), VideoDecoder::Event::Ready);
}

TEST_F(VideoDecoderTest, PicturesLargerThanTheTexturesTakeAreScaledDown) {
    ASSERT_EQ(open("clip.mp4", 32), VideoDecoder::Event::Ready);
    VideoPicture picture;
    ASSERT_TRUE(decoder->takePicture(0, picture, 5000));
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 32);
    EXPECT_EQ(picture.rgba.size(), 32u * 32 * 4);
}

TEST_F(VideoDecoderTest, ADecoderDroppedWhileReadingNeverReports) {
    for (int i = 0; i < 3; ++i) {
        auto dropped = std::make_unique<VideoDecoder>(Clips::get().path("clip.mp4"), 4096);
        bool heard = false;
        dropped->start([&heard](VideoDecoder::Event) { heard = true; });
        dropped.reset();
        MainQueue::drain();
        EXPECT_FALSE(heard);
    }
}

}  // namespace
}  // namespace velmo::test
