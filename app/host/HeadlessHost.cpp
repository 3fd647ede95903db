#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "app/host/JsTestHost.h"
#include "app/host/LayoutCheck.h"
#include "app/host/StartVerdict.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/NetworkReachability.h"
#include "platform/uikit/DisplayPacer.h"
#include "platform/uikit/UrlPolicy.h"
#include "runtime/core/TaskPool.h"
#include "runtime/media/AudioDevice.h"
#include "runtime/net/HttpRequest_oc_impl.h"
#include "sdk/core/net/SdkHTTPClient.h"

namespace velmo::host {

bool headlessScreenPixels(const HostOptions& options, int64_t& wide, int64_t& high) {
    // The screen's picture is held and written in memory: its size is checked in 64 bits before
    // anything is allocated.
    wide = std::llround(double(options.widthPoints) * options.scale);
    high = std::llround(double(options.heightPoints) * options.scale);
    return wide <= platform::kMaxPNGSide && high <= platform::kMaxPNGSide && wide * high <= platform::kMaxPNGPixels;
}

namespace {

constexpr int kDefaultFrames = 180;
constexpr int64_t kFrameMicros = 1000000 / 60;
// The longest wait for a downloaded entry page before the frames run anyway.
constexpr double kEntryPageWaitSeconds = 90;
// The longest wait before a frame for the workers' reads (files, image headers).
constexpr std::chrono::milliseconds kWorkerWait{10000};
// With --await-transfers, the longest wait before a frame for the SDK's requests, and then for
// the game's: the SDK's encoded transport's time-out, with room for a loaded machine.
constexpr std::chrono::milliseconds kTransferWait{15000};

// What a run must have before anything runs: a screen whose picture can be held, somewhere for
// the sound asked for, and the layout check's exceptions. False, with the reason printed, when
// one is missing: the run fails now, not after its frames with a missing file.
bool readyToRun(const HostOptions& options, std::vector<LayoutException>& layoutExceptions) {
    int64_t pixelsWide = 0, pixelsHigh = 0;
    if (!headlessScreenPixels(options, pixelsWide, pixelsHigh)) {
        fprintf(stderr, "velmo: a screen of %lldx%lld pixels is over the cap of %d a side and %lld in all\n",
                static_cast<long long>(pixelsWide), static_cast<long long>(pixelsHigh), platform::kMaxPNGSide,
                static_cast<long long>(platform::kMaxPNGPixels));
        return false;
    }
    if (!options.audioOutPath.empty()) {
        int file = open(options.audioOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0) {
            fprintf(stderr, "velmo: cannot write the sound to %s: %s\n", options.audioOutPath.c_str(),
                    strerror(errno));
            return false;
        }
        close(file);
    }
    return readLayoutExceptions(options.layoutCheckPath, layoutExceptions);
}

// A run without a screen has no sound card and starts no other program.
void useHeadlessServices(const HostOptions& options) {
    // The mix is rendered in step with the clock, kept only with --audio-out; without it, the
    // device waits for the game's first sound.
    setAudioOutput(AudioOutputSettings{true, options.audioOutPath, options.audioOutPath.empty()});
    // Nobody would see another program. The line names the URL without its query and fragment:
    // pages carry signs and tokens there (the user centre's task page does), which are never
    // logged.
    platform::UIApplication::shared().setURLOpener([](const std::string& url) {
        platform::systemLog("openURL refused: a headless run opens no other program (%s)",
                            platform::UrlPolicy::shownInLog(url).c_str());
        return false;
    });
}

// The display frames of a run, and what comes with each: the waits before it, and the pictures
// asked of it. Without pictures asked for, a run still shows what it drew: its last frame goes to
// the application's tmp folder.
class HeadlessFrames {
public:
    HeadlessFrames(const HostOptions& options, HostSession& session, platform::EAGLCaptureBuffer& screen,
                   platform::SteppedClock& stepped, const std::vector<LayoutException>& layoutExceptions)
        : options(options),
          session(session),
          screen(screen),
          stepped(stepped),
          layoutExceptions(layoutExceptions),
          count(options.frames > 0 ? options.frames : options.jsTests.empty() ? kDefaultFrames : 0),
          pictures(options.frameDumps),
          awaitWorkers(!options.realClock),
          awaitSdkTransfers(options.awaitTransfers && !options.realClock),
          awaitGameTransfers(awaitSdkTransfers) {
        if (pictures.empty() && options.jsTests.empty() && count > 0) {
            std::error_code ignored;
            std::filesystem::create_directories(platform::AppFolders::temporary(), ignored);
            pictures.emplace_back(count, platform::AppFolders::temporary() + "/velmo-last-frame.png");
        }
    }

    // The frames asked for, 60 a second: the stepped clock moves 1/60 s after each; on the real
    // clock each begins when its time comes, as the display link's frames do. Ends early when
    // the window's GL context failed. Answers the frames run.
    int runAll() {
        platform::DisplayPacer pacer;
        int ran = 0;
        for (; ran < count && !session.windowGLFailed(); ++ran) {
            if (options.realClock)
                waitForDisplayFrame(pacer);
            run();
            if (!options.realClock)
                stepped.advanceMicros(kFrameMicros);
        }
        return ran;
    }

    // One display frame at the clock's time, and its pictures.
    void run() {
        ++frame;
        bool dump = false;
        for (const auto& [n, path] : pictures)
            dump = dump || n == frame;
        // Only the frames asked for are read back: a read of the whole picture per present is
        // the costliest step of a headless frame.
        screen.setCapturing(dump);
        // A run without injected network states follows the machine's routes as they change.
        if (options.networkState.empty())
            platform::NetworkReachability::internet().takeSystemChanges();
        waitForWork();
        session.runFrame(frame, double(platform::Clock::current().steadyNanos()) / 1e9);
        if (dump)
            writePictures();
    }

    bool picturesFailed() const { return failedPicture; }
    // The pictures written, for the run's summary: "path (frame N)", comma-separated.
    const std::string& written() const { return wrote; }

private:
    // A stepped frame takes no real time: the workers' reads end before it, so the frame an
    // image or a file arrives on does not depend on the machine's load; with --await-transfers a
    // request sent on one frame is answered on the next, however long the server took, so the
    // frames of a walk through the SDK's screens, and those a page's scripts and requests arrive
    // on, mean the same on any machine. A wait that outlasts its limit ends the waiting of its
    // kind for the rest of the run: a game's request that the server holds open (a long poll)
    // ends only the waiting for the game's requests, and the SDK's screens still get their
    // replies on time.
    void waitForWork() {
        if (awaitWorkers && !TaskPool::waitForWorkers(kWorkerWait)) {
            platform::systemLog("velmo: a worker's task outlasted %lld ms; frames no longer wait for them",
                                static_cast<long long>(kWorkerWait.count()));
            awaitWorkers = false;
        }
        if (awaitSdkTransfers && !sdk::SdkHTTPClient::waitUntilIdle(kTransferWait)) {
            platform::systemLog("velmo: an SDK request outlasted %lld ms; frames no longer wait for them",
                                static_cast<long long>(kTransferWait.count()));
            awaitSdkTransfers = false;
        }
        if (awaitGameTransfers && !HttpRequest_oc_impl::waitUntilIdle(kTransferWait)) {
            platform::systemLog("velmo: a request of the game outlasted %lld ms; frames no longer wait for them",
                                static_cast<long long>(kTransferWait.count()));
            awaitGameTransfers = false;
        }
    }

    // The screen as it stands, looked at as a player meets it, into each picture asked of this
    // frame.
    void writePictures() {
        session.catchUpScreen(screen);
        if (!options.layoutCheckPath.empty()) {
            for (const std::string& fault : checkLayout(layoutExceptions))
                platform::systemLog("layout check, frame %d: %s", frame, fault.c_str());
        }
        session.composeScreen(screen, picture, width, height);
        for (const auto& [n, path] : pictures) {
            if (n != frame)
                continue;
            if (!platform::writeRGBAPNG(path, width, height, picture.data())) {
                fprintf(stderr, "velmo: frame %d: cannot write the picture to %s\n", frame, path.c_str());
                failedPicture = true;
            } else {
                wrote += (wrote.empty() ? "" : ", ") + path + " (frame " + std::to_string(frame) + ")";
            }
        }
    }

    const HostOptions& options;
    HostSession& session;
    platform::EAGLCaptureBuffer& screen;
    platform::SteppedClock& stepped;
    const std::vector<LayoutException>& layoutExceptions;
    const int count;
    std::vector<std::pair<int, std::string>> pictures;
    bool awaitWorkers;
    bool awaitSdkTransfers;
    bool awaitGameTransfers;
    int frame = 0;
    std::vector<uint8_t> picture;
    int width = 0, height = 0;
    bool failedPicture = false;
    std::string wrote;
};

// Launches the game and runs it: its test files, or the entry page, then the frames, and the
// verdict on what ran. The run's status.
int playGame(const HostOptions& options, HostSession& session, platform::EAGLCaptureBuffer& screen,
             HeadlessFrames& frames, JsTestHost* tests, const ApplicationDelegateFactory& makeDelegate,
             int& framesRun) {
    std::string error;
    if (!session.start(options, &screen, makeDelegate, error)) {
        fprintf(stderr, "velmo: %s\n", error.c_str());
        return 2;
    }
    if (tests && (!session.player() || !tests->run(*session.player(), options.jsTests, error))) {
        fprintf(stderr, "velmo: %s\n", error.empty() ? "the game did not start" : error.c_str());
        return 1;
    }
    if (session.entryScriptErrors() > 0) {
        // A page whose script throws as it loads did not run: scripts and CI must notice.
        fprintf(stderr, "velmo: the entry script %s threw: %s\n", options.entryScript.c_str(),
                session.firstEntryScriptError().c_str());
        return 1;
    }
    // The page comes first: stepped frames run faster than a download, and real ones would be
    // counted while nothing can draw.
    session.waitForEntryPage(kEntryPageWaitSeconds);
    framesRun = frames.runAll();
    int status = frames.picturesFailed() ? 1 : 0;
    if (tests && status == 0)
        status = tests->exitStatus();
    if (judgeStart(options, session, RunEnd::FramesRanOut) != 0)
        status = 1;
    if (!options.audioOutPath.empty() && audioOutputFailed()) {
        fprintf(stderr, "velmo: the sound could not be written whole to %s\n", options.audioOutPath.c_str());
        status = 1;
    }
    return status;
}

}  // namespace

int runHeadless(const HostOptions& options, const ApplicationDelegateFactory& makeDelegate) {
    std::vector<LayoutException> layoutExceptions;
    if (!readyToRun(options, layoutExceptions))
        return 2;
    // Stepped time: every frame is exactly 1/60 s apart, whatever the machine's speed, so runs
    // are repeatable.
    platform::SteppedClock stepped;
    if (!options.realClock)
        platform::Clock::setCurrent(&stepped);
    platform::EAGLCaptureBuffer screen;
    screen.setCapturing(false);
    auto wallStart = std::chrono::steady_clock::now();
    int64_t gameStart = platform::Clock::current().steadyNanos();
    int framesRun = 0;
    std::string wrote;
    int status = 0;
    {
        HostSession session;
        useHeadlessServices(options);
        HeadlessFrames frames(options, session, screen, stepped, layoutExceptions);
        std::unique_ptr<JsTestHost> tests;
        if (!options.jsTests.empty()) {
            tests = std::make_unique<JsTestHost>([&](double seconds) {
                if (!options.realClock)
                    stepped.advanceMicros(std::llround(seconds * 1e6));
                frames.run();
            });
        }
        status = playGame(options, session, screen, frames, tests.get(), makeDelegate, framesRun);
        wrote = frames.written();
        // Frames without a GL context draw nothing: the run ends, and says why, however it went.
        if (session.windowGLFailed()) {
            fprintf(stderr, "velmo: the game's window has no GL context (see the log above): nothing can be drawn\n");
            status = 1;
        }
        if (!session.stop()) {
            fprintf(stderr, "velmo: cannot write the transcript %s\n", options.transcriptPath.c_str());
            status = 1;
        }
    }
    if (options.jsTests.empty() && framesRun > 0) {
        // One line says what ran and where its record went.
        double gameSeconds = double(platform::Clock::current().steadyNanos() - gameStart) / 1e9;
        double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        printf("velmo: ran %d frames, game time %.2f s, wall time %.2f s; transcript: %s; pictures: %s\n",
               framesRun, gameSeconds, wallSeconds,
               options.transcriptPath.empty() ? "none" : options.transcriptPath.c_str(),
               wrote.empty() ? "none" : wrote.c_str());
    }
    platform::Clock::setCurrent(nullptr);
    return status;
}

}  // namespace velmo::host
