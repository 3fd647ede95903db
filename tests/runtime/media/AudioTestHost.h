#pragma once
// What the audio tests stand on:
// - sound fixtures made once per program by sox and ffmpeg, in a work folder and a bundle of
//   their own (and one file outside both);
// - a native context that holds only its media system (the real audio engine through useMedia),
//   in a chosen runtime mode, on a loopback device whose mix the test keeps, ticked on a stepped
//   clock at 60 Hz;
// - a JavaScriptCore context with velmo_native.NativeAudio, where makeAudio(name) makes a sound
//   whose every callback writes "name event@tick" into the global `log`.

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/foundation/Clock.h"
#include "runtime/context/NativeContext.h"
#include "runtime/context/seams/FileSystemSeam.h"
#include "runtime/media/AudioEngine.h"
#include "runtime/script/ScriptContextHost.h"

namespace velmo::test {

class SoundFixtures {
public:
    static const SoundFixtures& get();
    // A file in the work folder.
    std::string work(const std::string& name) const { return workDir + "/" + name; }
    std::string root;
    std::string workDir;
    std::string bundleDir;
    std::string outsideDir;

private:
    SoundFixtures();
    std::unique_ptr<TempDir> temp;
};

// The context: its media system alone, running; records the global events scripts would get.
class MediaTestContext final : public NativeContext {
public:
    explicit MediaTestContext(RuntimeMode runtimeMode, std::unique_ptr<ContextFileSystem> files = nullptr);
    ~MediaTestContext() override;
    bool invokeCallback(const std::string& json) override {
        scriptMessages.push_back(json);
        return true;
    }
    std::vector<std::string> scriptMessages;
};

// Records exceptions that reach the host.
class RecordingScriptHost : public ScriptContextHost {
public:
    void onUncaughtException(JSContextRef ctx, JSValueRef exception) override;
    std::vector<std::string> texts;
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new context (the previous one goes first) and its engine, with the mix tapped.
    void startContext(RuntimeMode mode = RuntimeMode::Page, std::unique_ptr<ContextFileSystem> files = nullptr);
    // Runs `count` frames: the clock moves 1/60 s, `tick` counts up (also in the script), the
    // engine updates.
    void tick(int count = 1);
    // Ticks until the log holds `text` or `limit` frames have passed; whether it does.
    bool tickUntilLogged(const std::string& text, int limit);

    // Evaluates script; an exception fails the test.
    std::string run(const std::string& code);
    // The log's entries from `from` on, joined with ", ".
    std::string events(size_t from = 0);
    size_t eventCount();
    // The loopback mix's left channel since the last clearMix.
    std::vector<float> left() const { return channelOf(mix, 2, 0); }
    void clearMix() { mix.clear(); }
    // The JS literal of a path.
    static std::string quoted(const std::string& text);

    const SoundFixtures& sounds = SoundFixtures::get();
    platform::SteppedClock clock;
    int64_t clockStart = 1000000;
    int ticks = 0;
    std::unique_ptr<MediaTestContext> context;
    AudioEngine* engine = nullptr;
    std::vector<float> mix;
    std::unique_ptr<LogCapture> log;
    JSGlobalContextRef script = nullptr;
    RecordingScriptHost scriptHost;
};

}  // namespace velmo::test
