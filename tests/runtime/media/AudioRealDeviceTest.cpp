// The engine on a device that plays by itself in real time (OpenAL's null output, chosen by the
// test's environment), where a streamed sound is refilled by a thread of its player rather than by
// the engine's renders: the thread starts with playback and is joined by pause, stop and destroy,
// each time giving the source back. How far the sound got depends on the wall clock, so only the
// thread's life and the sources are checked here; the refill itself is the same code the loopback
// tests hear.

#include "AudioTestHost.h"
#include "runtime/media/AudioDevice.h"

namespace velmo::test {
namespace {

using AudioRealDeviceTest = AudioTest;

TEST_F(AudioRealDeviceTest, AStreamsRefillThreadStartsWithPlaybackAndEndsWithIt) {
    setAudioOutput(AudioOutputSettings{false, ""});
    startContext();
    ASSERT_TRUE(engine->hasDevice());
    ASSERT_FALSE(engine->isLoopback()) << "the null output opens as a device of its own";
    run("var s = makeAudio('s'); s.load(" + quoted(sounds.work("sweep-long.wav")) + ");");
    tick(2);
    EXPECT_EQ(events(), "s onCanplay@2");
    for (const char* stop : {"s.pause();", "s.stop();", "s.pause();"}) {
        SCOPED_TRACE(stop);
        run("s.play();");
        tick(3);
        EXPECT_EQ(engine->freeSourceCount(), 23u);
        EXPECT_EQ(engine->playingCount(), 1u);
        run(stop);
        EXPECT_EQ(engine->freeSourceCount(), 24u) << "the thread was joined and the source given back";
    }
    run("s.play(); s.destroy();");
    tick(1);
    EXPECT_EQ(engine->freeSourceCount(), 24u);
    EXPECT_EQ(engine->playingCount(), 0u);
}

}  // namespace
}  // namespace velmo::test
