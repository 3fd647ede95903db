#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include <cstdio>
#include <memory>

#include "app/host/HostSession.h"
#include "app/host/Hosts.h"
#include "app/host/JsTestHost.h"
#include "app/host/LayoutCheck.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/SystemLog.h"
#include "platform/net/NetworkReachability.h"
#include "platform/uikit/UrlPolicy.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TrustedUrl.h"
#include "runtime/core/Url.h"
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

// The file of the game folder that answers its entry page (the page's name below its URL's
// folder), or "" when no game folder answers the entry.
std::string folderFileOf(const HostOptions& options) {
    if (options.entryPageFolder.empty())
        return std::string();
    const char* path = Url(options.entryUrl).path();
    std::string name = path ? path : "";
    name = name.substr(name.rfind('/') + 1);
    return name.empty() ? std::string() : options.entryPageFolder + "/" + name;
}

bool networkReachable() {
    uint32_t flags = 0;
    return platform::NetworkReachability::internet().getFlags(flags) && (flags & platform::kReachabilityReachable);
}

}  // namespace

int runHeadless(const HostOptions& options, const ApplicationDelegateFactory& makeDelegate) {
    constexpr int kDefaultFrames = 180;
    constexpr int64_t kFrameMicros = 1000000 / 60;
    // The longest wait for a downloaded entry page before the frames run anyway.
    constexpr double kEntryPageWaitSeconds = 90;
    // The longest wait before a frame for the workers' reads (files, image headers).
    constexpr std::chrono::milliseconds kWorkerWait{10000};
    // With --await-transfers, the longest wait before a frame for the SDK's requests, and then
    // for the game's: the SDK's encoded transport's time-out, with room for a loaded machine.
    constexpr std::chrono::milliseconds kTransferWait{15000};

    // Stepped time: every frame is exactly 1/60 s apart, whatever the machine's speed, so runs
    // are repeatable.
    platform::SteppedClock stepped;
    if (!options.realClock)
        platform::Clock::setCurrent(&stepped);

    int64_t pixelsWide = 0, pixelsHigh = 0;
    if (!headlessScreenPixels(options, pixelsWide, pixelsHigh)) {
        fprintf(stderr, "velmo: a screen of %lldx%lld pixels is over the cap of %d a side and %lld in all\n",
                static_cast<long long>(pixelsWide), static_cast<long long>(pixelsHigh), platform::kMaxPNGSide,
                static_cast<long long>(platform::kMaxPNGPixels));
        return 2;
    }

    // The sound asked for must have somewhere to go before anything runs: a run that cannot keep
    // it fails now with the reason, not after its frames with a missing file.
    if (!options.audioOutPath.empty()) {
        int file = open(options.audioOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (file < 0) {
            fprintf(stderr, "velmo: cannot write the sound to %s: %s\n", options.audioOutPath.c_str(),
                    strerror(errno));
            return 2;
        }
        close(file);
    }

    // The layout check's exceptions are read before anything runs: a table that cannot be read
    // fails the run now.
    std::vector<LayoutException> layoutExceptions;
    if (!readLayoutExceptions(options.layoutCheckPath, layoutExceptions))
        return 2;

    platform::EAGLCaptureBuffer screen;
    screen.setCapturing(false);

    // Without pictures asked for, a run still shows what it drew: its last frame goes to the
    // application's tmp folder.
    std::vector<std::pair<int, std::string>> pictures = options.frameDumps;
    int frames = options.frames > 0 ? options.frames : options.jsTests.empty() ? kDefaultFrames : 0;
    if (pictures.empty() && options.jsTests.empty() && frames > 0) {
        std::error_code ignored;
        std::filesystem::create_directories(platform::AppFolders::temporary(), ignored);
        pictures.emplace_back(frames, platform::AppFolders::temporary() + "/velmo-last-frame.png");
    }
    auto wallStart = std::chrono::steady_clock::now();
    int64_t gameStart = platform::Clock::current().steadyNanos();
    int framesRun = 0;
    std::string wrote;  // the pictures written, for the summary

    int status = 0;
    {
        HostSession session;
        // No sound card: the mix is rendered in step with the clock, kept only with --audio-out;
        // without it, the device waits for the game's first sound.
        setAudioOutput(AudioOutputSettings{true, options.audioOutPath, options.audioOutPath.empty()});
        // A run without a screen starts no other program: nobody would see it.
        // The line names the URL without its query and fragment: pages carry signs and tokens
        // there (the user centre's task page does), which are never logged.
        platform::UIApplication::shared().setURLOpener([](const std::string& url) {
            platform::systemLog("openURL refused: a headless run opens no other program (%s)",
                                platform::UrlPolicy::shownInLog(url).c_str());
            return false;
        });
        std::vector<uint8_t> picture;
        int width = 0, height = 0;
        int frame = 0;
        bool awaitWorkers = !options.realClock;
        // Two ends: a game's request that the server holds open (a long poll) ends the waiting
        // for the game's requests only; the SDK's screens still get their replies on time.
        bool awaitSdkTransfers = options.awaitTransfers && !options.realClock;
        bool awaitGameTransfers = awaitSdkTransfers;
        // One display frame, and the pictures asked of it.
        auto displayFrame = [&] {
            ++frame;
            bool dump = false;
            for (const auto& [n, path] : pictures)
                dump = dump || n == frame;
            // Only the frames asked for are read back: a read of the whole picture per present
            // is the costliest step of a headless frame.
            screen.setCapturing(dump);
            // A run without injected network states follows the machine's routes as they change.
            if (options.networkState.empty())
                platform::NetworkReachability::internet().takeSystemChanges();
            // A stepped frame takes no real time: the workers' reads end before it, so the frame
            // an image or a file arrives on does not depend on the machine's load. A read that
            // outlasts the limit ends the waiting for the rest of the run.
            if (awaitWorkers && !TaskPool::waitForWorkers(kWorkerWait)) {
                platform::systemLog("velmo: a worker's task outlasted %lld ms; frames no longer wait for them",
                                    static_cast<long long>(kWorkerWait.count()));
                awaitWorkers = false;
            }
            // A request sent on one frame is answered on the next, however long the server took:
            // the frames of a walk through the SDK's screens, and those a page's scripts and
            // requests arrive on, mean the same on any machine. A transfer that outlasts the
            // limit ends the waiting for its kind for the rest of the run.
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
            session.runFrame(frame, double(platform::Clock::current().steadyNanos()) / 1e9);
            for (const auto& [n, path] : pictures) {
                if (n != frame)
                    continue;
                session.catchUpScreen(screen);
                // The screen as it stands, looked at as a player meets it.
                if (!options.layoutCheckPath.empty()) {
                    for (const std::string& fault : checkLayout(layoutExceptions))
                        platform::systemLog("layout check, frame %d: %s", frame, fault.c_str());
                }
                session.composeScreen(screen, picture, width, height);
                if (!platform::writeRGBAPNG(path, width, height, picture.data())) {
                    fprintf(stderr, "velmo: frame %d: cannot write the picture to %s\n", frame,
                            path.c_str());
                    status = 1;
                } else {
                    wrote += (wrote.empty() ? "" : ", ") + path + " (frame " + std::to_string(frame) + ")";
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
        } else if (session.entryScriptErrors() > 0) {
            // A page whose script throws as it loads did not run: scripts and CI must notice.
            fprintf(stderr, "velmo: the entry script %s threw: %s\n", options.entryScript.c_str(),
                    session.firstEntryScriptError().c_str());
            status = 1;
        } else {
            // The stepped clock runs frames faster than a download: the page comes first.
            if (!options.realClock)
                session.waitForEntryPage(kEntryPageWaitSeconds);
            for (int i = 0; i < frames && !session.windowGLFailed(); ++i) {
                displayFrame();
                ++framesRun;
                if (!options.realClock)
                    stepped.advanceMicros(kFrameMicros);
            }
            if (tests && status == 0)
                status = tests->exitStatus();
            // The shell shows its loading image forever: nothing ran, whatever was drawn.
            std::string failure;
            if (!options.entryUrl.empty() && !Url(options.entryUrl).scheme()) {
                fprintf(stderr, "velmo: the entry page did not load: %s is no absolute URL: give its whole address, "
                                "such as https://host/index.html\n", options.entryUrl.c_str());
                status = 1;
            } else if (!options.entryUrl.empty() && !isTrustedEntryUrl(options.entryUrl)) {
                fprintf(stderr, "velmo: the entry page did not load: %s was refused (https, or http from this "
                                "machine only)\n", options.entryUrl.c_str());
                status = 1;
            } else if (session.entryPageFailed(failure)) {
                if (std::string file = folderFileOf(options); !file.empty() && !isRegularFile(file))
                    fprintf(stderr, "velmo: the entry page did not load: the game folder has no %s: put the page "
                                    "there, or name one it has in \"entryPage\"\n", file.c_str());
                else
                    fprintf(stderr, "velmo: the entry page did not load: %s\n",
                            failure.empty() ? "no reason given" : failure.c_str());
                status = 1;
            } else if (!session.gameStarted() && !networkReachable()) {
                // The shell waits for a network before it launches the game: nothing ran.
                fprintf(stderr, "velmo: the game did not start: no network was reachable (no default route, "
                                "IPv4 or IPv6)\n");
                status = 1;
            } else if (!tests && session.pageScriptFailed(failure)) {
                // A page whose script does not parse or throws as it loads seldom starts: a CI run
                // of it must not pass. The test scripts judge their own pages.
                fprintf(stderr, "velmo: the page's script %s did not run (see \"JS Error\" above): fix it so "
                                "that it loads\n", failure.c_str());
                status = 1;
            }
            if (!options.audioOutPath.empty() && audioOutputFailed()) {
                fprintf(stderr, "velmo: the sound could not be written whole to %s\n", options.audioOutPath.c_str());
                status = 1;
            }
        }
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
