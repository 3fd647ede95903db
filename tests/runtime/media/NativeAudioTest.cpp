// [NativeAudio] The script class as scripts see it: the order of its events with the tick each
// arrives in, and the positions, volumes and flags it keeps between loads and plays.

#include <gtest/gtest.h>

#include "AudioTestHost.h"

namespace velmo::test {
namespace {

class NativeAudioTest : public AudioTest {
protected:
    // A sound of the held tone, loaded and ready (its "onCanplay" arrived in tick 2).
    void loadTone(const char* name = "a") {
        // Declares the sound as a script global named `name` (by default "a"), so later run calls
        // can reach it.
        run(std::string("var ") + name + " = makeAudio('" + name + "'); " + name + ".load(" +
            quoted(sounds.work("tone.wav")) + ");");
        tick(2);
    }
};

// The load at tick 0 reports "onCanplay" at tick 2. Play then fires "onPlay" within the same run
// call, still stamped 2, and the next tick already renders the tone.
TEST_F(NativeAudioTest, CanplayComesTwoTicksAfterTheLoadAndPlayThenSoundsAtOnce) {
    loadTone();
    EXPECT_EQ(events(), "a onCanplay@2");
    // Before any play, the mix is either empty or all zeros.
    EXPECT_TRUE(left().empty() || rms(left()) == 0);
    run("a.play();");
    EXPECT_EQ(events(), "a onCanplay@2, a onPlay@2");
    EXPECT_EQ(run("a.paused"), "false");
    tick(1);
    EXPECT_GT(rms(left()), 0.1);
}

// A play before the file is ready logs "onWaiting" at tick 0. It is held until "onCanplay" and
// then starts without an "onPlay" of its own.
TEST_F(NativeAudioTest, APlayBeforeTheFileIsReadyWaitsAndStartsWithoutOnPlay) {
    run("var a = makeAudio('a'); a.load(" + quoted(sounds.work("tone.wav")) + "); a.play();");
    EXPECT_EQ(events(), "a onWaiting@0");
    tick(2);
    EXPECT_EQ(events(), "a onWaiting@0, a onCanplay@2");
    tick(1);
    EXPECT_GT(rms(left()), 0.1) << "the pending play started at canplay";
    EXPECT_EQ(run("a.paused"), "false");
}

// After six playing ticks the clock is at tick 8. Stop reports four events in that tick and
// rewinds to 0, and a second stop adds nothing.
TEST_F(NativeAudioTest, StopGivesStopSeekingSeekedCanplayAndRewinds) {
    loadTone();
    run("a.play();");
    tick(6);
    size_t from = eventCount();
    run("a.stop();");
    EXPECT_EQ(events(from), "a onStop@8, a onSeeking@8, a onSeeked@8, a onCanplay@8");
    EXPECT_EQ(run("a.currentTime"), "0");
    run("a.stop();");
    EXPECT_EQ(eventCount(), from + 4) << "stop while not playing does nothing";
    EXPECT_EQ(engine->freeSourceCount(), 24u);
}

// With autoplay set, stop also starts the sound again, adding "onPlay". The tone is 0.5 s long, so
// 30 ticks let the whole of it sound once more.
TEST_F(NativeAudioTest, StopWithAutoplayStartsAgainFromTheBeginning) {
    loadTone();
    run("a.autoplay = true; a.play();");
    tick(6);
    size_t from = eventCount();
    clearMix();
    run("a.stop();");
    EXPECT_EQ(events(from), "a onStop@8, a onSeeking@8, a onSeeked@8, a onCanplay@8, a onPlay@8");
    tick(30);
    auto [first, last] = soundingRange(left());
    EXPECT_NEAR(double(last - first) / 44100, 0.5, 0.02) << "the whole tone again";
}

TEST_F(NativeAudioTest, SeekingWhilePlayingReportsAndMoves) {
    loadTone();
    run("a.play();");
    tick(3);
    size_t from = eventCount();
    run("a.currentTime = 0.25;");
    // A seek while playing logs "onWaiting" between "onSeeking" and "onSeeked", all in tick 5 (two
    // load ticks plus three playing ticks).
    EXPECT_EQ(events(from), "a onSeeking@5, a onWaiting@5, a onSeeked@5, a onCanplay@5");
    EXPECT_NEAR(std::stod(run("a.currentTime")), 0.25, 1e-3);
    clearMix();
    ASSERT_TRUE(tickUntilLogged("a onEnd", 30));
    auto [first, last] = soundingRange(left());
    // From 0.25 s in a 0.5 s tone, 0.25 s remains to sound.
    EXPECT_NEAR(double(last - first) / 44100, 0.25, 0.02) << "the rest after the new position";
}

TEST_F(NativeAudioTest, APositionSetBeforeLoadOrPlayAppliesAtTheFirstStart) {
    // The position is kept without a player and applied at the first play. From 0.3 s, 0.2 s of
    // the tone sounds.
    run("var a = makeAudio('a'); a.currentTime = 0.3; a.load(" + quoted(sounds.work("tone.wav")) + ");");
    EXPECT_EQ(events(), "") << "no player yet: the position is only kept";
    tick(2);
    run("a.play();");
    ASSERT_TRUE(tickUntilLogged("a onEnd", 30));
    auto [first, last] = soundingRange(left());
    EXPECT_NEAR(double(last - first) / 44100, 0.2, 0.02);
}

TEST_F(NativeAudioTest, AnEndLoopsAtOnceWithoutFurtherEvents) {
    loadTone();
    run("a.loop = true; a.play();");
    tick(70);
    // Playing from tick 2, each 0.5 s (30-tick) pass ends at ticks 32 and 62. A loop adds no
    // "onPlay" when it starts again.
    EXPECT_EQ(events(), "a onCanplay@2, a onPlay@2, a onEnd@32, a onEnd@62");
    auto [first, last] = soundingRange(left());
    EXPECT_EQ(last, left().size()) << "still sounding";
    EXPECT_GT(double(last - first) / 44100, 1.1);
}

TEST_F(NativeAudioTest, AVolumeSetBeforeLoadAppliesAtThePlayAndAPlayerVolumeWins) {
    loadTone("loud");
    clearMix();
    run("loud.play();");
    tick(10);
    double full = rms(left());
    run("loud.destroy();");
    // Before load, volume reads 1 while 0.25 is held for the player. RMS scales linearly with
    // gain, so the level comes out near a quarter of full.
    run("var q = makeAudio('q'); q.volume = 0.25;");
    EXPECT_EQ(run("q.volume"), "1") << "no player yet";
    run("q.load(" + quoted(sounds.work("tone.wav")) + ");");
    tick(2);
    clearMix();
    run("q.play();");
    EXPECT_EQ(run("q.volume"), "0.25");
    tick(10);
    EXPECT_NEAR(rms(left()) / full, 0.25, 0.02);

    run("var r = makeAudio('r'); r.volume = 0.25; r.load(" + quoted(sounds.work("tone.wav")) + ");");
    tick(2);
    // A volume set after the pending one replaces it.
    run("r.volume = 0.5; r.play();");
    EXPECT_EQ(run("r.volume"), "0.5") << "the pending volume does not override a later one";
    run("r.destroy();");

    // A play made before "onCanplay" starts there, and the volume still applies.
    run("var w = makeAudio('w'); w.volume = 0.25; w.load(" + quoted(sounds.work("tone.wav")) + "); w.play();");
    // The play made before "onCanplay" starts at tick 2 and still carries the 0.25 volume given
    // before load.
    tick(2);
    clearMix();
    tick(10);
    EXPECT_EQ(run("w.volume"), "0.25");
    EXPECT_NEAR(rms(left()) / full, 0.25, 0.02);
}

TEST_F(NativeAudioTest, AnOnPlayHandlerThatDestroysThePlayerLeavesNothingPlaying) {
    loadTone();
    // The handler destroys the player from inside "onPlay". Nothing may keep playing afterwards,
    // and all 24 sources must be free.
    run("a.setCallbackObject({ onPlay: function () { a.destroy(); } }); a.play();");
    tick(3);
    EXPECT_EQ(run("a.paused"), "true");
    EXPECT_EQ(engine->freeSourceCount(), 24u);
}

TEST_F(NativeAudioTest, DurationReadsTheFileBeforeDuringAndAfterPlayback) {
    run("var a = makeAudio('a');");
    // Duration reads 0 until the file is decoded, which happens by "onCanplay" at tick 2.
    EXPECT_EQ(run("a.duration"), "0");
    run("a.load(" + quoted(sounds.work("tone.wav")) + ");");
    EXPECT_EQ(run("a.duration"), "0") << "not decoded yet";
    tick(2);
    EXPECT_EQ(run("a.duration"), "0.5");
    run("a.play();");
    tick(3);
    run("a.pause();");
    EXPECT_EQ(run("a.duration"), "0.5") << "after a pause";
    run("a.play();");
    ASSERT_TRUE(tickUntilLogged("a onEnd", 40));
    EXPECT_EQ(run("a.duration"), "0.5") << "after the end";
    EXPECT_EQ(run("a.buffered"), "0");
}

TEST_F(NativeAudioTest, LoadErrorsAndDestroyLeaveAnObjectThatDoesNothing) {
    loadTone();
    // The script triggers the load error itself. After it, and after destroy, every call is
    // ignored and currentTime reads 0.
    run("a.onLoadError(); a.play();");
    EXPECT_EQ(events(), "a onCanplay@2, a onError@2") << "play after an error does nothing";
    run("a.destroy(); a.play(); a.pause(); a.stop(); a.currentTime = 1;");
    tick(2);
    EXPECT_EQ(events(), "a onCanplay@2, a onError@2");
    EXPECT_EQ(run("a.currentTime"), "0");
    // Functions called on an object without a native.
    EXPECT_EQ(run("var f = velmo_native.NativeAudio.prototype.play; typeof f.call({})"), "undefined");
}

TEST_F(NativeAudioTest, TimeUpdatesComeForStreamedFilesOnlyWhileSomeoneListens) {
    // The streamed long.ogg is polled for time updates only after onSetTimeCallback(true). Over
    // the next 60 ticks (one second) the test expects two to four updates.
    run("var s = makeAudio('s'); s.load(" + quoted(sounds.work("long.ogg")) + "); s.play();");
    tick(62);
    EXPECT_EQ(events().find("onTimeUpdate"), std::string::npos) << "nobody listens";
    size_t from = eventCount();
    run("s.onSetTimeCallback(true);");
    tick(60);
    std::string heard = events(from);
    size_t updates = 0;
    // Counts each occurrence of "onTimeUpdate" by searching again from just past the previous
    // match.
    for (size_t at = heard.find("onTimeUpdate"); at != std::string::npos; at = heard.find("onTimeUpdate", at + 1))
        ++updates;
    EXPECT_GE(updates, 2u);
    EXPECT_LE(updates, 4u) << "at most one for every 0.3 s of movement";
    run("s.onSetTimeCallback(false); s.destroy();");
}

}  // namespace
}  // namespace velmo::test
