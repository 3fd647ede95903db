#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/host/Hosts.h"
#include "platform/eagl/EAGLContext.h"
#include "platform/eagl/RasterThreads.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/BackgroundPreparation.h"
#include "platform/foundation/ReservedThreads.h"
#include "platform/foundation/StartupMarks.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIGraphicsContext.h"
#include "runtime/context/AsyncTaskSystem.h"
#include "runtime/engine/ScriptEngine.h"
#include "runtime/graphics/text/system/FontsSystem.h"
#include "runtime/graphics/vector/VectorRenderer.h"
#include "runtime/ios/IOSWindowGLContext.h"
#include "runtime/overlays/VelmoWXKeyboard.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Url.h"
#include "runtime/core/ZipArchive.h"

namespace velmo::host {

namespace {

// The threads the headless start's main thread starts before the driver's load is over, reserved
// beside the task pool's and the text preparation's: the URL session's worker, the script
// engine's work queue and the first of its compiler and collector threads (counted in a profile
// of the sample's start: two reserved left the third a wait of 3-7 ms in three runs of seven).
constexpr int kStartThreads = 4;

// A game folder's velmo.json: {"entryPage": URL or "entryScript": "main.js", "options": {"key":
// "value", ...}}. The entry script is taken relative to the folder; the command line's own options
// win.
bool readGameFolder(HostOptions& options, std::string& error) {
    std::string folder = options.sampleFolder;
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    std::error_code ignored;
    if (!std::filesystem::is_directory(options.sampleFolder, ignored)) {
        error = "no folder " + options.sampleFolder;
        return false;
    }
    ByteBuffer text = readWholeFile(folder + "/velmo.json");
    if (!text.data()) {
        error = "no velmo.json in " + folder;
        return false;
    }
    platform::Value doc;
    std::string reason;
    if (!platform::Value::fromJson(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                                   doc, &reason) ||
        !doc.dictionary()) {
        error = folder + "/velmo.json is not a JSON object" + (reason.empty() ? "" : " (" + reason + ")");
        return false;
    }
    const platform::Value::Dictionary& fields = *doc.dictionary();
    auto entry = fields.find("entryScript");
    if (entry != fields.end()) {
        // The entry script is one of the game folder's own files.
        if (!entry->second.string() || !isContainedRelativePath(*entry->second.string())) {
            error = folder + "/velmo.json: \"entryScript\" is a path inside the game folder";
            return false;
        }
        if (options.entryScript.empty())
            options.entryScript = folder + "/" + *entry->second.string();
    }
    // A page game: the entry page's URL, answered from the folder itself (the shell's preload
    // folder), so no server is needed. The command line's entry wins.
    std::vector<std::pair<std::string, std::string>> fromFile;
    auto page = fields.find("entryPage");
    if (page != fields.end()) {
        // The folder answers the page by its name below the URL's folder; the URL itself says
        // where the page's own relative addresses point, so it must be a whole one.
        if (!page->second.string() || !Url(*page->second.string()).scheme()) {
            error = folder + "/velmo.json: \"entryPage\" must be an absolute URL that the folder answers, "
                             "such as \"https://game.invalid/index.html\" for " + folder + "/index.html";
            return false;
        }
        if (options.entryUrl.empty() && options.entryScript.empty()) {
            options.entryUrl = *page->second.string();
            std::error_code ignored;
            options.entryPageFolder = std::filesystem::absolute(folder, ignored).string();
            options.settings.insert(options.settings.begin(), {"shell.preloadPath", options.entryPageFolder});
        }
    }
    auto table = fields.find("options");
    if (table != fields.end()) {
        if (!table->second.dictionary()) {
            error = folder + "/velmo.json: \"options\" is an object of strings";
            return false;
        }
        for (const auto& [key, value] : *table->second.dictionary()) {
            if (!value.string()) {
                error = folder + "/velmo.json: option values are strings";
                return false;
            }
            fromFile.emplace_back(key, *value.string());
        }
    }
    fromFile.insert(fromFile.end(), options.options.begin(), options.options.end());
    options.options = std::move(fromFile);
    return true;
}

}  // namespace

int UIApplicationMain(int argc, char** argv, const ApplicationDelegateFactory& makeDelegate) {
    platform::markStartup(platform::StartupMark::Main);
    HostOptions options;
    std::string error;
    if (!parseHostOptions(argc, argv, options, error)) {
        fprintf(stderr, "velmo: %s\n%s(velmo --help says what each does)\n", error.c_str(), hostUsage());
        return 2;
    }
    if (options.printHelp) {
        fputs(hostHelp().c_str(), stdout);
        return 0;
    }
    if (options.printVersion) {
        printf("velmo %s\n", VELMO_VERSION);
        return 0;
    }
    if (!options.sampleFolder.empty() && !readGameFolder(options, error)) {
        fprintf(stderr, "velmo: %s\n", error.c_str());
        return 2;
    }
    // Mesa's shaders, GTK's and WebKit's files would go under the account's real home
    // otherwise; set before the first EGL call.
    platform::AppFolders::keepLibraryFilesInHome();
    platform::EAGLContext::keepDriverStoresInHeap();
    // Test runs step their own clock: headless only.
    if (!options.jsTests.empty() && options.kind == HostOptions::Kind::Desktop) {
        fprintf(stderr, "velmo: --js-test runs headless\n");
        return 2;
    }
    const char* display = getenv("DISPLAY");
    bool desktop = options.kind == HostOptions::Kind::Desktop ||
                   (options.kind == HostOptions::Kind::Automatic && options.jsTests.empty() && display &&
                    *display);
    if (options.scale == 0)
        options.scale = desktop ? 1 : 2;
    // The software rasteriser's workers: one a core the process may use (its affinity and its
    // container's CPU quota), unless the option rasterThreads names a count (LP_NUM_THREADS in
    // the environment wins over both). Set before any thread reads the environment.
    int rasterThreads = -1;
    if (!rasterThreadsOption(options, rasterThreads, error))
        fprintf(stderr, "velmo: %s; one a core\n", error.c_str());
    platform::chooseRasterThreads(rasterThreads);
    if (desktop)
        return runDesktop(options, makeDelegate);
    // A headless run mixes its sound in memory and opens no sound card: OpenAL need not look for
    // sound servers as it loads (it would try JACK and PulseAudio, each costing a library and a
    // connection), only its back end without a device. A value the user set stays. Set here,
    // before any worker starts reading the environment (setenv beside a reading thread may free
    // the table the reader walks), as is what the driver reads.
    setenv("ALSOFT_DRIVERS", "null", 0);
    platform::EAGLContext::setDriverEnvironment();
    // The driver's load holds glibc's loader lock for tens of milliseconds (mapping and
    // relocating Mesa and LLVM, then their constructors), and on this thread whatever needs the
    // lock waits for all of it: starting a thread, dlsym, the first use of a thread-local with
    // a destructor. So what this thread's start needs of the loader comes first: the script
    // engine's process-wide set-up on its worker (its start looks up the web pages' hook by
    // name), the text input's font for its first measure on another, canvas text's font
    // configuration on a third once the second is done (both read fontconfig's configuration, and
    // the main thread waits for the text input's; runtime/graphics/text/system/FontsSystem.h),
    // this thread's slots of the current GL context and of the log's thread number, and the
    // threads the task pool, the text library and this thread's start will want
    // (platform/foundation/ReservedThreads.h); the driver's worker starts last and its load
    // overlaps the runtime's set-up.
    ScriptEngine::prepareInBackground();
    platform::prepareTextInBackground(platform::UIFont::systemFontOfSize(VelmoWXKeyboard::kFontSize));
    prepareFontsInBackground(platform::awaitTextPreparation);
    platform::EAGLContext::currentContext();
    Logger::prepareThread();
    platform::reserveThreads(AsyncTaskSystem::kWorkerCount + platform::kTextPreparationThreads + kStartThreads);
    // The driver loads while the host and the runtime set up, and the window's buffers are made
    // at the screen's size in the first context; the first GL context waits for it. Beside its
    // hand-over a second worker makes the shared 2D context and draws the canvas renderer's
    // programs there once: the driver's one-time compiler and code generator set-up, and the
    // code it generates for those programs in that context, are then done when the game's first
    // draws come (its first 2D canvas waits for that worker). (The desktop host opens its own
    // window's GL first, on this thread: it is left alone.)
    int64_t wide = 0, high = 0;
    bool screenFits = headlessScreenPixels(options, wide, high);
    platform::EAGLContext::prepareInBackground(
        [screenFits, wide, high](void* context) {
            if (screenFits)
                IOSWindowGLContext::prepareBuffers(context, int(wide), int(high));
        },
        {VectorRenderer::reservePrograms, VectorRenderer::preparePrograms});
    int status = 0;
    {
        // The threads this thread starts while the driver loads (the URL session's worker, the
        // script engine's work queue, its first compiler and collector threads) are reserved ones.
        // The scope is the whole headless run, but it hands out only what the reserve holds: once
        // the few reserved threads are taken (within the start), threads start as usual.
        platform::ThreadsFromReserve threadsFromReserve;
        status = runHeadless(options, makeDelegate);
    }
    // A run that ends before anything used them (a bad argument found late, say) still has them
    // running: they finish here, while the libraries they are inside are whole.
    platform::BackgroundPreparation::awaitAll();
    platform::releaseReservedThreads();
    if (!options.startupMarksPath.empty() && !platform::writeStartupMarks(options.startupMarksPath)) {
        fprintf(stderr, "velmo: cannot write the start-up marks %s\n", options.startupMarksPath.c_str());
        status = status ? status : 1;
    }
    return status;
}

}  // namespace velmo::host
