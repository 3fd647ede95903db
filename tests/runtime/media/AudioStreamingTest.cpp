// [Audio player] Captures compared sample by sample with ffmpeg's own decode of the same file:
// a streamed file plays without a gap or a lost frame from start to end, a pause leaves silence
// and the next play continues at the kept position (held and streamed), and positions at or
// near the end.

#include <gtest/gtest.h>

#include <filesystem>

#include "AudioTestHost.h"

namespace velmo::test {
namespace {

// How many of the process's descriptors are open on the file.
size_t descriptorsOpenOn(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target = fs::canonical(path);
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        fs::path link = fs::read_symlink(entry.path(), error);
        count += !error && link == target;
    }
    return count;
}

class AudioStreamingTest : public AudioTest {
protected:
    // Loads `name` into the script variable `s` and waits for it to be ready; the mix starts empty.
    void loadReady(const std::string& name) {
        run("var s = makeAudio('s'); s.load(" + quoted(sounds.work(name)) + ");");
        tick(2);
        clearMix();
    }
};

constexpr size_t kWindow = 4410;
constexpr size_t kFadeIn = 1024;

TEST_F(AudioStreamingTest, AStreamedFilePlaysWholeWithoutAGapOrALostFrame) {
    std::vector<int16_t> reference = ffmpegDecode(sounds.work("sweep.ogg"), 44100);
    ASSERT_GT(reference.size(), 400000u);
    loadReady("sweep.ogg");
    run("s.play();");
    ASSERT_TRUE(tickUntilLogged("s onEnd", 700));
    std::vector<float> l = left();
    auto [first, last] = soundingRange(l);
    EXPECT_EQ(first, 0u) << "the sound starts with the first render after play";
    EXPECT_NEAR(double(last - first) / 44100, 10.0, 0.05);
    EXPECT_GT(rms(l, first, last), 0.2);
    // The decoders may disagree on where the stream starts (Vorbis pre-skip): find the offset
    // once, then every 0.1 s window must sit at the same one.
    size_t offset = bestOffset(l, 0, reference, 0, kWindow, 512);
    size_t checked = 0;
    for (size_t at = 0; at + kWindow <= std::min(last, reference.size() - offset); at += kWindow, ++checked)
        ASSERT_LT(mismatch(l, at, reference, at + offset, kWindow), 0.01) << "window at " << double(at) / 44100 << " s";
    EXPECT_GT(checked, 95u);
    EXPECT_EQ(engine->freeSourceCount(), 24u);
}

TEST_F(AudioStreamingTest, AnMp3StreamSoundsForItsLength) {
    loadReady("long.mp3");
    run("s.play();");
    ASSERT_TRUE(tickUntilLogged("s onEnd", 700));
    std::vector<float> l = left();
    auto [first, last] = soundingRange(l);
    EXPECT_NEAR(double(last - first) / 44100, 10.0, 0.05);
    EXPECT_GT(goertzel(l, 440, 44100, first, last), 100 * goertzel(l, 1000, 44100, first, last));
}

TEST_F(AudioStreamingTest, APauseLeavesSilenceAndPlayContinuesAtTheKeptPosition) {
    const struct {
        const char* name;
        int playTicks;
        int gapTicks;
        int resumedTicks;
    } cases[] = {
        {"sweep.wav", 12, 12, 12},       // held: AL_SEC_OFFSET
        {"sweep-long.wav", 60, 30, 60},  // streamed: a seek in the refill thread
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> reference = ffmpegDecode(sounds.work(c.name), 44100);
        loadReady(c.name);
        run("s.play();");
        tick(c.playTicks);
        run("s.pause();");
        double kept = std::stod(run("s.currentTime"));
        size_t played = size_t(c.playTicks) * 735;
        // A streamed player counts its position in 0.1 s blocks, so it may lag by one.
        EXPECT_NEAR(kept, double(played) / 44100, 0.1 + 1e-4);
        tick(c.gapTicks);
        run("s.play();");
        tick(c.resumedTicks);
        std::vector<float> l = left();
        size_t gapStart = played, gapEnd = played + size_t(c.gapTicks) * 735;
        EXPECT_LT(mismatch(l, 0, reference, 0, played), 0.01) << "before the pause";
        EXPECT_EQ(rms(l, gapStart, gapEnd), 0) << "silence while paused";
        // OpenAL fades in a source that starts at an offset over its first 1,024 frames (against
        // a click), so the comparison starts after them.
        size_t resumedAt = size_t(std::llround(kept * 44100)) + kFadeIn;
        size_t n = size_t(c.resumedTicks) * 735 - kFadeIn;
        size_t best = bestOffset(l, gapEnd + kFadeIn, reference, resumedAt, n, 8);
        EXPECT_LE(best > resumedAt ? best - resumedAt : resumedAt - best, 2u) << "resumed where it was kept";
        EXPECT_LT(mismatch(l, gapEnd + kFadeIn, reference, best, n), 0.01) << "after the pause";
        run("s.destroy();");
        tick(1);
    }
}

TEST_F(AudioStreamingTest, AStreamedStartWithinThreeFramesOfTheEndEndsAndGivesTheSourceBack) {
    loadReady("long.wav");
    run("s.currentTime = s.duration - 1 / 44100; s.play();");
    tick(1);
    EXPECT_EQ(events(), "s onCanplay@2, s onSeeking@2, s onSeeked@2, s onPlay@2, s onEnd@3");
    EXPECT_EQ(engine->freeSourceCount(), 24u);
    EXPECT_EQ(engine->playingCount(), 0u);
    EXPECT_EQ(rms(left()), 0);
}

TEST_F(AudioStreamingTest, AHeldStartAtOrPastTheEndFailsWithItsLineAndHoldsNoSource) {
    loadReady("tone.wav");
    run("s.currentTime = 0.6; s.play();");
    EXPECT_EQ(log->count("Audio:time >= duration, time:0.60"), 1u);
    EXPECT_EQ(engine->freeSourceCount(), 24u);
    tick(3);
    EXPECT_EQ(rms(left()), 0);
}

TEST_F(AudioStreamingTest, SeekingAStreamWhilePlayingMovesItsSound) {
    std::vector<int16_t> reference = ffmpegDecode(sounds.work("sweep-long.wav"), 44100);
    loadReady("sweep-long.wav");
    run("s.play();");
    tick(30);
    run("s.currentTime = 6;");
    tick(60);
    // The buffers queued before the seek play out first (at most 0.3 s), then the new position:
    // half a second after the seek the sound is 6.2 to 6.5 s into the file.
    std::vector<float> l = left();
    size_t from = 30 * 735 + 22050;
    size_t best = bestOffset(l, from, reference, size_t(6.35 * 44100), 2048, size_t(0.2 * 44100));
    EXPECT_LT(mismatch(l, from, reference, best, l.size() - from), 0.01);
    EXPECT_NEAR(double(best) / 44100, 6.35, 0.16);
}

TEST_F(AudioStreamingTest, ALoopedStreamStartsAgainFromItsFirstFrameAndClosesItsFileOnceItEnds) {
    const std::string path = sounds.work("sweep-long.wav");
    std::vector<int16_t> reference = ffmpegDecode(path, 44100);
    loadReady("sweep-long.wav");
    run("s.loop = true; s.play();");
    ASSERT_TRUE(tickUntilLogged("s onEnd", 700));
    EXPECT_EQ(descriptorsOpenOn(path), 1u) << "the restart reads from one open file";
    // The restart sounds from the next render on, from the first frame.
    size_t restartedAt = left().size();
    tick(30);
    std::vector<float> l = left();
    size_t n = 29 * 735;
    EXPECT_EQ(bestOffset(l, restartedAt, reference, 0, n, 64), 0u);
    EXPECT_LT(mismatch(l, restartedAt, reference, 0, n), 0.01);
    // Past the first three blocks (the cache's), the stream reads its file again from there.
    EXPECT_LT(mismatch(l, restartedAt + 4410 * 3, reference, 4410 * 3, n - 4410 * 3), 0.01);

    run("s.loop = false;");
    size_t before = eventCount();
    for (int i = 0; i < 700 && events(before).find("s onEnd") == std::string::npos; ++i)
        tick();
    EXPECT_EQ(events(before), "s onEnd@" + std::to_string(ticks));
    EXPECT_EQ(descriptorsOpenOn(path), 0u) << "an end without a restart closes the file";
    EXPECT_EQ(engine->freeSourceCount(), 24u);
}

}  // namespace
}  // namespace velmo::test
