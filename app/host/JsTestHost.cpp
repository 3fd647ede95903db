#include "app/host/JsTestHost.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>

#include "app/host/HostSession.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/ExternalInterface.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/displaylist/ContainerNode.h"
#include "runtime/displaylist/DisplayListRoot.h"
#include "runtime/displaylist/DisplayListTables.h"
#include "runtime/displaylist/NativeRender.h"
#include "runtime/displaylist/RenderCommandBuilder.h"
#include "runtime/engine/ScriptEngine.h"
#include "runtime/engine/ScriptEngineOwner.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/RenderContext.h"
#include "runtime/ios/VelmoNativePlayer_ios.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ValueWords.h"

// Exported by the engine but not declared: a full collection, done before it returns.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

namespace velmo::host {

namespace {

// The one run of this process, reached from VelmoTestHost's functions.
JsTestHost* gRun = nullptr;
// What "onTick" answered in the frame advance runs.
bool gTickAnswer = false;

JSValueRef advanceFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                           const JSValueRef argv[], JSValueRef*) {
    double seconds = argc > 0 ? jsValueToNumber(ctx, argv[0]) : 1.0 / 60;
    if (!(seconds >= 0))
        seconds = 0;
    return jsValueMakeBool(ctx, gRun && gRun->advance(seconds));
}

JSValueRef printFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                         const JSValueRef argv[], JSValueRef*) {
    std::string text = argc > 0 ? jsValueToUtf8(ctx, argv[0]) : std::string();
    printf("%s\n", text.c_str());
    fflush(stdout);
    return jsValueMakeUndefined(ctx);
}

// Hands a local page to the document, as the entry page's download will: its URL is its path.
JSValueRef loadPageFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                            const JSValueRef argv[], JSValueRef*) {
    std::string path = argc > 0 ? jsValueToUtf8(ctx, argv[0]) : std::string();
    NativeContext* context = gRun ? gRun->context() : nullptr;
    ContextDocument* document = context ? context->getDocument() : nullptr;
    if (document)
        document->load(path, path);
    return jsValueMakeBool(ctx, document != nullptr);
}

JSValueRef finishFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                          const JSValueRef argv[], JSValueRef*) {
    if (gRun)
        gRun->finish(argc > 0 ? jsValueToNumber(ctx, argv[0]) : 0, argc > 1 ? jsValueToNumber(ctx, argv[1]) : 0);
    return jsValueMakeUndefined(ctx);
}

// A full collection now; the natives of collected objects go at the next frame's tick.
JSValueRef collectGarbageFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                  JSValueRef*) {
    JSSynchronousGarbageCollectForDebugging(ctx);
    return jsValueMakeUndefined(ctx);
}

JSValueRef threadCpuMsFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                               JSValueRef*) {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return JSValueMakeNumber(ctx, double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
}

JSValueRef drawCallsFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    return JSValueMakeNumber(ctx, double(GLStateShadow::drawCallsThisFrame));
}

// What the display list holds: its live nodes, filters, bitmap data and render targets, and the
// stage's children, so that a soak can check that what it dropped went.
JSValueRef displayListCountsFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                     JSValueRef*) {
    DisplayListRoot* root = NativeRender::displayList();
    ScriptObject counts = ScriptObject::makePlain(ctx);
    const struct {
        const char* name;
        size_t value;
    } fields[] = {
        {"nodes", displayListNodeTable().live()},
        {"filters", displayListFilterTable().live()},
        {"bitmapData", root ? root->bitmapDataTable.live() : 0},
        {"renderTargets", renderTargetTable().live()},
        {"stageChildren", root && root->stage ? static_cast<ContainerNode*>(root->stage)->children.size() : 0},
    };
    for (const auto& field : fields)
        counts.setProperty(field.name, JSValueMakeNumber(ctx, double(field.value)));
    return counts.value;
}

// The process's resident memory in KiB (/proc/self/statm), 0 when it cannot be read.
JSValueRef residentKiBFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                               JSValueRef*) {
    unsigned long long pages = 0, resident = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%llu %llu", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return JSValueMakeNumber(ctx, double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024);
}

// The kernel's high-water mark of resident memory (VmHWM), then set back to the resident memory
// now (clear_refs 5), so the next call sees the peak of what ran between the two.
JSValueRef peakResidentKiBFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                   JSValueRef*) {
    unsigned long long peak = 0;
    if (FILE* status = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof(line), status))
            if (sscanf(line, "VmHWM: %llu kB", &peak) == 1)
                break;
        fclose(status);
    }
    if (FILE* reset = fopen("/proc/self/clear_refs", "w")) {
        fputs("5", reset);
        fclose(reset);
    }
    return JSValueMakeNumber(ctx, double(peak));
}

JSValueRef renderContextsFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                  JSValueRef*) {
    return JSValueMakeNumber(ctx, double(RenderContext::liveCount()));
}

JSValueRef displayListBuildMsFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                      JSValueRef*) {
    RenderCommandBuilder* renderer = RenderCommandBuilder::current();
    return JSValueMakeNumber(ctx, renderer ? renderer->lastBuildCpuMs : 0);
}

JSValueRef recordTickFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                              const JSValueRef argv[], JSValueRef*) {
    gTickAnswer = argc > 0 && JSValueToBoolean(ctx, argv[0]);
    return jsValueMakeUndefined(ctx);
}

// Lets the runner hear "onTick"'s answer without changing it: the browser environment's onTick,
// called through, with the answer handed to `record`.
constexpr const char* kTickRecorder =
    "(function (native, record) {"
    "  var onTick = native && native.onTick;"
    "  if (typeof onTick !== 'function') return;"
    "  native.onTick = function (ms) { var ran = onTick.call(this, ms); record(ran); return ran; };"
    "})";

}  // namespace

JsTestHost::JsTestHost(std::function<void(double seconds)> step) : step(std::move(step)) {
    gRun = this;
    // The boot's script errors reach the shell as "@onJSError"; each one fails the run.
    errorObserver = platform::NotificationCenter::defaultCenter().addObserver(
        ExternalInterface::kNotificationName, [this](const platform::Notification& n) {
            if (!booted && isScriptErrorReport(n))
                ++bootErrors;
        });
}

JsTestHost::~JsTestHost() {
    platform::NotificationCenter::defaultCenter().removeObserver(errorObserver);
    if (gRun == this)
        gRun = nullptr;
}

bool JsTestHost::run(VelmoNativePlayer_ios& runningPlayer, const std::vector<std::string>& files,
                     std::string& error) {
    player = &runningPlayer;
    booted = true;
    if (bootErrors > 0) {
        error = "the built-in scripts did not evaluate";
        return false;
    }
    ScriptEngineOwner* owner = ScriptEngineOwner::current();
    ScriptEngine* engine = owner ? owner->scriptEngine() : nullptr;
    JSGlobalContextRef ctx = engine ? engine->context() : nullptr;
    if (!ctx) {
        error = "the game has no script world";
        return false;
    }
    // A first frame of no length starts the frame clock, so each advance measures exactly its
    // seconds.
    step(0);

    player->enterEAGLContext();
    ScriptObject host = ScriptObject::makePlain(ctx);
    const ScriptFunctionEntry functions[] = {
        {"advance", &advanceFunction},
        {"print", &printFunction},
        {"finish", &finishFunction},
        {"collectGarbage", &collectGarbageFunction},
        {"threadCpuMs", &threadCpuMsFunction},
        {"drawCalls", &drawCallsFunction},
        {"loadPage", &loadPageFunction},
        {"displayListCounts", &displayListCountsFunction},
        {"displayListBuildMs", &displayListBuildMsFunction},
        {"residentKiB", &residentKiBFunction},
        {"peakResidentKiB", &peakResidentKiBFunction},
        {"renderContexts", &renderContextsFunction},
    };
    host.defineFunctions(functions, std::size(functions));
    ScriptObject global{ctx, JSContextGetGlobalObject(ctx)};
    global.setProperty("VelmoTestHost", host.value);
    // The engine's own native object: the mini-game adapter takes the global name away in mode 1.
    JSObjectRef native = engine->velmoNativeObject();
    JSValueRef recorderArgs[2] = {
        native ? JSValueRef(native) : JSValueMakeUndefined(ctx),
        JSObjectMakeFunctionWithCallback(ctx, nullptr, &recordTickFunction),
    };
    ScriptValue install = engine->evaluateWithResult(kTickRecorder, strlen(kTickRecorder), "velmo://test/host.js");
    ScriptObject{ctx, install.rawWord()}.callAsFunction(nullptr, 2, recorderArgs);

    for (const std::string& file : files) {
        ByteBuffer text = readWholeFile(file);
        if (text.isNull()) {
            error = "cannot read " + file;
            player->exitEAGLContext();
            return false;
        }
        filesOk = engine->evaluate(text.c_str(), size_t(text.size()), file.c_str(), 0) && filesOk;
    }
    // A test that waits for something over frames (a socket's answer, a download) leaves
    // VelmoTestHost.onFrame set: frames go on, each followed by that function in a turn of its
    // own, until the tests stop waiting. A wait never spans frames inside one turn, where the
    // turn limit would stop a test that only waits for a slow machine. The waits bound themselves.
    static constexpr char kOnFrame[] = "VelmoTestHost.onFrame()";
    auto waiting = [&] {
        ScriptObject onFrame = host.getProperty("onFrame");
        return onFrame.isObject() && JSObjectIsFunction(ctx, onFrame.object());
    };
    while (filesOk && waiting()) {
        player->exitEAGLContext();
        step(1.0 / 60);
        player->enterEAGLContext();
        filesOk = engine->evaluate(kOnFrame, sizeof kOnFrame - 1, "velmo://test/frame.js", 0);
    }
    player->exitEAGLContext();
    return true;
}

bool JsTestHost::advance(double seconds) {
    if (!player)
        return false;
    gTickAnswer = false;
    // The frame enters the runtime's scope itself.
    player->exitEAGLContext();
    step(seconds);
    player->enterEAGLContext();
    return gTickAnswer;
}

NativeContext* JsTestHost::context() const {
    return player ? player->getContext() : nullptr;
}

void JsTestHost::finish(double passedCount, double failedCount) {
    finished = true;
    passed = passedCount;
    failed = failedCount;
    printf("%.0f passed, %.0f failed\n", passed, failed);
    fflush(stdout);
}

int JsTestHost::exitStatus() const {
    if (!filesOk) {
        fprintf(stderr, "velmo: a test file did not evaluate\n");
        return 1;
    }
    if (!finished) {
        fprintf(stderr, "velmo: the test did not finish\n");
        return 1;
    }
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace velmo::host
