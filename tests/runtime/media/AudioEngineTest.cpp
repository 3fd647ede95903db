// [Audio engine] Files decoded once and played on a loopback device, captured and measured:
// every format sounds, a held tone keeps its pitch and length, the 1 MiB line between held and
// streamed files, bad files, the pool of 24 sources, and the files the engine may open.

#include <gtest/gtest.h>

#include <thread>

#include "AudioTestHost.h"
#include "runtime/context/MediaSystem.h"
#include "runtime/media/AudioCache.h"

namespace velmo::test {
namespace {

// The whole fixture comes from AudioTest; this name only groups the tests.
class AudioEngineTest : public AudioTest {};

TEST_F(AudioEngineTest, AHeldToneKeepsItsPitchAndLength) {
    // With autoplay set before load, the sound starts by itself once the file is ready.
    run("var a = makeAudio('a'); a.autoplay = true; a.load(" + quoted(sounds.work("tone.wav")) + ");");
    ASSERT_TRUE(tickUntilLogged("a onEnd", 60));
    // Events read "name event@tick". The 22,050-frame tone starts in tick 2 and ends in tick 32.
    EXPECT_EQ(events(), "a onCanplay@2, a onPlay@2, a onEnd@32");
    std::vector<float> l = left();
    auto [first, last] = soundingRange(l);
    // Frames divided by the 44,100 Hz rate give seconds, so the sounding span must be 0.5 s give
    // or take 0.05.
    EXPECT_NEAR(double(last - first) / 44100, 0.5, 0.05);
    EXPECT_GT(rms(l, first, last), 0.1);
    // Strong energy at 440 Hz with almost none at 1,000 Hz shows a clean tone at the right pitch.
    EXPECT_GT(goertzel(l, 440, 44100, first, last), 0.02);
    EXPECT_LT(goertzel(l, 1000, 44100, first, last), 1e-4);
    EXPECT_EQ(engine->freeSourceCount(), 24u) << "the end gave the source back";
    EXPECT_EQ(engine->playingCount(), 0u);
}

TEST_F(AudioEngineTest, AHeldSoundEndsInTheTickItsLastFramePlays) {
    // Loaded in tick t, started in t + 2, it plays from the next render on, 735 frames a tick; a
    // position set in tick t + 10 applies from the render after.
    const struct {
        const char* name;
        const char* beforeLoad;
        const char* atTenTicks;
        int endTicks;  // after the load
    } cases[] = {
        {"tone.wav", "", "", 32},                         // 22,050 frames: 30 renders
        {"tone.wav", "a.currentTime = 0.21;", "", 20},    // from frame 9,261: 17.4 renders
        {"tone.wav", "", "a.currentTime = 0.41;", 16},    // 8 renders, then from 18,081: 5.4
        {"tone.wav", "", "a.currentTime = 0.05;", 37},    // 8 renders, then from 2,205: 27
        // 24,000 frames at 48 kHz: OpenAL steps through them a hair slower than 0.5 s, into a
        // 31st render.
        {"tone-48k.wav", "", "", 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.beforeLoad + c.atTenTicks);
        startContext();
        // ticks keeps counting across cases, so each case measures its end from its own load tick.
        int loaded = ticks;
        size_t from = eventCount();
        run(std::string("var a = makeAudio('a'); a.autoplay = true; ") + c.beforeLoad + " a.load(" +
            quoted(sounds.work(c.name)) + ");");
        tick(10);
        run(c.atTenTicks);
        // Up to 60 more ticks are allowed for the end to arrive.
        for (int i = 0; i < 60 && events(from).find("a onEnd") == std::string::npos; ++i)
            tick();
        std::string all = events(from);
        // Only the last event is compared: the text after the final ", ".
        EXPECT_EQ(all.substr(all.rfind(", ") + 2), "a onEnd@" + std::to_string(loaded + c.endTicks)) << all;
    }
}

TEST_F(AudioEngineTest, EveryFormatSounds) {
    const struct {
        const char* name;
        bool streamed;
    } cases[] = {
        {"tone.wav", false}, {"tone.flac", false}, {"tone.caf", false},
        {"tone.m4a", false}, {"long.ogg", true},   {"long.mp3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the mix keeps each format's measurement to its own sound.
        clearMix();
        run("var s = makeAudio('s'); s.autoplay = true; s.load(" + quoted(sounds.work(c.name)) + ");");
        tick(20);
        const AudioCache* cache = engine->findCache(sounds.work(c.name));
        ASSERT_NE(cache, nullptr);
        EXPECT_TRUE(cache->isReady());
        EXPECT_EQ(cache->isStreamed(), c.streamed);
        std::vector<float> l = left();
        EXPECT_GT(rms(l), 0.01);
        // The 440 Hz energy must be more than ten times the 1,000 Hz energy, whatever the decoder.
        EXPECT_GT(goertzel(l, 440, 44100), 10 * goertzel(l, 1000, 44100));
        // Destroying the player returns its source; the check after the loop wants all 24 back.
        run("s.destroy();");
    }
    EXPECT_EQ(engine->freeSourceCount(), 24u);
}

TEST_F(AudioEngineTest, OneMebibyteOfPcmIsHeldAndOneFrameMoreStreams) {
    run("var a = makeAudio('a'); a.load(" + quoted(sounds.work("exact.wav")) + ");"
        "var b = makeAudio('b'); b.load(" + quoted(sounds.work("plusone.wav")) + ");");
    tick(2);
    const AudioCache* exact = engine->findCache(sounds.work("exact.wav"));
    const AudioCache* plusOne = engine->findCache(sounds.work("plusone.wav"));
    ASSERT_TRUE(exact && plusOne);
    // Exactly 1,048,576 bytes of PCM is still held in memory.
    EXPECT_EQ(exact->pcmBytes, 1048576u);
    EXPECT_FALSE(exact->isStreamed());
    // Four bytes more, one frame, tips the file into streaming, which reads 4,410 frames per
    // block.
    EXPECT_EQ(plusOne->pcmBytes, 1048580u);
    EXPECT_TRUE(plusOne->isStreamed());
    EXPECT_EQ(plusOne->framesPerStreamBlock, 4410u);
    // Held and streamed files alike report that they can play in the same tick.
    EXPECT_EQ(events(), "a onCanplay@2, b onCanplay@2");
}

TEST_F(AudioEngineTest, TwoPlayersOfOnePathShareOneDecode) {
    std::string path = quoted(sounds.work("tone.wav"));
    run("var a = makeAudio('a'); a.load(" + path + ");");
    tick(2);
    run("var b = makeAudio('b'); b.load(" + path + ");");
    tick(1);
    // The second load finds the decode already done and answers one tick later, and the engine
    // still holds a single cache.
    EXPECT_EQ(events(), "a onCanplay@2, b onCanplay@3") << "a decoded file answers in the next tick";
    EXPECT_EQ(engine->cacheCount(), 1u);
}

TEST_F(AudioEngineTest, BadFilesGiveTheirLineAndOneErrorAndHoldNothing) {
    const struct {
        std::string path;
        const char* line;
    } cases[] = {
        {sounds.work("three.wav"), "Audio:Unsupported Format, channel count is greater than stereo"},
        {sounds.work("empty.wav"), "Audio:AC Open FAILED, Error = "},
        {sounds.work("text.ogg"), "Audio:AC Open FAILED, Error = "},
        {sounds.work("cut.wav"), "Audio:AC Open FAILED, Error = "},
        {sounds.work("zero-rate.wav"), "Audio:AC Open FAILED, Error = "},
        {sounds.work("missing.wav"), "Audio:AC Open FAILED, Error = "},
        {sounds.outsideDir + "/tone.wav", "Audio:AC Open refused"},
        {sounds.work("../outside/tone.wav"), "Audio:AC Open refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Clearing the log lets the count below see only this case's lines.
        log->clear();
        size_t from = eventCount();
        run("var x = makeAudio('x'); x.autoplay = true; x.load(" + quoted(c.path) + ");");
        tick(3);
        // Loaded in tick T, the file fails in T + 2, which is ticks - 1 after the three ticks.
        EXPECT_EQ(events(from), "x onError@" + std::to_string(ticks - 1));
        EXPECT_EQ(log->count(c.line), 1u);
        run("x.play();");
        tick(2);
        // Two ticks later ticks - 3 is the same T + 2, so the event list is unchanged and the play
        // added nothing.
        EXPECT_EQ(events(from), "x onError@" + std::to_string(ticks - 3)) << "play after an error does nothing";
        EXPECT_EQ(engine->freeSourceCount(), 24u);
        EXPECT_EQ(engine->playingCount(), 0u);
        EXPECT_EQ(engine->findCache(c.path), nullptr) << "a failed file is forgotten";
    }
}

TEST_F(AudioEngineTest, AFailedFileIsTriedAgainByALaterLoad) {
    std::string later = sounds.work("later.wav");
    // Removed first so the first load is sure to fail, whatever an earlier run left behind.
    std::filesystem::remove(later);
    run("var a = makeAudio('a'); a.load(" + quoted(later) + ");");
    tick(2);
    EXPECT_EQ(events(), "a onError@2");
    std::filesystem::copy_file(sounds.work("tone.wav"), later);
    run("a.load(" + quoted(later) + ");");
    tick(2);
    // The failure is not remembered: once the file exists, loading the same path again succeeds
    // two ticks later.
    EXPECT_EQ(events(), "a onError@2, a onCanplay@4");
    std::filesystem::remove(later);
}

TEST_F(AudioEngineTest, ARelativePathOpensInTheBundle) {
    // A relative path is opened from the bundle, not from the sound folder.
    run("var a = makeAudio('a'); a.load('bundled.wav');");
    tick(2);
    EXPECT_EQ(events(), "a onCanplay@2");
}

TEST_F(AudioEngineTest, TheTwentyFifthPlayerHearsAnErrorUntilASourceIsFree) {
    std::string path = quoted(sounds.work("long.wav"));
    // The 25 players all load; only the sources to play them are limited.
    run("var all = []; for (var i = 0; i < 25; i++) { all.push(makeAudio('p' + i)); all[i].load(" + path + "); }");
    tick(2);
    run("for (var i = 0; i < 24; i++) all[i].play();");
    EXPECT_EQ(engine->freeSourceCount(), 0u);
    size_t from = eventCount();
    log->clear();
    run("all[24].play();");
    // The error arrives inside the same run, in tick 2, without a tick passing, and the player
    // stays paused.
    EXPECT_EQ(events(from), "p24 onError@2") << "no onPlay is promised";
    EXPECT_EQ(log->count("Audio:no free source"), 1u);
    EXPECT_EQ(run("all[24].paused"), "true");
    run("all[24].play();");
    EXPECT_EQ(events(from), "p24 onError@2, p24 onError@2") << "not retried by itself, but each play tries";
    tick(3);
    // Pausing p0 frees a source in time for p24's play in the same run, tick 5 (2 + 3); skipping
    // two events leaves out the two errors.
    run("all[0].pause(); all[24].play();");
    EXPECT_EQ(events(from + 2), "p0 onPause@5, p24 onPlay@5");
    tick(3);
    EXPECT_GT(rms(left()), 0.1);
    run("all.forEach(function (a) { a.destroy(); });");
    EXPECT_EQ(engine->freeSourceCount(), 24u);
}

TEST_F(AudioEngineTest, APendingPlayThatFindsNoSourceHearsAnError) {
    std::string path = quoted(sounds.work("tone.wav"));
    run("var all = []; for (var i = 0; i < 24; i++) { all.push(makeAudio('p' + i)); all[i].loop = true; all[i].load(" +
        path + "); }");
    tick(2);
    run("all.forEach(function (a) { a.play(); });");
    size_t from = eventCount();
    // Played before it is ready, late waits in tick 2. When it can play in tick 3, every looping
    // player still holds a source, so the pending play fails that same tick.
    run("var late = makeAudio('late'); late.load(" + path + "); late.play();");
    tick(1);
    EXPECT_EQ(events(from), "late onWaiting@2, late onCanplay@3, late onError@3");
    EXPECT_EQ(run("late.paused"), "true");
}

// Plays, pauses, stops, seeks, destroys and reloads 30 players, held and streamed, in a fixed
// pseudo-random order for 240 frames; every source is free at the end and the pool never loses one.
TEST_F(AudioEngineTest, ThirtyPlayersChurningLeaveEverySourceFree) {
    // A linear congruential generator mod 2^31, seeded with 7, gives the same order on every run.
    // next(n) returns 0 to n - 1; cases 0 and 1 both play, so playing is twice as likely as each
    // other action, and seeks land on 0.0 to 1.9 s.
    run("var files = [" + quoted(sounds.work("tone.wav")) + ", " + quoted(sounds.work("long.ogg")) + ", " +
        quoted(sounds.work("long.wav")) + "];"
        "var all = []; for (var i = 0; i < 30; i++) { all.push(makeAudio('p' + i)); all[i].load(files[i % 3]); }"
        "var seed = 7; function next(n) { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; }"
        "function churn() { for (var k = 0; k < 6; k++) { var a = all[next(30)]; switch (next(7)) {"
        "  case 0: case 1: a.play(); break; case 2: a.pause(); break; case 3: a.stop(); break;"
        "  case 4: a.currentTime = next(20) / 10; break; case 5: a.destroy(); break;"
        "  case 6: a.load(files[next(3)]); break; } } }");
    for (int frame = 0; frame < 240; ++frame) {
        run("churn();");
        tick(1);
        size_t playing = engine->playingCount();
        // The sources in use, 24 minus the free ones, may never outnumber the playing players;
        // otherwise a source has been lost.
        ASSERT_LE(24 - engine->freeSourceCount(), playing) << "a source held by no playing player";
    }
    run("all.forEach(function (a) { a.stop(); a.destroy(); });");
    // Two ticks let the stops and destroys settle before the pool is counted.
    tick(2);
    EXPECT_EQ(engine->freeSourceCount(), 24u);
    EXPECT_EQ(engine->playingCount(), 0u);
}

TEST_F(AudioEngineTest, TheMixGoesToAWavFileSoxReads) {
    std::string out = sounds.root + "/mix.wav";
    setAudioOutput(AudioOutputSettings{true, out});
    startContext();
    run("var a = makeAudio('a'); a.autoplay = true; a.load(" + quoted(sounds.work("tone.wav")) + ");");
    tick(60);
    context.reset();  // the engine closes the file
    // The engine belonged to the context just destroyed, so the raw pointer is cleared.
    engine = nullptr;
    auto stat = soxStat(out);
    ASSERT_FALSE(stat.empty());
    // 60 ticks at a 60th of a second each is 1 s of mix, and the length must fall within one tick
    // of it.
    EXPECT_NEAR(stat["Length (seconds)"], 1.0, 1.0 / 60);
    EXPECT_GT(stat["RMS     amplitude"], 0.05);
}

TEST_F(AudioEngineTest, AWavFileThatCannotBeMadeIsToldOnceByTheEngineFirstUseAndTheMixGoesOn) {
    // The device opens on a worker; what it met there is logged once the engine is first used
    // (here: found for its context), on the thread the engine's other lines come from.
    std::thread::id logging;
    // The fixture's log capture is dropped so the sink below sees every line; a new capture is put
    // back after.
    log.reset();
    std::vector<std::string> lines;
    platform::setSystemLogSink([&](std::string_view line) {
        lines.emplace_back(line);
        logging = std::this_thread::get_id();
    });
    // The folder does not exist, so the file cannot be created.
    setAudioOutput(AudioOutputSettings{true, "/nonexistent-velmo-folder/mix.wav"});
    startContext();
    platform::setSystemLogSink(nullptr);
    log = std::make_unique<LogCapture>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Audio:cannot write the mix to /nonexistent-velmo-folder/mix.wav"), std::string::npos)
        << lines[0];
    EXPECT_EQ(logging, std::this_thread::get_id());
    EXPECT_TRUE(engine->isLoopback());
    EXPECT_EQ(engine->sourceCount(), 24u);
    tick(6);
    // Six ticks are a tenth of a second: kLoopbackRate / 10 frames, two interleaved samples each.
    EXPECT_EQ(mix.size(), size_t(AudioDevice::kLoopbackRate / 10) * 2) << "a tenth of a second mixed";
}

TEST_F(AudioEngineTest, WithoutADeviceTheEngineMixesInMemory) {
    // The default device is asked for; with no sound card here OpenAL may open none, and the
    // engine then falls back to the loopback device. Either way there are 24 sources.
    setAudioOutput(AudioOutputSettings{false, ""});
    startContext();
    // Either the default device or the loopback fallback counts as a device.
    EXPECT_TRUE(engine->hasDevice());
    EXPECT_EQ(engine->sourceCount(), 24u);
}

TEST_F(AudioEngineTest, ADeviceLeftForTheFirstSoundOpensThenAndMixesFromThere) {
    // A run whose mix goes nowhere opens no device for a game that plays nothing; the first sound
    // opens it, and the mix starts there, not with everything the ticks before would have held.
    setAudioOutput(AudioOutputSettings{true, "", true});
    // The fixture's context is torn down so the new one is built under these settings.
    context.reset();
    engine = nullptr;
    context = std::make_unique<MediaTestContext>(RuntimeMode::Page);
    auto* unopened = static_cast<AudioEngine*>(context->getMediaSystem()->getAudioEngine());
    ASSERT_NE(unopened, nullptr);
    // Thirty updates run with no device open, and neither they nor the pause and resume below open
    // one.
    for (int i = 0; i < 30; ++i)
        unopened->update();
    context->getMediaSystem()->pause();
    context->getMediaSystem()->resume();
    EXPECT_FALSE(unopened->hasDevice()) << "ticks, a pause and a resume open nothing";
    // AudioEngine::of hands back the same engine, which now reports a loopback device with its 24
    // sources.
    engine = AudioEngine::of(context.get());
    ASSERT_EQ(engine, unopened);
    EXPECT_TRUE(engine->isLoopback());
    EXPECT_EQ(engine->sourceCount(), 24u);
    // The tap appends each interleaved stereo block to mix.
    engine->outputDevice().setTap([this](const float* samples, uint32_t frames) {
        mix.insert(mix.end(), samples, samples + size_t(frames) * 2);
    });
    tick(6);
    // Only the six ticks after the device opened are in the mix, none of the 30 updates before it.
    EXPECT_EQ(mix.size(), size_t(AudioDevice::kLoopbackRate / 10) * 2) << "a tenth of a second mixed";
    run("var a = makeAudio('a'); a.autoplay = true; a.load(" + quoted(sounds.work("tone.wav")) + ");");
    ASSERT_TRUE(tickUntilLogged("a onEnd", 60));
    std::vector<float> l = left();
    auto [first, last] = soundingRange(l);
    // The first sound still plays its full half second from the late-opened device.
    EXPECT_NEAR(double(last - first) / 44100, 0.5, 0.05);
}

}  // namespace
}  // namespace velmo::test
