#include <cmath>
#include <cstdio>
#include <memory>

#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "app/host/JsTestHost.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/media/AudioDevice.h"

namespace velmo::host {

int runHeadless(const HostOptions& options, const ApplicationDelegateFactory& makeDelegate) {
    constexpr int kDefaultFrames = 180;
    constexpr int64_t kFrameMicros = 1000000 / 60;

    // Stepped time: every frame is exactly 1/60 s apart, whatever the machine's speed, so runs
    // are repeatable.
    platform::SteppedClock stepped;
    if (!options.realClock)
        platform::Clock::setCurrent(&stepped);

    platform::EAGLCaptureBuffer screen;
    screen.setCapturing(false);

    int status = 0;
    {
        HostSession session;
        // No sound card: the mix is rendered in step with the clock, kept only with --audio-out.
        setAudioOutput(AudioOutputSettings{true, options.audioOutPath});
        // A run without a screen starts no other program: nobody would see it.
        platform::UIApplication::shared().setURLOpener([](const std::string& url) {
            platform::systemLog("openURL refused: a headless run opens no other program (%s)", url.c_str());
            return false;
        });
        std::vector<uint8_t> picture;
        int width = 0, height = 0;
        int frame = 0;
        // One display frame, and the pictures asked of it.
        auto displayFrame = [&] {
            ++frame;
            bool dump = false;
            for (const auto& [n, path] : options.frameDumps)
                dump = dump || n == frame;
            // Only the frames asked for are read back: a read of the whole picture per present
            // is the costliest step of a headless frame.
            screen.setCapturing(dump);
            session.runFrame(frame, double(platform::Clock::current().steadyNanos()) / 1e9);
            for (const auto& [n, path] : options.frameDumps) {
                if (n != frame)
                    continue;
                session.composeScreen(screen, picture, width, height);
                if (!platform::writeRGBAPNG(path, width, height, picture.data())) {
                    fprintf(stderr, "velmo: frame %d: cannot write the picture to %s\n", frame,
                            path.c_str());
                    status = 1;
                }
            }
        };
        std::unique_ptr<JsTestHost> tests;
        if (!options.jsTests.empty()) {
            tests = std::make_unique<JsTestHost>([&](double seconds) {
                if (!options.realClock)
                    stepped.advanceMicros(std::llround(seconds * 1e6));
                displayFrame();
            });
        }
        std::string error;
        if (!session.start(options, &screen, makeDelegate, error)) {
            fprintf(stderr, "velmo: %s\n", error.c_str());
            status = 2;
        } else if (tests && (!session.player() || !tests->run(*session.player(), options.jsTests, error))) {
            fprintf(stderr, "velmo: %s\n", error.empty() ? "the game did not start" : error.c_str());
            status = 1;
        } else {
            int frames = options.frames > 0 ? options.frames : tests ? 0 : kDefaultFrames;
            for (int i = 0; i < frames; ++i) {
                displayFrame();
                if (!options.realClock)
                    stepped.advanceMicros(kFrameMicros);
            }
            if (tests && status == 0)
                status = tests->exitStatus();
        }
    }
    platform::Clock::setCurrent(nullptr);
    return status;
}

}  // namespace velmo::host
