// [ScriptEngine] The script world at start, the console, evaluation and the single error path.

#include <algorithm>
#include <fstream>

#include "EngineTest.h"
#include "TestTempDir.h"
#include "platform/foundation/DeviceInfo.h"
#include "runtime/engine/ScriptConsole.h"
#include "runtime/engine/VelmoNative.h"
#include "runtime/script/ScriptHolder.h"
#include "runtime/script/ScriptMethodCall.h"

namespace velmo::test {
namespace {

using ScriptEngineTest = EngineTest;

// A native standing for the context's text input or document.
class StandIn final : public CoreObject {
    VELMO_NATIVE_CLASS(StandIn, CoreObject)
    static JSClassRef scriptClass() {
        static JSClassRef cls = [] {
            JSClassDefinition def = kJSClassDefinitionEmpty;
            def.className = "StandIn";
            def.finalize = finalizeScriptObject;
            return JSClassCreate(&def);
        }();
        return cls;
    }
    void createScriptObject(JSContextRef context) override {
        bindScriptObject(context, scriptClass(), this);
    }
};

TEST_F(ScriptEngineTest, InitPublishesVelmoNativeWithItsFlagsPerModeAndDebug) {
    struct Case {
        int mode;
        bool debug;
        const char* options;  // "key=value" or ""
        const char* expected;
    };
    // mode, internal, DomParser, textInput, nativeGLBatch, the global nativeRender
    const Case cases[] = {
        {0, false, "", "0|false|true|true|false|false"},
        {2, true, "", "2|true|true|true|false|false"},
        {1, false, "", "1|false|false|true|false|false"},
        {0, false, "nativeGLBatch=YES", "0|false|true|true|true|false"},
        {0, false, "nativeRender=1", "0|false|true|true|false|true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + " " + c.options);
        Options::shared().clear();
        std::string option = c.options;
        if (!option.empty())
            Options::shared().set(option.substr(0, option.find('=')), option.substr(option.find('=') + 1));
        host = std::make_unique<EngineTestHost>(c.mode, c.debug);
        host->textInput = ObjectRef<CoreObject>::adopt(new StandIn);
        host->document = ObjectRef<CoreObject>::adopt(new StandIn);
        host->init();
        EXPECT_EQ(run("[velmo_native.mode, 'internal' in velmo_native, 'DomParser' in velmo_native,"
                      " 'textInput' in velmo_native, velmo_native.nativeGLBatch, nativeRender].join('|')"),
                  c.expected);
        EXPECT_EQ(host->nativeRender, std::string(c.options) == "nativeRender=1");
        EXPECT_EQ(run("velmo_native.global === this && velmo_native.nativeConsole === true &&"
                      " velmo_native.jsengine === 'jsc' && typeof velmo_native.jsinspector"),
                  "boolean");
        host.reset();
    }
}

TEST_F(ScriptEngineTest, TheTableHoldsEightyFiveFunctionsInOrderAndTheGlobalStaysDefault) {
    start();
    std::string names;
    for (const ScriptFunctionEntry& entry : kVelmoNativeFunctions)
        names += std::string(entry.name) + ",";
    EXPECT_EQ(run("Object.keys(velmo_native).slice(0, 85).join(',') + ','"), names);
    EXPECT_EQ(run("Object.keys(velmo_native).filter(k => typeof velmo_native[k] === 'function').length"), "85");
    // The default global object: no class of ours in the way of global lookups.
    EXPECT_EQ(run("Object.prototype.toString.call(this)"), "[object Object]");
    EXPECT_EQ(ScriptEngine::fromContext(ctx()), host->engine.get());
    ASSERT_NE(host->scriptGlobal(), nullptr);
    EXPECT_EQ(host->scriptGlobal()->scriptObject(), host->engine->velmoNativeObject());
}

TEST_F(ScriptEngineTest, ConsoleLinesCarryTheirLevels) {
    start();
    const struct {
        const char* call;
        const char* line;  // empty: nothing logged
    } cases[] = {
        {"console.debug('d')", "JS:DEBUG:d"},
        {"console.info('i', 2)", "JS:INFO:i 2"},
        {"console.log('a', 1, null, undefined, {})", "JS:INFO:a 1 null undefined [object Object]"},
        {"console.warn('w')", "JS:WARNING:w"},
        {"console.error('a', 1)", "JS:ERROR:a 1"},
        {"console.log()", ""},
        {"console.log('')", "JS:INFO:"},
    };
    for (const auto& c : cases) {
        lines.clear();
        ASSERT_TRUE(host->eval(c.call)) << c.call;
        auto m = messages();
        m.erase(std::remove_if(m.begin(), m.end(),
                               [](const std::string& s) { return s.find("thread_attached") != std::string::npos; }),
                m.end());
        if (*c.line)
            EXPECT_EQ(m, std::vector<std::string>{c.line}) << c.call;
        else
            EXPECT_TRUE(m.empty()) << c.call;
    }
    EXPECT_TRUE(host->consoleRecords.empty()) << "the script console is off by default";
}

TEST_F(ScriptEngineTest, ScriptConsoleRecordsAndNoLogcat) {
    Options::shared().set("jsConsole", "true");
    Options::shared().set("jsConsole.noLogcat", "YES");
    start();
    ASSERT_TRUE(host->eval("velmo_native.encodeArgs = function () {"
                           "  return Array.prototype.map.call(arguments, a => ({t: typeof a, v: String(a)})); };"
                           "function fails() { console.error('a', 1); }\nfails();",
                           "velmo://test/console.js"));
    EXPECT_EQ(linesWith("JS:"), 0u) << "no logcat";
    ASSERT_EQ(host->consoleRecords.size(), 1u);
    const std::string& record = host->consoleRecords[0];
    EXPECT_EQ(record.find("{\"type\":\"error\",\"args\":[{\"t\":\"string\",\"v\":\"a\"},{\"t\":\"number\",\"v\":\"1\"}],\"stack\":\""), 0u)
        << record;
    EXPECT_NE(record.find("fails"), std::string::npos) << "the stack names the caller: " << record;

    host->consoleRecords.clear();
    ASSERT_TRUE(host->eval("console.log('x'); console.log();"));
    ASSERT_EQ(host->consoleRecords.size(), 1u);
    EXPECT_EQ(host->consoleRecords[0], "{\"type\":\"log\",\"args\":[{\"t\":\"string\",\"v\":\"x\"}]}");

    // A record JSON cannot hold logs the conversion's failure instead.
    host->consoleRecords.clear();
    ASSERT_TRUE(host->eval("velmo_native.encodeArgs = function (a) { return [a]; };"
                           "var loop = {}; loop.self = loop; console.warn(loop);"));
    EXPECT_TRUE(host->consoleRecords.empty());
    EXPECT_EQ(linesWith("ERROR:JS Error: TypeError"), 1u);
}

TEST_F(ScriptEngineTest, TheDomClassesCarryTheCanvasPrototypeChain) {
    start();
    // What the browser environment relies on to give canvases their listeners.
    EXPECT_EQ(run("var N = velmo_native, c = N.createCanvas(false);"
                  "[c instanceof N.HTMLCanvasElement, c instanceof N.HTMLElement, c instanceof N.Node,"
                  " Object.getPrototypeOf(c) === N.HTMLCanvasElement.prototype,"
                  " Object.getPrototypeOf(N.HTMLCanvasElement.prototype) === N.HTMLElement.prototype,"
                  " c.width, c.height].join()"),
              "true,true,true,true,true,300,150");
    EXPECT_EQ(run("try { new velmo_native.HTMLCanvasElement(); 'made' } catch (e) { String(e) }"),
              "TypeError: function is not a constructor");
}

TEST_F(ScriptEngineTest, EnableConsoleSwitchesTheRecordAndTellsTheShell) {
    start();
    ASSERT_TRUE(host->eval("velmo_native.enableConsole(true); console.info('now');"));
    EXPECT_EQ(host->consoleRecords.size(), 1u);
    ASSERT_TRUE(host->eval("velmo_native.enableConsole(false); console.info('not now');"));
    EXPECT_EQ(host->consoleRecords.size(), 1u);
    using Message = std::pair<std::string, std::string>;
    EXPECT_EQ(host->shell, (std::vector<Message>{{"@enableConsole", "true"}, {"@enableConsole", "false"}}));
}

TEST_F(ScriptEngineTest, ASyntaxErrorIsReportedOnceWithItsPlace) {
    start();
    ASSERT_TRUE(host->eval("var errors = []; velmo_native.onError = function (e) { errors.push(e.name); };"));
    lines.clear();
    EXPECT_FALSE(host->engine->evaluate("var ok = 1;\nvar = ;\n", "velmo://native/Broken.js"));
    EXPECT_EQ(linesWith("ERROR:load velmo://native/Broken.js error"), 1u);
    ASSERT_EQ(linesWith("ERROR:JS Error: SyntaxError"), 1u);
    ASSERT_EQ(host->shellCount("@onJSError"), 1u);
    const std::string& text = host->shell[0].second;
    EXPECT_NE(text.find("SyntaxError"), std::string::npos) << text;
    EXPECT_NE(text.find("velmo://native/Broken.js:2:5\n"), std::string::npos) << "file, line and column: " << text;
    EXPECT_EQ(run("errors.join()"), "SyntaxError");
    // The FPS board gets the load line and the error, both as errors.
    ASSERT_EQ(host->fpsLog.size(), 2u);
    EXPECT_EQ(host->fpsLog[0], (std::pair<std::string, int>{"load velmo://native/Broken.js error", 2}));
    EXPECT_EQ(host->fpsLog[1].second, 2);
    EXPECT_EQ(host->fpsLog[1].first.rfind("SyntaxError", 0), 0u) << host->fpsLog[1].first;
}

TEST_F(ScriptEngineTest, AThrownErrorIsReportedOnceWithItsPlace) {
    start();
    lines.clear();
    EXPECT_FALSE(host->engine->evaluate("function inner() {\n  throw new Error('boom');\n}\ninner();",
                                        "velmo://test/throws.js"));
    ASSERT_EQ(host->shellCount("@onJSError"), 1u);
    const std::string& text = host->shell[0].second;
    EXPECT_EQ(text.rfind("Error: boom\n", 0), 0u) << text;
    EXPECT_NE(text.find("    at inner (velmo://test/throws.js:2:"), std::string::npos) << text;
    EXPECT_EQ(linesWith("ERROR:JS Error: Error: boom"), 1u);
    EXPECT_EQ(linesWith("load velmo://test/throws.js error"), 1u);

    // A starting line numbers the code's first line.
    host->shell.clear();
    EXPECT_FALSE(host->engine->evaluate("\nthrow new Error('later');", "velmo://test/page.html", 10));
    ASSERT_EQ(host->shell.size(), 1u);
    EXPECT_NE(host->shell[0].second.find("velmo://test/page.html:11:"), std::string::npos)
        << host->shell[0].second;

    // A thrown string has no place, and is still reported once.
    host->shell.clear();
    EXPECT_FALSE(host->engine->evaluate("throw 'plain'", "velmo://test/string.js"));
    ASSERT_EQ(host->shell.size(), 1u);
    EXPECT_EQ(host->shell[0].second, "plain\n");
}

// The engine gives a syntax error no column: the report finds it, counted from 1 within the
// line, in UTF-16 units, where the offending token begins, and sets it on the error for the
// scripts' onError. The one line the owner hears names the script and the place.
TEST_F(ScriptEngineTest, ASyntaxErrorsColumnIsFound) {
    start();
    ASSERT_TRUE(host->eval("var columns = []; velmo_native.onError = function (e) { columns.push(e.column); };"));
    const struct {
        const char* code;
        int startingLine;
        const char* place;  // in the owner's line
    } cases[] = {
        {"var a = ;", 0, "at line 1, column 9: SyntaxError: Unexpected token ';'"},
        {"var ok = 1;\n  foo bar;", 0, "at line 2, column 7: SyntaxError: Unexpected identifier 'bar'"},
        {"let q; let q;", 0, "at line 1, column 12: SyntaxError"},
        // A page's script starts on its own line of the page.
        {"\n\nf(1,,2)", 7, "at line 9, column 5: SyntaxError: Unexpected token ','"},
        // A character of three bytes is one unit, one beyond the first plane two.
        {"var s = '\xe4\xbd\xa0\xf0\x9f\x98\x80'; f(;", 0, "at line 1, column 18: SyntaxError"},
        // Only the end tells: the template that never closes begins at column 9.
        {"var s = `abc", 0, "at line 1, column 9: SyntaxError"},
    };
    for (const auto& c : cases) {
        host->uncaught.clear();
        EXPECT_FALSE(host->engine->evaluate(c.code, "velmo://test/page.html", c.startingLine));
        ASSERT_EQ(host->uncaught.size(), 1u) << c.code;
        EXPECT_EQ(host->uncaught[0].rfind("the script velmo://test/page.html does not parse " + std::string(c.place), 0), 0u)
            << host->uncaught[0];
    }
    // onError saw each column.
    EXPECT_EQ(run("columns.join()"), "9,7,12,5,18,9");
}

// Each script error and each rejection nobody handled reaches the owner in one line naming its
// place: a script that threw as it ran, an error from a call into scripts, a rejected promise
// (a reason that is no error has no place: the built-in script's wrapper is not named).
TEST_F(ScriptEngineTest, TheOwnerHearsEachUncaughtFailureInOneLine) {
    start();
    EXPECT_FALSE(host->engine->evaluate("var first = 1;\n\nthrow new Error('third line');", "velmo://test/a.js"));
    ASSERT_TRUE(host->eval("function fail() {\n  throw new TypeError('in a call');\n}", "velmo://test/b.js"));
    EXPECT_FALSE(host->engine->evaluate("fail();", "velmo://test/c.js"));
    EXPECT_FALSE(host->engine->evaluate("throw 'plain';", "velmo://test/d.js"));
    ASSERT_TRUE(host->eval("velmo_native.onTick = function () { velmo_native.onTick = function () {}; fail(); };"));
    host->tick(1.0 / 60);
    ASSERT_TRUE(host->eval("velmo_native.uncaughtPromise(null, new RangeError('late'))", "velmo://test/e.js"));
    // The browser script wraps a reason that is no error in one of its own.
    ASSERT_TRUE(host->eval("velmo_native.uncaughtPromise(null, new Error('no error object'))",
                           "velmo://native/WebGame.js"));
    EXPECT_EQ(host->uncaught, (std::vector<std::string>{
                                  "the script velmo://test/a.js threw at line 3: Error: third line",
                                  "the script velmo://test/c.js threw at velmo://test/b.js, line 2: TypeError: in a call",
                                  "the script velmo://test/d.js threw: plain",
                                  "Uncaught TypeError: in a call (velmo://test/b.js, line 2)",
                                  "Uncaught (in promise) RangeError: late (velmo://test/e.js, line 1)",
                                  "Uncaught (in promise) Error: no error object",
                              }));
}

// A script evaluated on first use of its global: not before, once, whether the first use reads
// or writes it; checking for the name does not evaluate it; its errors take the usual path.
TEST_F(ScriptEngineTest, AScriptWaitingForItsGlobalIsEvaluatedOnceOnFirstUse) {
    struct Case {
        const char* use;       // the first use, then the global's value as text
        const char* expected;
    };
    const Case cases[] = {
        {"typeof Lazy", "function|1"},
        {"new Lazy().kind", "made|1"},
        {"Lazy = 5, Lazy", "5|1"},
        {"window.Lazy.name", "Lazy|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        start();
        ASSERT_TRUE(host->eval("var window = this; var evaluations = 0;"));
        int sourced = 0;
        ASSERT_TRUE(host->engine->evaluateOnFirstUse(
            "Lazy",
            [&sourced] {
                ++sourced;
                return std::string("evaluations++; this.Lazy = function Lazy() { this.kind = 'made'; };");
            },
            "velmo://test/lazy.js"));
        EXPECT_EQ(run("('Lazy' in window) + ' ' + evaluations"), "true 0") << "asked for, not yet evaluated";
        EXPECT_EQ(sourced, 0);
        EXPECT_EQ(run("(" + std::string(c.use) + ") + '|' + evaluations"), c.expected);
        EXPECT_EQ(run("typeof Lazy; Lazy; evaluations"), "1") << "evaluated once";
        EXPECT_EQ(sourced, 1);
        host.reset();
    }
    // A script that throws is reported as any script is, under its own name.
    start();
    ASSERT_TRUE(host->engine->evaluateOnFirstUse("Broken", [] { return std::string("throw new Error('lazy');"); },
                                                 "velmo://test/broken.js"));
    EXPECT_EQ(host->shellCount("@onJSError"), 0u);
    EXPECT_EQ(run("typeof Broken"), "undefined");
    EXPECT_EQ(host->shellCount("@onJSError"), 1u);
    EXPECT_EQ(linesWith("load velmo://test/broken.js error"), 1u);
}

TEST_F(ScriptEngineTest, ErrorsFromCallsIntoScriptsTakeTheSamePath) {
    start();
    ASSERT_TRUE(host->eval("velmo_native.onTick = function () { throw new TypeError('in tick'); };"));
    EXPECT_FALSE(host->tick(1.0 / 60)) << "a failed onTick converts to false";
    ASSERT_EQ(host->shellCount("@onJSError"), 1u);
    EXPECT_EQ(host->shell[0].second.rfind("TypeError: in tick", 0), 0u);
    EXPECT_EQ(linesWith("load "), 0u) << "no evaluation failed";
}

// A script that throws every frame: every error still reaches the shell, the FPS board and the
// page's handler, while the log writes it once a second with a count of the repeats.
TEST_F(ScriptEngineTest, AnErrorEveryFrameIsReportedEveryTimeAndLoggedOnceASecond) {
    start();
    ASSERT_TRUE(host->eval("var seen = 0; velmo_native.onError = function () { seen++; console.error('handler saw it'); };"
                           "velmo_native.onTick = function () { throw new TypeError('in tick'); };"));
    lines.clear();
    for (int frame = 0; frame < 75; ++frame)  // 1.5 seconds at 50 frames a second
        host->tick(0.02);
    EXPECT_EQ(host->shellCount("@onJSError"), 75u);
    EXPECT_EQ(host->fpsLog.size(), 75u);
    EXPECT_EQ(run("seen"), "75");
    EXPECT_EQ(linesWith("ERROR:JS Error: TypeError: in tick"), 3u);
    EXPECT_EQ(linesWith("ERROR:JS Error: TypeError: in tick (repeated 49 times)"), 1u);
    EXPECT_EQ(linesWith("JS:ERROR:handler saw it"), 3u);
    host.reset();  // the end of the run writes the count still open
    EXPECT_EQ(linesWith("ERROR:JS Error: TypeError: in tick (repeated 24 times)"), 1u);
    EXPECT_EQ(linesWith("JS:ERROR:handler saw it (repeated 24 times)"), 1u);
}

// A call into script that never returns is stopped at the turn limit, logged as an error with the
// script's stack, and the next tick runs as usual.
TEST_F(ScriptEngineTest, ATurnPastTheLimitIsStoppedLoggedWithItsStackAndTheNextTickRuns) {
    Options::shared().set("scriptTurnLimitMs", "200");
    start();
    ASSERT_TRUE(host->eval("var ticks = 0;\nfunction spinForEver() { for (;;) {} }\n"
                           "velmo_native.onTick = function () { if (++ticks === 1) spinForEver(); };"));
    lines.clear();
    host->tick(1.0 / 60);
    ASSERT_EQ(linesWith("ERROR:A script turn ran longer than 0.2 s and was stopped"), 1u);
    EXPECT_EQ(linesWith("spinForEver"), 1u) << "the stack is in the line";
    host->tick(1.0 / 60);
    EXPECT_EQ(run("ticks"), "2");
    EXPECT_EQ(linesWith("was stopped"), 1u);
}

// The engine's own promise jobs run after the tick's call returns, each as an entry of its own: a
// chain of short jobs is stopped by the turn's own count from the tick's call on, at once, with the
// same line (the stack is the job's: the engine's promise machinery under the chain's function
// when the stop finds it running), and the next tick runs with nothing of the chain left.
TEST_F(ScriptEngineTest, AChainOfPromiseJobsPastTheLimitIsStoppedAndTheNextTickRuns) {
    struct Case {
        const char* kind;
        const char* chain;  // defines chainForEver, which counts its jobs in `jobs`
    };
    const Case cases[] = {
        {"async function", "async function chainForEver() { for (;;) { await null; kept = [++jobs]; } }"},
        {"bare await", "async function chainForEver() { for (;;) { await null; jobs++; } }"},
        {"engine Promise", "function chainForEver() { jobs++; Promise.resolve({ jobs }).then(chainForEver); }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Options::shared().set("scriptTurnLimitMs", "200");
        start();
        ASSERT_TRUE(host->eval(std::string("var ticks = 0, jobs = 0, kept;\n") + c.chain +
                               "\nvelmo_native.onTick = function () { if (++ticks === 1) chainForEver(); };"));
        lines.clear();
        host->tick(1.0 / 60);
        ASSERT_EQ(linesWith("ERROR:A script turn ran longer than 0.2 s and was stopped"), 1u);
        EXPECT_EQ(linesWith("promiseReactionJob"), 1u) << "the stack is in the line";
        std::string jobs = run("jobs");
        EXPECT_GT(std::stoi(jobs), 1);
        host->tick(1.0 / 60);
        EXPECT_EQ(run("ticks"), "2");
        EXPECT_EQ(run("jobs"), jobs) << "the chain ended";
        EXPECT_EQ(linesWith("was stopped"), 1u);
        EXPECT_EQ(linesWith("JavaScript execution terminated"), 0u) << "no call after the stop was ended by it";
        host.reset();
    }
}

// A turn that allocates without end is stopped once it has grown the process past the ceiling
// (64 MiB here), long before its time is up, with one line naming the growth and the stack; what
// it kept goes with it, and the next tick runs. A loop of the engine's promise jobs is one turn and
// is stopped the same way.
TEST_F(ScriptEngineTest, ATurnGrowingTheProcessPastItsMemoryCeilingIsStoppedAndTheNextTickRuns) {
    struct Case {
        const char* kind;
        const char* grow;   // defines growForEver, which counts what it kept in `made`
        const char* frame;  // a function the logged stack names
    };
    const Case cases[] = {
        {"loop", "function growForEver() { var kept = []; for (;;) { kept.push(new Array(4096).fill(made++)); } }",
         "growForEver"},
        {"promise chain", "function growForEver() { var kept = [];\n"
                          "  (function next() { kept.push(new Array(4096).fill(made++)); Promise.resolve().then(next); })(); }",
         "promiseReactionJob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Options::shared().set("scriptTurnLimitMs", "10000");
        Options::shared().set("scriptTurnMemoryMiB", "64");
        start();
        ASSERT_TRUE(host->eval(std::string("var ticks = 0, made = 0;\n") + c.grow +
                               "\nvelmo_native.onTick = function () { if (++ticks === 1) growForEver(); };"));
        lines.clear();
        host->tick(1.0 / 60);
        ASSERT_EQ(linesWith("ERROR:A script turn grew the process by "), 1u);
        EXPECT_EQ(linesWith("past its ceiling of 64 MiB, and was stopped"), 1u);
        EXPECT_EQ(linesWith(c.frame), 1u) << "the stack is in the line";
        // The line says by how much: past the ceiling, by no more than a poll's allocations.
        for (const std::string& line : lines) {
            size_t at = line.find("grew the process by ");
            if (at == std::string::npos)
                continue;
            double grown = std::stod(line.substr(at + 20));
            EXPECT_GT(grown, 64);
            EXPECT_LT(grown, 64 * 4);
        }
        EXPECT_EQ(linesWith("ran longer than"), 0u) << "stopped well before its time";
        host->tick(1.0 / 60);
        EXPECT_EQ(run("ticks"), "2");
        EXPECT_EQ(linesWith("was stopped"), 1u);
        host.reset();
    }
}

// A turn is measured from the memory the process had as it began: one whose first act is a large
// native allocation (a typed array filled at once, before any poll) and that then runs on is
// stopped at its first poll for that growth, not measured from after it. The array is larger than
// what earlier tests may have left freed but resident (the growing turn above keeps up to 256 MiB),
// which the engine hands out again without growing the process.
TEST_F(ScriptEngineTest, ATurnsFirstLargeAllocationCountsAgainstItsMemoryCeiling) {
    Options::shared().set("scriptTurnLimitMs", "3000");
    Options::shared().set("scriptTurnMemoryMiB", "64");
    start();
    ASSERT_TRUE(host->eval("var ticks = 0, kept = null;\n"
                           "function fillThenSpin() { kept = new Uint8Array(384 * 1048576).fill(1); for (;;) {} }\n"
                           "velmo_native.onTick = function () { if (++ticks === 1) fillThenSpin(); };"));
    lines.clear();
    host->tick(1.0 / 60);
    ASSERT_EQ(linesWith("ERROR:A script turn grew the process by "), 1u);
    EXPECT_EQ(linesWith("past its ceiling of 64 MiB, and was stopped"), 1u);
    EXPECT_EQ(linesWith("fillThenSpin"), 1u) << "the stack is in the line";
    EXPECT_EQ(linesWith("ran longer than"), 0u);
    host->tick(1.0 / 60);
    EXPECT_EQ(run("ticks"), "2");
}

// Runaway turns one after another, each stopped at the ceiling: the process ends where it began.
// What a stopped turn kept is garbage once it ends, but the allocator keeps freed pages for a
// while and the next runaway turn takes them first, unseen by the resident memory its ceiling
// measures, so each such turn added a ceiling to the process for good.
TEST_F(ScriptEngineTest, TurnsStoppedAtTheMemoryCeilingOneAfterAnotherLeaveTheProcessWhereItWas) {
    constexpr int kTurns = 6;
    constexpr uint64_t kCeiling = 32 << 20;
    Options::shared().set("scriptTurnLimitMs", "10000");
    Options::shared().set("scriptTurnMemoryMiB", "32");
    start();
    ASSERT_TRUE(host->eval("var ticks = 0;\n"
                           "velmo_native.onTick = function () {\n"
                           "  ticks++; var kept = []; for (;;) kept.push(new Array(4096).fill(ticks)); };"));
    lines.clear();
    const uint64_t before = platform::DeviceInfo::residentMemoryBytes();
    for (int turn = 0; turn < kTurns; ++turn)
        host->tick(1.0 / 60);
    ASSERT_EQ(linesWith("past its ceiling of 32 MiB, and was stopped"), size_t(kTurns));
    EXPECT_EQ(run("ticks"), std::to_string(kTurns));
    const uint64_t after = platform::DeviceInfo::residentMemoryBytes();
    EXPECT_LT(after, before + kCeiling) << "grown by " << ((after - before) >> 20) << " MiB";
}

// The engine's own promise jobs run as the turn that queued them ends, in order and before the
// next turn, with the turn limit on (the jobs are held back and run inside the turn's call) and off.
TEST_F(ScriptEngineTest, TheEnginesPromiseJobsRunInOrderAtTheEndOfTheirTurn) {
    for (const char* limit : {"10000", "0"}) {
        SCOPED_TRACE(std::string("scriptTurnLimitMs ") + limit);
        Options::shared().set("scriptTurnLimitMs", limit);
        start();
        ASSERT_TRUE(host->eval("var seen = [];\n"
                               "velmo_native.onTick = function () {\n"
                               "  seen.push('tick');\n"
                               "  Promise.resolve().then(() => seen.push('job')).then(() => seen.push('next'));\n"
                               "  (async () => { await null; seen.push('await'); })();\n"
                               "  seen.push('end');\n"
                               "};"));
        host->tick(1.0 / 60);
        EXPECT_EQ(run("seen.join()"), "tick,end,job,await,next");
        host->tick(1.0 / 60);
        EXPECT_EQ(run("seen.join()"), "tick,end,job,await,next,tick,end,job,await,next");
        host.reset();
    }
}

TEST_F(ScriptEngineTest, AnErrorWhileReportingIsDropped) {
    start();
    ASSERT_TRUE(host->eval("var calls = 0; velmo_native.onError = function (e) {"
                           "  calls++; console.error('handler'); throw new Error('from onError'); };"));
    EXPECT_FALSE(host->eval("throw new Error('first')"));
    EXPECT_EQ(run("calls"), "1");
    EXPECT_EQ(host->shellCount("@onJSError"), 1u);
    EXPECT_EQ(linesWith("from onError"), 0u);
    EXPECT_EQ(linesWith("JS:ERROR:handler"), 1u);
    // The flag is clear again: the next error is reported.
    EXPECT_FALSE(host->eval("throw new Error('second')"));
    EXPECT_EQ(run("calls"), "2");
    EXPECT_EQ(host->shellCount("@onJSError"), 2u);
}

TEST_F(ScriptEngineTest, UnhandledRejectionsAreLoggedNotSentToTheShell) {
    Options::shared().set("jsConsole", "1");
    start();
    ASSERT_TRUE(host->eval("velmo_native.uncaughtPromise(null, new RangeError('late'))"));
    EXPECT_EQ(linesWith("ERROR:Uncaught (in promise): RangeError: late"), 1u);
    ASSERT_EQ(host->fpsLog.size(), 1u);
    EXPECT_EQ(host->fpsLog[0], (std::pair<std::string, int>{"Uncaught (in promise): RangeError: late", 2}));
    EXPECT_EQ(host->shellCount("@onJSError"), 0u);
    ASSERT_EQ(host->consoleRecords.size(), 1u);
    EXPECT_EQ(host->consoleRecords[0].find("{\"type\":\"error\",\"args\":[\"Uncaught (in promise) RangeError: late\"]"), 0u)
        << host->consoleRecords[0];
}

TEST_F(ScriptEngineTest, TheEnginesOwnUnhandledRejectionsReachTheScripts) {
    start();
    ASSERT_TRUE(host->eval("var tracked = []; velmo_native.trackEngineRejection = function (promise, reason) {"
                           "  tracked.push((promise instanceof Promise) + ':' + reason.message); };"));
    // Each evaluation is a turn: the engine's jobs run at its end, and only then is a rejection
    // known to have no handler.
    ASSERT_TRUE(host->eval("(async function start() { throw new Error('start failed'); })();"));
    ASSERT_TRUE(host->eval("(async function () { throw new Error('caught'); })().catch(function () {});"
                           "(async function () { try { await Promise.reject(new Error('inner')); } catch (e) {} })();"));
    ASSERT_TRUE(host->eval("(async function () { await null; throw new Error('after an await'); })();"));
    EXPECT_EQ(run("tracked.join(' ')"), "true:start failed true:after an await");
}

TEST_F(ScriptEngineTest, EvaluateWithResultAndRequire) {
    TempDir dir;
    std::ofstream(dir / "good.js") << "var required = 'yes';";
    std::ofstream(dir / "empty.js") << "";
    start();
    ScriptValue v = host->engine->evaluateWithResult("1 + 2", 5, "velmo://test/sum.js");
    ASSERT_EQ(v.tag(), kScriptRaw);
    EXPECT_EQ(jsValueToNumber(ctx(), v.rawWord()), 3);
    EXPECT_TRUE(host->engine->evaluateWithResult("throw 1", 7, "velmo://test/t.js").isUndefined());

    lines.clear();
    host->engine->runScriptFile(dir / "missing.js");
    EXPECT_EQ(linesWith("ERROR:" + (dir / "missing.js") + " does not exist."), 1u);
    host->engine->runScriptFile(dir / "empty.js");
    EXPECT_EQ(linesWith("ERROR:" + (dir / "empty.js") + " is empty."), 1u);
    ASSERT_TRUE(host->eval("velmo_native.require('file://" + (dir / "good.js") + "')"));
    EXPECT_EQ(run("required"), "yes");
}

TEST_F(ScriptEngineTest, TouchesAndPendingRejectionsReachTheScripts) {
    start();
    ASSERT_TRUE(host->eval("var seen = []; velmo_native.onTouch = function (type, ids, xs, ys) {"
                           "  seen.push(type + ':' + ids.join() + ':' + xs.join() + ':' + ys.join()); };"
                           "var rejects = 0; velmo_native.tickPendingReject = function () { rejects++; };"));
    const uint64_t ids[] = {0, 7};
    const float xs[] = {1.5f, 20};
    const float ys[] = {2, -3.25f};
    host->engine->dispatchTouch(0, 2, ids, xs, ys);
    host->engine->dispatchTouch(4, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(run("seen.join(' ')"), "0:0,7:1.5,20:2,-3.25 4:::");
    host->engine->tickPendingReject(false);
    host->engine->tickPendingReject(true);
    EXPECT_EQ(run("rejects"), "1");
}

TEST_F(ScriptEngineTest, PrintStackLogsTheCurrentStack) {
    start();
    lines.clear();
    host->engine->printStack();
    EXPECT_EQ(linesWith("ERROR:JS: PrintStack: Error"), 1u);
}

TEST_F(ScriptEngineTest, ANewContextAfterDestroyStartsClean) {
    start();
    ASSERT_TRUE(host->eval("var leftover = 1; velmo_native.addTimer(function () {}, 100, true);"));
    host->stop();
    EXPECT_EQ(host->engine->context(), nullptr);
    EXPECT_EQ(host->engine->velmoNativeObject(), nullptr);
    EXPECT_EQ(liveScriptObjectCount(), 0u);
    // Reporting into a destroyed engine does nothing.
    host->engine->onUncaughtException(nullptr);
    host->init();
    EXPECT_EQ(run("typeof leftover + ' ' + typeof velmo_native.addTimer"), "undefined function");
}

}  // namespace
}  // namespace velmo::test
