// [NativeVideo] A video over the game as scripts see it, on a loopback device, a stepped clock at
// 60 Hz and a headless window: its events and the tick each arrives in, the picture read back
// from the window at a time, seeking, the end and a dismissal, a second load, bad files, the
// sound in the mix at the player's own volume, and a video that goes while it shows.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AudioTestHost.h"
#include "HeadlessGL.h"
#include "ShadowAudit.h"
#include "VideoTestSupport.h"
#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/foundation/MainQueue.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "runtime/media/MediaSystems.h"
#include "runtime/media/NativeVideo.h"
#include "runtime/media/VideoStage.h"

namespace velmo::test {
namespace {

using platform::MainQueue;

// The colours that shownColour matches the centre pixel against. kSide matches the clips' "64x64"
// size and the layer bounds, so the whole window is one video frame.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0x000000;
constexpr int kSide = 64;

// Function-local static, so the clips are made once per test process, on the first get(), and
// every test shares them.
struct VideoClips {
    static const VideoClips& get() {
        static VideoClips clips;
        return clips;
    }
    std::string clip, silent, tone, broken;

private:
    VideoClips() {
        const SoundFixtures& sounds = SoundFixtures::get();
        clip = sounds.work("clip.mp4");
        silent = sounds.work("silent.mp4");
        tone = sounds.work("tone.m4a");
        broken = sounds.work("text.ogg");  // a few words of text
        // The tests rely on clip lasting 2 s, red then blue, with a 440 Hz tone, and silent being
        // the same pictures with no sound. A failure is recorded, but construction goes on, so
        // later tests fail on the missing files.
        if (!makeColourClip(clip, {"red", "blue"}, 1, "64x64", 440) ||
            !makeColourClip(silent, {"red", "blue"}, 1, "64x64", 0))
            ADD_FAILURE() << "ffmpeg could not make the clips";
    }
};

class VideoTest : public AudioTest {
protected:
    // The base SetUp comes first because the window and scripts below need the engine and context
    // it sets up.
    void SetUp() override {
        AudioTest::SetUp();
        keepMesaDriverLoaded();
        // Bounds of 64 by 64 at scale 1 give a 64-by-64-pixel framebuffer, which is what
        // shownColour reads back.
        layer.setBounds(kSide, kSide);
        layer.setContentsScale(1);
        layer.setPresentTarget(&screen);
        ScreenMetrics::reset(nullptr);
        ScreenMetrics::setViewSize(1, kSide, kSide);
        window = std::make_unique<IOSWindowGLContext>();
        window->makeCurrent();
        window->attachLayerSurface(&layer);
        // makeVideo logs each of the four events as "name type@tick", for example "v canplay@0".
        // It loads only when a src is given, so a test can set src and call load itself.
        run(R"(
            function makeVideo(name, src) {
                var video = new velmo_native.NativeVideo();
                ['canplay', 'ended', 'error', 'waiting'].forEach(function (type) {
                    video.addEventListener(type, function () { log.push(name + ' ' + type + '@' + tick); });
                });
                if (src) { video.src = src; video.load(); }
                return video;
            })");
    }
    void TearDown() override {
        // The base fixture is torn down before the window goes, and queued main-queue work is then
        // discarded so none of it runs in a later test.
        AudioTest::TearDown();
        window.reset();
        ScreenMetrics::reset(nullptr);
        MainQueue::discardAll();
    }

    // One frame as the runtime runs it: the main queue, the tick (the engine renders the sound
    // and advances the video), then the overlay.
    void frame(int count = 1) {
        // At 60 Hz, frame(30) covers 0.5 s. drewOverlay keeps only the last frame's result.
        for (int i = 0; i < count; ++i) {
            MainQueue::drain();
            tick();
            drewOverlay = engine->drawOverlay(window.get());
        }
    }
    // Runs the main queue (no frames) until the decode thread's report is logged. The log is
    // read only after a drain that ran something: a script evaluated in a tight loop makes
    // garbage the engine's collector must stop this thread for, again and again.
    bool awaitLogged(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // ran starts true so the log is read on the first pass. After that, the log is read only
        // when the previous drain ran at least one task, because the || short-circuits.
        bool ran = true;
        while (!ran || events().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            ran = MainQueue::drain() > 0;
            std::this_thread::yield();
        }
        return true;
    }
    // The window's centre: red, blue, black or 0xBAD.
    uint32_t shownColour() {
        window->makeCurrent();
        // Binding through GLStateShadow keeps the shadow record in step with the real binding,
        // which auditShadow checks later.
        GLStateShadow::bindFramebuffer(GL_FRAMEBUFFER, window->getFramebuffer());
        Picture p = readFramebuffer(0, 0, kSide, kSide);
        uint32_t px = p.at(kSide / 2, kSide / 2);
        // The pixel is packed with red in the top byte. For example, 0xFF0000FF unpacks to {255,
        // 0, 0, 255}, which matches kRed.
        uint8_t rgba[4] = {uint8_t(px >> 24), uint8_t(px >> 16), uint8_t(px >> 8), uint8_t(px)};
        for (uint32_t colour : {kRed, kBlue, kBlack}) {
            if (nearColour(rgba, colour))
                return colour;
        }
        return 0xBAD;
    }
    // A video of the clip, loaded and ready (canplay logged).
    void loadClip(const std::string& path = VideoClips::get().clip) {
        // v is a script global, so later run() calls in the test refer to this video.
        run("var v = makeVideo('v', " + quoted(path) + ");");
        ASSERT_TRUE(awaitLogged("v canplay"));
    }
    // Goertzel power at 440 Hz for a 44100 Hz mix, the clip's tone.
    static double toneIn(const std::vector<float>& samples) { return goertzel(samples, 440, 44100); }

    // Initialised when the fixture is built, so the clip files exist before SetUp runs.
    const VideoClips& clips = VideoClips::get();
    platform::CAEAGLLayer layer;
    platform::EAGLCaptureBuffer screen;
    std::unique_ptr<IOSWindowGLContext> window;
    bool drewOverlay = false;
};

TEST_F(VideoTest, PlaysRedThenBlueAtTheSteppedTimesAndSeeksToBlue) {
    loadClip();
    // No frame has run yet, so canplay arrives at tick 0.
    EXPECT_EQ(events(), "v canplay@0");
    EXPECT_NEAR(std::stod(run("v.duration")), 2.0, 0.05);
    frame();
    EXPECT_FALSE(drewOverlay) << "nothing shows before play";
    run("v.play();");
    frame(30);
    EXPECT_TRUE(drewOverlay);
    EXPECT_EQ(shownColour(), kRed) << "at 0.5 s";
    EXPECT_NEAR(std::stod(run("v.currentTime")), 0.5, 0.05);
    // With the earlier 30 frames this reaches 90 frames, 1.5 s, inside the blue second.
    frame(60);
    EXPECT_EQ(shownColour(), kBlue) << "at 1.5 s";
    run("v.currentTime = 0.2;");
    frame();
    EXPECT_EQ(shownColour(), kRed);
    run("v.currentTime = 1.2;");
    frame();
    EXPECT_EQ(shownColour(), kBlue) << "a seek to 1.2 s";
    // The seek lands at 1.2 s, and the one frame after it adds 1/60 s.
    EXPECT_NEAR(std::stod(run("v.currentTime")), 1.2 + 1.0 / 60, 0.03);
    EXPECT_EQ(auditShadow(*window->getStateShadow()), "") << "the record stays true";
}

TEST_F(VideoTest, EndedOnceAtTheEndAndPlayAfterItStartsAgainAtRed) {
    loadClip();
    // The second ended listener runs in the same dispatch, so "twice?" directly follows "v ended".
    run("v.addEventListener('ended', function () { log.push('twice?'); });"
        "var again = log.length; v.addEventListener('play', function () { log.push('play'); });");
    run("v.play();");
    frame(150);
    EXPECT_EQ(events(), "v canplay@0, v ended@122, twice?") << "2 s after the play, told in the next frame";
    frame(30);
    EXPECT_EQ(eventCount(), 3u) << "the end is told once";
    run("v.play();");
    frame(6);
    EXPECT_EQ(shownColour(), kRed) << "from the beginning again";
    frame(150);
    // The second play comes at tick 180 (150 + 30), and its end arrives 122 ticks later, at 302,
    // just like the first.
    EXPECT_EQ(events(3), "v ended@302, twice?");
}

TEST_F(VideoTest, PlayBeforeCanplayDoesNothingAndEscapeDismissesWithEndedOnce) {
    // play() runs in the same script as load(), before canplay.
    run("var v = makeVideo('v', " + quoted(clips.clip) + "); v.play();");
    ASSERT_TRUE(awaitLogged("v canplay"));
    frame(10);
    EXPECT_FALSE(drewOverlay) << "play before canplay is not kept";
    EXPECT_EQ(engine->videoStage().shown(), nullptr);
    run("v.play();");
    frame(20);
    EXPECT_TRUE(drewOverlay);
    EXPECT_TRUE(dismissShownVideo(context.get()));
    // 10 + 20 frames have run, so the dismissal's ended is logged at tick 30, at once and not in a
    // later frame.
    EXPECT_EQ(events(), "v canplay@0, v ended@30");
    frame(150);
    EXPECT_FALSE(drewOverlay) << "dismissed";
    EXPECT_EQ(eventCount(), 2u) << "no second ended after a dismissal";
    // Nothing is shown any more, so a second dismissal reports false.
    EXPECT_FALSE(dismissShownVideo(context.get()));
    run("v.play();");
    frame(12);
    EXPECT_EQ(shownColour(), kRed) << "a play after the dismissal starts from the beginning";
}

TEST_F(VideoTest, ASecondLoadReplacesTheItemAndTheFirstNeverReports) {
    // The broken load is replaced before it reports, so only the silent clip's canplay is logged.
    run("var v = makeVideo('v', " + quoted(clips.broken) + "); v.src = " + quoted(clips.silent) + "; v.load();");
    ASSERT_TRUE(awaitLogged("v canplay"));
    frame(20);
    EXPECT_EQ(events(), "v canplay@0") << "the broken file's error never arrives";
    run("v.play();");
    frame(30);
    EXPECT_EQ(shownColour(), kRed);
}

TEST_F(VideoTest, ABadFileGivesErrorOnceAndTheObjectLoadsAgain) {
    run("var v = makeVideo('v', " + quoted(clips.broken) + ");");
    ASSERT_TRUE(awaitLogged("v error"));
    frame(10);
    run("v.play();");
    frame(2);
    // The play after the error neither logs anything nor shows anything.
    EXPECT_EQ(events(), "v error@0");
    EXPECT_FALSE(drewOverlay);
    run("v.src = " + quoted(clips.clip) + "; v.load();");
    ASSERT_TRUE(awaitLogged("v canplay"));
    // A reload after an error starts at time 0.
    EXPECT_EQ(std::stod(run("v.currentTime")), 0);
}

TEST_F(VideoTest, TheToneSoundsAtVolumeOneAndNotAtZero) {
    // A fresh object with no source reports volume 1.
    EXPECT_EQ(run("new velmo_native.NativeVideo().volume"), "1") << "1 until set, with nothing loaded";
    loadClip();
    run("v.play();");
    frame(30);
    EXPECT_NEAR(rms(left()), 0.0625, 0.005) << "the clip's tone (1/8 of full scale, mono made stereo)";
    // The 440 Hz power must be over 50 times the 1000 Hz power, so the level measured above is the
    // clip's tone and not noise.
    EXPECT_GT(toneIn(left()), 50 * goertzel(left(), 1000, 44100));
    clearMix();
    run("v.volume = 0;");
    EXPECT_EQ(run("v.volume"), "0");
    frame(30);
    ASSERT_FALSE(left().empty());
    // OpenAL takes the new gain from its next mix on.
    EXPECT_LT(rms(left(), 4410), 1e-5);
}

TEST_F(VideoTest, SoundWithoutPicturesPlaysOverBlackAndPicturesWithoutSoundPlaySilent) {
    loadClip(clips.tone);
    run("v.play();");
    frame(20);
    // The tone file has no pictures, so the overlay shows black.
    EXPECT_EQ(shownColour(), kBlack);
    EXPECT_GT(rms(left()), 0.3) << "the tone at half of full scale";
    frame(60);
    // The tone file lasts one second (60 ticks), and like the clip its end is logged 2 ticks after
    // that.
    EXPECT_EQ(events(), "v canplay@0, v ended@62") << "a one-second sound";

    startContext();
    clearMix();
    run("var s = makeVideo('s', " + quoted(clips.silent) + ");");
    ASSERT_TRUE(awaitLogged("s canplay"));
    run("s.play();");
    frame(90);
    // 90 frames is 1.5 s, inside the silent clip's blue second.
    EXPECT_EQ(shownColour(), kBlue);
    EXPECT_LT(rms(left()), 1e-4);
}

TEST_F(VideoTest, WithNoFreeSourceTheVideoPlaysSilentWithAWarning) {
    // Takes sources until takeSource returns 0, which leaves the engine's pool empty for the
    // video.
    while (engine->takeSource() != 0) {
    }
    loadClip();
    EXPECT_TRUE(log->contains("plays silent"));
    run("v.play();");
    frame(90);
    EXPECT_EQ(shownColour(), kBlue) << "the wall clock drives the pictures";
}

TEST_F(VideoTest, AVideoThatGoesWhileItShowsLeavesTheScreenAndHearsNothing) {
    // The native object is driven directly, with no script, so release() is the only thing that
    // ends it.
    NativeVideo* video = NativeVideo::create();
    video->setSrc(clips.clip);
    video->load();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Drains the main queue for up to 20 s until the decode thread's readiness report has run.
    while (!video->isReady() && std::chrono::steady_clock::now() < deadline)
        MainQueue::drain();
    ASSERT_TRUE(video->isReady());
    video->play();
    frame(20);
    ASSERT_TRUE(drewOverlay);
    // Released while it is on screen. The frames after this must not draw it.
    video->release();
    frame(150);
    EXPECT_FALSE(drewOverlay);
    EXPECT_FALSE(dismissShownVideo(context.get()));
    // Every source is free again, including the one the video held.
    EXPECT_EQ(engine->freeSourceCount(), engine->sourceCount()) << "its sound source went back";
}

}  // namespace
}  // namespace velmo::test
