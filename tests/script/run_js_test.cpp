// Runs JavaScript test files inside the script engine, on a stepped clock.
//
//   run_js_test [--mode N] [--option key=value]... [--bare] [--frames N] file.js...
//
// Builds an engine the way the native context does (owner: EngineTestHost), boots the built-in
// scripts in the player's order for the runtime mode (mode other than 1: ZXMLParser.js, then
// WebGame.js; mode other than 0: WAGame.js; --bare boots none), and gives the scripts one more
// global, VelmoTestHost:
//   advance(seconds)  one frame of the tick's script steps (EngineTestHost::tick): the clock
//                     moves by exactly `seconds`; answers "onTick"'s boolean
//   print(text)       writes a line to standard output
//   finish(p, f)      writes "p passed, f failed" and records the result
// Then it evaluates the files in order (a test library first, then the test), runs --frames
// ticks of 1/60 s, and exits 0 only when finish reported at least one pass and no failure and
// every file evaluated without an exception.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EngineTestHost.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/Options.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptObject.h"
#include "runtime/script/ValueWords.h"
#include "runtime/script/builtin/BuiltinScripts.h"

namespace {

using velmo::test::EngineTestHost;

struct Run {
    EngineTestHost* host = nullptr;
    bool finished = false;
    double passed = 0;
    double failed = 0;
};
Run gRun;

JSValueRef advanceFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                           const JSValueRef argv[], JSValueRef*) {
    double seconds = argc > 0 ? velmo::jsValueToNumber(ctx, argv[0]) : 1.0 / 60;
    if (!(seconds == seconds))
        seconds = 0;
    return velmo::jsValueMakeBool(ctx, gRun.host->tick(seconds));
}

JSValueRef printFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                         const JSValueRef argv[], JSValueRef*) {
    std::string text = argc > 0 ? velmo::jsValueToUtf8(ctx, argv[0]) : std::string();
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    return velmo::jsValueMakeUndefined(ctx);
}

JSValueRef finishFunction(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                          const JSValueRef argv[], JSValueRef*) {
    gRun.finished = true;
    gRun.passed = argc > 0 ? velmo::jsValueToNumber(ctx, argv[0]) : 0;
    gRun.failed = argc > 1 ? velmo::jsValueToNumber(ctx, argv[1]) : 0;
    std::printf("%.0f passed, %.0f failed\n", gRun.passed, gRun.failed);
    std::fflush(stdout);
    return velmo::jsValueMakeUndefined(ctx);
}

void installTestHost(JSGlobalContextRef ctx) {
    velmo::ScriptObject host = velmo::ScriptObject::makePlain(ctx);
    const velmo::ScriptFunctionEntry functions[] = {
        {"advance", &advanceFunction},
        {"print", &printFunction},
        {"finish", &finishFunction},
    };
    host.defineFunctions(functions, 3);
    velmo::ScriptObject{ctx, JSContextGetGlobalObject(ctx)}.setProperty("VelmoTestHost", host.value);
}

bool bootBuiltins(EngineTestHost& host, int mode) {
    velmo::BuiltinScripts scripts;
    if (!scripts.inflate())
        return false;
    std::vector<velmo::BuiltinScriptId> order;
    if (mode != 1) {
        order.push_back(velmo::BuiltinScriptId::ZXMLParser);
        order.push_back(velmo::BuiltinScriptId::WebGame);
    }
    if (mode != 0)
        order.push_back(velmo::BuiltinScriptId::WAGame);
    bool ok = true;
    for (velmo::BuiltinScriptId id : order) {
        ok = host.engine->evaluate(scripts.text(id), scripts.length(id),
                                   velmo::BuiltinScripts::sourceName(id), 0) && ok;
    }
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: run_js_test [--mode N] [--option key=value]... [--bare] [--frames N] file.js...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int mode = 0;
    int frames = 0;
    bool bare = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            mode = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--option") == 0 && i + 1 < argc) {
            const char* text = argv[++i];
            const char* eq = std::strchr(text, '=');
            if (!eq || eq == text)
                return usage();
            velmo::Options::shared().set(std::string(text, size_t(eq - text)), eq + 1);
        } else if (std::strcmp(argv[i], "--bare") == 0) {
            bare = true;
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.empty())
        return usage();
    velmo::Options::shared().set("runtime.mode", std::to_string(mode));

    int status = 0;
    {
        EngineTestHost host(mode == 1 || mode == 2 ? mode : 0);
        gRun.host = &host;
        host.init();
        if (!bare && !bootBuiltins(host, host.mode)) {
            std::fprintf(stderr, "run_js_test: the built-in scripts did not evaluate\n");
            status = 1;
        }
        installTestHost(host.engine->context());
        for (const std::string& file : files) {
            if (status)
                break;
            velmo::ByteBuffer text = velmo::readWholeFile(file);
            if (text.isNull()) {
                std::fprintf(stderr, "run_js_test: cannot read %s\n", file.c_str());
                status = 1;
            } else if (!host.engine->evaluate(text.c_str(), size_t(text.size()), file.c_str(), 0)) {
                status = 1;
            }
        }
        for (int i = 0; i < frames && status == 0; ++i)
            host.tick(1.0 / 60);
        host.stop();
        gRun.host = nullptr;
    }
    if (status == 0 && !gRun.finished) {
        std::fprintf(stderr, "run_js_test: the test did not finish\n");
        status = 1;
    }
    if (status == 0 && !(gRun.failed == 0 && gRun.passed > 0))
        status = 1;
    return status;
}
