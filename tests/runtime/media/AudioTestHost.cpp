/*
 * Builds what every audio test stands on: generated sound files made once per process, a native
 * context that holds only a media system, and a gtest fixture that joins a JavaScriptCore context
 * to the media script classes. SetUp points the clock, bundle, work directory and audio output at
 * test values before the first context starts, and TearDown puts them back. Time moves only
 * through tick, which steps the clock by 1/60 s, mirrors the count into the script and updates the
 * engine; the engine's output lands in the tapped mix. Script results come back as UTF-8 text, so
 * the tests compare strings.
 */
#include "AudioTestHost.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/audio/AVAudioSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/context/MediaSystem.h"
#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/media/MediaSystems.h"
#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ValueWords.h"

namespace velmo::test {

// ---- Fixtures -----------------------------------------------------------------------------------

const SoundFixtures& SoundFixtures::get() {
    // Built on the first get and kept until the process exits, so every test shares the same
    // files, and the TempDir that holds them lives just as long.
    static SoundFixtures fixtures;
    return fixtures;
}

SoundFixtures::SoundFixtures() : temp(std::make_unique<TempDir>()) {
    root = temp->path();
    workDir = root + "/work";
    bundleDir = root + "/bundle";
    outsideDir = root + "/outside";
    for (const std::string& d : {workDir, bundleDir, outsideDir})
        std::filesystem::create_directories(d);
    // Wraps makeTone at 440 Hz and 44.1 kHz. A failure records a test failure without stopping, so
    // the remaining fixtures are still made.
    auto tone = [&](const std::string& path, double seconds, int channels,
                    const std::vector<std::string>& extra = {}) {
        if (!makeTone(path, seconds, 440, 44100, channels, extra))
            ADD_FAILURE() << "cannot make " << path;
    };
    // Held: half a second of 440 Hz (44,100 bytes of PCM).
    tone(work("tone.wav"), 0.5, 1);
    tone(work("tone.flac"), 1.0, 1);
    tone(work("tone.caf"), 1.0, 1, {"-c:a", "pcm_s16le"});
    tone(work("tone.m4a"), 1.0, 2, {"-c:a", "aac"});
    // Streamed: ten seconds of stereo (1.76 MB of PCM).
    tone(work("long.ogg"), 10.0, 2, {"-c:a", "libvorbis"});
    tone(work("long.mp3"), 10.0, 2);
    tone(work("long.wav"), 10.0, 2);
    tone(work("three.wav"), 0.2, 3);
    if (!makeTone(work("tone-48k.wav"), 0.5, 440, 48000, 1))
        ADD_FAILURE() << "cannot make tone-48k.wav";
    // Sweeps for the captures matched sample by sample against ffmpeg's own decode.
    if (!makeSweep(work("sweep.wav"), 0.5, 44100, 1) || !makeSweep(work("sweep-long.wav"), 10.0, 44100, 2) ||
        !makeSweep(work("sweep.ogg"), 10.0, 44100, 2, {"-c:a", "libvorbis"}))
        ADD_FAILURE() << "cannot make the sweeps";
    // Exactly 1 MiB of stereo PCM, and one frame more.
    if (!makeWavFrames(work("exact.wav"), 262144, 44100, 2) || !makeWavFrames(work("plusone.wav"), 262145, 44100, 2))
        ADD_FAILURE() << "cannot make the 1 MiB files";
    // One tone sits only in the bundle folder, and another sits in neither the work folder nor the
    // bundle.
    tone(bundleDir + "/bundled.wav", 0.5, 1);
    tone(outsideDir + "/tone.wav", 0.5, 1);
    // Files no decoder takes.
    std::ofstream(work("empty.wav")).close();
    // A file of text with an audio extension.
    std::ofstream(work("text.ogg")) << "not a sound at all, only a few words of text";
    std::string wav = fileContents(work("tone.wav"));
    // Only the first 20 bytes of a valid WAV, so the header stops partway through.
    std::ofstream(work("cut.wav"), std::ios::binary).write(wav.data(), 20);
    std::string zeroRate = wav;
    // In the canonical WAV header, bytes 24 to 27 hold the sample rate, so this copy declares a
    // rate of zero.
    zeroRate.replace(24, 4, std::string(4, '\0'));
    std::ofstream(work("zero-rate.wav"), std::ios::binary).write(zeroRate.data(), std::streamsize(zeroRate.size()));
}

// ---- The context --------------------------------------------------------------------------------

MediaTestContext::MediaTestContext(RuntimeMode runtimeMode, std::unique_ptr<ContextFileSystem> files) {
    // The mode, the running flag and the file system are in place before the MediaSystem is built
    // with this context and initialised.
    mode = runtimeMode;
    running = true;
    fileSystem = std::move(files);
    mediaSystem = std::make_unique<MediaSystem>(this);
    mediaSystem->init();
}

MediaTestContext::~MediaTestContext() {
    // The media system is released inside the destructor body, while this derived context and its
    // scriptMessages are still whole. It would otherwise outlive them and die only with the base
    // class.
    mediaSystem.reset();
}

void RecordingScriptHost::onUncaughtException(JSContextRef ctx, JSValueRef exception) {
    texts.push_back(exceptionText(ctx, exception));
}

// ---- The fixture --------------------------------------------------------------------------------

void AudioTest::SetUp() {
    // The log capture exists before anything logs, so counts in the tests include messages from
    // context start-up.
    log = std::make_unique<LogCapture>();
    Logger::setLevel(LOG_WARNING);
    // Every test's clock starts at the same value, and the clock is made current so time reads
    // follow ticks.
    clock.setMicros(clockStart);
    platform::Clock::setCurrent(&clock);
    setenv("VELMO_BUNDLE", sounds.bundleDir.c_str(), 1);
    platform::Bundle::reload();
    FileUtils::shared().setWorkDirectory(sounds.workDir);
    // The default is the loopback device, whose mix the tap collects. A test that wants another
    // output sets it and then calls startContext again, since the output is set before the context
    // is built.
    setAudioOutput(AudioOutputSettings{true, ""});
    platform::UIApplication::shared().reset();
    platform::UIApplication::shared().becomeActive();
    useMedia(NativeContextFactories::shared());

    // A fresh script world for each test. The name table, handed-out objects and frame counter are
    // reset so that nothing from a previous test carries over.
    script = JSGlobalContextCreate(nullptr);
    initValueWords(script);
    ScriptNameTable::create();
    releaseAllHandedOutObjects();
    resetScriptFrameCounter();
    setScriptContextHost(script, &scriptHost);
    JSObjectRef target = JSObjectMake(script, nullptr, nullptr);
    JsString name(std::string_view("velmo_native"));
    JSObjectSetProperty(script, JSContextGetGlobalObject(script), name.get(), target, kJSPropertyAttributeNone,
                        nullptr);
    registerMediaClasses(script, target);
    // The script-side harness. `tick` mirrors the C++ count, and makeAudio gives each callback
    // name a function that appends "name method@tick" to `log`, for example "a onCanplay@2".
    run(R"(
        var tick = 0;
        var log = [];
        var callbackNames = ['onCanplay', 'onEnd', 'onError', 'onTimeUpdate', 'onPlay', 'onPause',
                             'onStop', 'onWaiting', 'onSeeking', 'onSeeked'];
        function makeAudio(name) {
            var audio = new velmo_native.NativeAudio();
            var callbacks = {};
            callbackNames.forEach(function (method) {
                callbacks[method] = function () { log.push(name + ' ' + method + '@' + tick); };
            });
            audio.setCallbackObject(callbacks);
            return audio;
        })");
    startContext();
}

void AudioTest::TearDown() {
    // The scripts' natives go first (their players with them), then the engine, then the script
    // world, as a context's stop does.
    releaseScriptObjectsForTeardown();
    context.reset();
    // The engine pointer points into the context, so it is cleared once the context is gone.
    engine = nullptr;
    setScriptContextHost(script, nullptr);
    JSGlobalContextRelease(script);
    drainFinalizedScriptObjects();
    setValueWordsDirect(true);
    NativeContextFactories::shared() = NativeContextFactories();
    setAudioOutput(AudioOutputSettings());
    platform::AVAudioSession::sharedInstance().reset();
    platform::UIApplication::shared().reset();
    platform::Clock::setCurrent(nullptr);
    FileUtils::shared().reset();
    Options::shared().clear();
    // The message operand is evaluated only when the expectation fails, which is when texts is not
    // empty, so front() always has an element.
    EXPECT_TRUE(scriptHost.texts.empty()) << scriptHost.texts.front();
    log.reset();
}

void AudioTest::startContext(RuntimeMode mode, std::unique_ptr<ContextFileSystem> files) {
    // The old context goes first, so two media systems are never alive at once.
    context.reset();
    context = std::make_unique<MediaTestContext>(mode, std::move(files));
    engine = AudioEngine::of(context.get());
    ASSERT_NE(engine, nullptr);
    // Each render hands over `frames` interleaved stereo frames, that is frames * 2 floats. left()
    // later takes every second one.
    engine->outputDevice().setTap([this](const float* samples, uint32_t frames) {
        mix.insert(mix.end(), samples, samples + size_t(frames) * 2);
    });
}

void AudioTest::tick(int count) {
    for (int i = 0; i < count; ++i) {
        ++ticks;
        // The time is computed from the total tick count rather than added up step by step, so
        // rounding never accumulates. For example, tick 1 gives 1,016,667 µs and tick 60 gives
        // exactly 2,000,000.
        clock.setMicros(clockStart + std::llround(double(ticks) * 1e6 / 60));
        // The script's tick is set before the engine updates, so callbacks fired during the update
        // are stamped with this tick.
        run("tick = " + std::to_string(ticks) + ";");
        // The engine is null only when startContext's assertion failed.
        if (engine)
            engine->update();
    }
}

bool AudioTest::tickUntilLogged(const std::string& text, int limit) {
    for (int i = 0; i < limit; ++i) {
        // The log is checked before each tick, so an event already logged returns without ticking.
        // The final check catches one logged on the last tick.
        if (events().find(text) != std::string::npos)
            return true;
        tick();
    }
    return events().find(text) != std::string::npos;
}

std::string AudioTest::run(const std::string& code) {
    JsString source(code);
    JSValueRef exception = nullptr;
    JSValueRef result = JSEvaluateScript(script, source.get(), nullptr, nullptr, 1, &exception);
    // A script exception fails the test and yields an empty string, so callers comparing text see
    // a mismatch instead of crashing.
    if (exception) {
        ADD_FAILURE() << "script threw: " << exceptionText(script, exception) << " in: " << code;
        return std::string();
    }
    // JavaScript's own string conversion, so 0.5 comes back as "0.5" and true as "true".
    return jsValueToUtf8(script, result);
}

std::string AudioTest::events(size_t from) {
    // Takes `from` as an index into `log`. An index at or past the end gives an empty string.
    return run("log.slice(" + std::to_string(from) + ").join(', ')");
}

size_t AudioTest::eventCount() {
    // Gives 0 if the script failed, since run then returns an empty string.
    return size_t(std::atoi(run("log.length").c_str()));
}

std::string AudioTest::quoted(const std::string& text) {
    // Escapes quotes and backslashes, so /a/it's becomes the literal '/a/it\'s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace velmo::test
