// WebSocket round trips through the whole native path: the native WebSocket sends, the Beast
// client writes on the socket queue, the npm ws echo server answers, the notification crosses
// to the main-thread list and the drain calls the script handler (a function of the callback
// object). The main thread drains the list in a loop, as the frame tick would with nothing else
// to do. Beside it, in the same run and against the same server, the npm ws client on node
// (nodeClientBench.mjs) does the same.
//
// Figures: median and 99th percentile of 1,000 sequential round trips of 32-byte text messages,
// and messages per second for 10,000 sent at once (from the first send to the last echo).
//
//   ./build/bench/runtime/websocket/bench_websocket [sequential] [pipelined]

#include <JavaScriptCore/JavaScript.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/SystemLog.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/TaskPool.h"
#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ValueWords.h"
#include "runtime/websocket/WebSocket.h"
#include "tests/support/ChildProgram.h"

namespace velmo {
namespace {

using Clock = std::chrono::steady_clock;

// What the handlers saw; one socket at a time.
size_t gMessages = 0;
bool gOpen = false;
bool gEnded = false;

JSValueRef onOpen(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    gOpen = true;
    return JSValueMakeUndefined(ctx);
}
JSValueRef onMsg(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    ++gMessages;
    return JSValueMakeUndefined(ctx);
}
JSValueRef onEnd(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    gEnded = true;
    return JSValueMakeUndefined(ctx);
}

void setFunction(JSContextRef ctx, JSObjectRef object, const char* name, JSObjectCallAsFunctionCallback fn) {
    JsString key{std::string_view(name)};
    JSObjectSetProperty(ctx, object, key.get(), JSObjectMakeFunctionWithCallback(ctx, key.get(), fn),
                        kJSPropertyAttributeNone, nullptr);
}

// Drains the main-thread list until `done` answers true.
template <class Done>
void drainUntil(Done done) {
    while (!done() && !gEnded)
        TaskPool::runMainThreadTasks();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

struct Figures {
    double medianUs = 0, p99Us = 0, perSecond = 0;
};

Figures runNative(JSGlobalContextRef ctx, const std::string& url, int sequential, int pipelined) {
    JSObjectRef handlers = JSObjectMake(ctx, nullptr, nullptr);
    setFunction(ctx, handlers, "onOpen", onOpen);
    setFunction(ctx, handlers, "onMsg", onMsg);
    setFunction(ctx, handlers, "onError", onEnd);
    setFunction(ctx, handlers, "onClose", onEnd);
    ObjectRef<CoreObject> callback = ObjectRef<CoreObject>::adopt(toCoreObject(ctx, handlers));

    WebSocket* socket = WebSocket::create();
    socket->open(url, "", callback.get());
    drainUntil([] { return gOpen; });
    const std::string message(32, 'x');

    Figures figures;
    std::vector<double> roundTrips;
    for (int i = 0; i < sequential && !gEnded; ++i) {
        size_t before = gMessages;
        Clock::time_point start = Clock::now();
        socket->send(ScriptValue::fromString(message));
        drainUntil([before] { return gMessages > before; });
        roundTrips.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    figures.medianUs = percentile(roundTrips, 0.5);
    figures.p99Us = percentile(roundTrips, 0.99);

    size_t target = gMessages + size_t(pipelined);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < pipelined; ++i)
        socket->send(ScriptValue::fromString(message));
    drainUntil([target] { return gMessages >= target; });
    figures.perSecond = pipelined / std::chrono::duration<double>(Clock::now() - start).count();

    socket->close(1000, "");
    drainUntil([] { return false; });
    socket->release();
    if (gMessages < target)
        std::fprintf(stderr, "the native socket ended early: %zu of %zu echoes\n", gMessages, target);
    return figures;
}

Figures runNode(const std::string& url, int sequential, int pipelined) {
    test::ChildProgram node({"node", std::string(VELMO_SOURCE_DIR) + "/bench/runtime/websocket/nodeClientBench.mjs",
                             url, std::to_string(sequential), std::to_string(pipelined)});
    std::string line = node.readLine();
    Figures figures;
    figures.medianUs = std::atof(test::jsonField(line, "medianUs").c_str());
    figures.p99Us = std::atof(test::jsonField(line, "p99Us").c_str());
    figures.perSecond = std::atof(test::jsonField(line, "perSecond").c_str());
    node.wait();
    return figures;
}

int run(int sequential, int pipelined) {
    platform::setSystemLogSink([](std::string_view) {});
    test::ChildProgram servers({"node", std::string(VELMO_SOURCE_DIR) + "/tests/support/webSocketServers.mjs"});
    std::string ports = servers.readLine();
    if (ports.empty()) {
        std::fprintf(stderr, "the echo server did not start\n");
        return 1;
    }
    const std::string url = "ws://127.0.0.1:" + test::jsonField(ports, "plain") + "/echo";

    JSGlobalContextRef ctx = JSGlobalContextCreate(nullptr);
    initValueWords(ctx);
    ScriptNameTable::create();
    TaskPool::init();
    NativeContext context;

    Figures native = runNative(ctx, url, sequential, pipelined);
    Figures node = runNode(url, sequential, pipelined);

    std::printf("WebSocket echo over loopback, %d sequential and %d pipelined 32-byte messages\n",
                sequential, pipelined);
    std::printf("%-34s %12s %12s %14s\n", "", "median (us)", "p99 (us)", "messages/s");
    std::printf("%-34s %12.1f %12.1f %14.0f\n", "native WebSocket (Beast, drained)", native.medianUs,
                native.p99Us, native.perSecond);
    std::printf("%-34s %12.1f %12.1f %14.0f\n", "node ws client", node.medianUs, node.p99Us, node.perSecond);
    std::printf("native / node: median latency %.2fx, throughput %.2fx\n", native.medianUs / node.medianUs,
                native.perSecond / node.perSecond);

    releaseScriptObjectsForTeardown();
    TaskPool::shutdown();
    JSGlobalContextRelease(ctx);
    drainFinalizedScriptObjects();
    return 0;
}

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
    int sequential = argc > 1 ? std::atoi(argv[1]) : 1000;
    int pipelined = argc > 2 ? std::atoi(argv[2]) : 10000;
    return velmo::run(std::max(sequential, 1), std::max(pipelined, 1));
}
