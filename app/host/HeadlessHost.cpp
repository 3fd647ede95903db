#include <cstdio>

#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/foundation/SystemLog.h"
#include "runtime/core/Clock.h"

namespace velmo::host {

int runHeadless(const HostOptions& given, const ApplicationDelegateFactory& makeDelegate) {
    // The machine's routes say nothing about the world a headless run stands for: it starts on
    // Wi-Fi unless told otherwise, so that runs are the same on every machine.
    HostOptions options = given;
    if (options.networkState.empty())
        options.networkState = "ReachableViaWiFi";
    constexpr int kDefaultFrames = 180;
    constexpr int64_t kFrameMicros = 1000000 / 60;
    int frames = options.frames > 0 ? options.frames : kDefaultFrames;

    // Stepped time: every frame is exactly 1/60 s apart, whatever the machine's speed, so runs
    // are repeatable.
    SteppedClock stepped;
    if (!options.realClock)
        Clock::setCurrent(&stepped);

    platform::EAGLCaptureBuffer screen;
    auto wantsDump = [&](int frame) {
        for (const auto& [n, path] : options.frameDumps) {
            if (n == frame)
                return true;
        }
        return false;
    };
    screen.setCapturing(false);

    int status = 0;
    {
        HostSession session;
        // A run without a screen starts no other program: nobody would see it.
        platform::UIApplication::shared().setURLOpener([](const std::string& url) {
            platform::systemLog("openURL refused: a headless run opens no other program (%s)", url.c_str());
            return false;
        });
        std::string error;
        std::vector<uint8_t> picture;
        int width = 0, height = 0;
        if (!session.start(options, &screen, makeDelegate, error)) {
            fprintf(stderr, "velmo: %s\n", error.c_str());
            status = 2;
        } else {
            for (int frame = 1; frame <= frames; ++frame) {
                // Only the frames asked for are read back: a read of the whole picture per
                // present is the costliest step of a headless frame.
                screen.setCapturing(wantsDump(frame));
                double now = double(Clock::current().steadyNanos()) / 1e9;
                session.runFrame(frame, now);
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
                if (!options.realClock)
                    stepped.advanceMicros(kFrameMicros);
            }
        }
    }
    Clock::setCurrent(nullptr);
    return status;
}

}  // namespace velmo::host
