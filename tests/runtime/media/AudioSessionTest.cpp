// [Audio engine] The audio session and the runtime's pause: interruptions in a page game and in
// a mini-game, an interruption that ends in the background, one that begins while the runtime is
// paused, session errors, and the package paths of mode 2.

#include <gtest/gtest.h>

#include "AudioTestHost.h"
#include "platform/audio/AVAudioSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

namespace velmo::test {
namespace {

// Posts on the default notification center the same interruption notification the platform session
// sends, with the type under the interruption-type key. The tests read the engine's state straight
// after each call, so they rely on the observers having run by the time post returns.
void postInterruption(int64_t type) {
    platform::NotificationCenter::defaultCenter().post(
        platform::AVAudioSessionInterruptionNotification,
        {{platform::AVAudioSessionInterruptionTypeKey, platform::Value(type)}});
}

class AudioSessionTest : public AudioTest {
protected:
    // Two sounds playing: a looped held tone and a streamed file.
    void playTwo() {
        // Sound a is looped so it never ends during a test, and b is the ten-second file. The
        // first two ticks bring both "onCanplay" events, then ten ticks of playback leave each
        // sound holding a source, so 22 of the 24 are free.
        run("var a = makeAudio('a'); a.loop = true; a.load(" + quoted(sounds.work("tone.wav")) + ");"
            "var b = makeAudio('b'); b.load(" + quoted(sounds.work("long.wav")) + ");");
        tick(2);
        run("a.play(); b.play();");
        tick(10);
    }
    // Renders `frames` ticks into an emptied mix and returns the left channel's RMS. The tests
    // read 0 as silence and anything over 0.1 as the tone sounding.
    double mixOf(int frames) {
        clearMix();
        tick(frames);
        return rms(left());
    }
};

// In a page game, the engine handles the whole interruption on its own. The sources go back at the
// start, but both sounds stay counted as playing, so the end restarts both. The scripts get no
// callback and no message either way.
TEST_F(AudioSessionTest, APageGamesInterruptionPausesAndResumesEverySoundQuietly) {
    auto& session = platform::AVAudioSession::sharedInstance();
    EXPECT_EQ(session.category(), platform::AVAudioSessionCategoryAmbient);
    EXPECT_TRUE(session.isActive());
    playTwo();
    size_t from = eventCount();
    postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    EXPECT_TRUE(engine->isPaused());
    EXPECT_EQ(engine->freeSourceCount(), 24u) << "paused sounds give their sources back";
    EXPECT_EQ(engine->playingCount(), 2u) << "and stay among the playing ones";
    EXPECT_FALSE(session.isActive());
    EXPECT_EQ(session.lastActiveOptions(), platform::AVAudioSessionSetActiveOptionNotifyOthersOnDeactivation);
    EXPECT_EQ(mixOf(10), 0);
    postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    EXPECT_FALSE(engine->isPaused());
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(engine->freeSourceCount(), 22u);
    EXPECT_GT(mixOf(10), 0.1);
    EXPECT_EQ(events(from), "") << "the scripts hear nothing";
    EXPECT_TRUE(context->scriptMessages.empty());
}

// In a mini-game, each sound gets "onPause" at tick 12 (two load ticks plus ten playing ticks),
// and the context gets one message per phase. At the end nothing restarts by itself, so all 24
// sources stay free until a script plays again.
TEST_F(AudioSessionTest, AMiniGamesInterruptionPausesTheScriptsSoundsAndTellsThem) {
    startContext(RuntimeMode::MiniGame);
    playTwo();
    size_t from = eventCount();
    postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    EXPECT_EQ(events(from), "a onPause@12, b onPause@12");
    ASSERT_EQ(context->scriptMessages.size(), 1u);
    EXPECT_NE(context->scriptMessages[0].find("AudioInterruptionBegin"), std::string::npos);
    run("a.play();");
    EXPECT_EQ(run("a.paused"), "true") << "a mini-game's play does nothing while the engine is paused";
    postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    ASSERT_EQ(context->scriptMessages.size(), 2u);
    EXPECT_NE(context->scriptMessages[1].find("AudioInterruptionEnd"), std::string::npos);
    EXPECT_EQ(mixOf(5), 0) << "the scripts restart their sounds themselves";
    EXPECT_EQ(engine->freeSourceCount(), 24u);
    run("a.play();");
    EXPECT_GT(mixOf(5), 0.1);
}

// The end of the interruption arrives while the application is in the background. The resume waits
// until the application becomes active again.
TEST_F(AudioSessionTest, AnInterruptionEndingInTheBackgroundResumesWhenTheApplicationIsActive) {
    playTwo();
    auto& application = platform::UIApplication::shared();
    postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    application.resignActive();
    application.enterBackground();
    postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    EXPECT_TRUE(engine->isPaused()) << "not while in the background";
    application.enterForeground();
    application.becomeActive();
    EXPECT_FALSE(engine->isPaused());
    EXPECT_GT(mixOf(5), 0.1);
}

// The runtime's own pause comes first, so the interruption is never recorded. Its end then has
// nothing to undo, and only context->resume brings the sound back.
TEST_F(AudioSessionTest, AnInterruptionWhileTheRuntimeIsPausedIsIgnoredAndSoIsItsEnd) {
    playTwo();
    context->pause();
    EXPECT_TRUE(engine->isPaused());
    postInterruption(platform::AVAudioSessionInterruptionTypeBegan);
    EXPECT_FALSE(engine->isInterrupted());
    postInterruption(platform::AVAudioSessionInterruptionTypeEnded);
    EXPECT_TRUE(engine->isPaused()) << "the runtime's pause holds";
    context->resume();
    EXPECT_FALSE(engine->isPaused());
    EXPECT_GT(mixOf(5), 0.1);
}

// The failure is set before the new context, so the new engine's setCategory and setActive calls
// each log it once. Playback does not depend on either call succeeding.
TEST_F(AudioSessionTest, SessionErrorsAreLoggedAndSoundStillPlays) {
    platform::AVAudioSession::sharedInstance().setFailure("the session is busy");
    startContext();
    EXPECT_EQ(log->count("Audio:setCategory the session is busy"), 1u);
    EXPECT_EQ(log->count("Audio:setActive the session is busy"), 1u);
    run("var a = makeAudio('a'); a.autoplay = true; a.load(" + quoted(sounds.work("tone.wav")) + ");");
    tick(2);
    EXPECT_GT(mixOf(5), 0.1);
}

// Maps one package path to a file on disk, as the script file system copies a packed file out.
class PackageFiles final : public ContextFileSystem {
public:
    explicit PackageFiles(std::string file) : file(std::move(file)) {}
    // Only this exact path resolves. Any other path gets an empty string, which the test below
    // expects to leave the path as the script gave it.
    std::string resolveLocalPath(const std::string& src) override {
        return src == "package/sound.wav" ? file : std::string();
    }

private:
    std::string file;
};

TEST_F(AudioSessionTest, AMiniGamePagesPackagePathsAreCopiedOutFirst) {
    // In MiniGamePage mode, "package/sound.wav" is resolved through PackageFiles to the tone.
    // "bundled.wav" is not resolved, and it loads from the bundle folder that SetUp points
    // VELMO_BUNDLE at.
    startContext(RuntimeMode::MiniGamePage, std::make_unique<PackageFiles>(sounds.work("tone.wav")));
    run("var p = makeAudio('p'); p.load('package/sound.wav');"
        "var q = makeAudio('q'); q.load('bundled.wav');");
    tick(2);
    EXPECT_EQ(events(), "p onCanplay@2, q onCanplay@2") << "a path outside the packages stays as given";
}

}  // namespace
}  // namespace velmo::test
