// The inflated built-in scripts evaluate in JavaScriptCore itself, in each runtime mode's order,
// over a bare `velmo_native` object that answers what the scripts read while they start.

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/engine/builtin/BuiltinScripts.h"

namespace {

using velmo::BuiltinScriptId;
using velmo::BuiltinScripts;

// The value is converted through a JS string. The buffer is sized to the maximum UTF-8 length,
// then shrunk to the bytes written less the trailing NUL, and the string is released. A failed
// conversion gives the placeholder text instead.
std::string toString(JSContextRef context, JSValueRef value) {
    JSStringRef text = JSValueToStringCopy(context, value, nullptr);
    if (!text)
        return "(not convertible)";
    std::string out(JSStringGetMaximumUTF8CStringSize(text), '\0');
    out.resize(JSStringGetUTF8CString(text, out.data(), out.size()) - 1);
    JSStringRelease(text);
    return out;
}

// Evaluates the code; answers its completion value as text, or "threw: " and the exception.
std::string evaluate(JSGlobalContextRef context, const char* code, const char* sourceName) {
    JSStringRef script = JSStringCreateWithUTF8CString(code);
    JSStringRef source = JSStringCreateWithUTF8CString(sourceName);
    JSValueRef exception = nullptr;
    // There is no this object and the starting line is 0. A non-null exception means the script
    // threw, and it takes precedence over the result.
    JSValueRef result = JSEvaluateScript(context, script, nullptr, source, 0, &exception);
    JSStringRelease(script);
    JSStringRelease(source);
    return exception ? "threw: " + toString(context, exception) : toString(context, result);
}

// A minimal velmo_native supplying what the built-in scripts read while they start. A var
// declaration completes with undefined, which the test checks.
const char* const kNativePrelude = R"JS(
var velmo_native = {
    global: this, nativeConsole: true, jsengine: 'jsc', jsinspector: false, nativeGLBatch: false,
    getUserAgent: function () { return 'Mozilla/5.0 (Linux) VelmoNative'; },
    getPlatform: function () { return 'x86_64'; },
    getSystemInfo: function () { return '{"language":"zh"}'; },
    getWindowInnerWidth: function () { return 375; },
    getWindowInnerHeight: function () { return 667; },
    getDevicePixelRatio: function () { return 2; },
    getOption: function () { return null; },
    addTimer: function () { return 1; },
    removeTimer: function () {},
    performanceNow: function () { return 0; },
    createCanvas: function () { return {}; }
};
)JS";

// Mode 1 skips every check and answers "ok". The other modes check DOMParser, window, onTick,
// Promise, encodeArgs, and the location that launch sets.
const char* const kChecks = R"JS(
(function () {
    var failures = [];
    function check(what, ok) { if (!ok) failures.push(what); }
    if (velmo_native.mode !== 1) {
        // The library loads on the first call: a method read off the prototype before it, the
        // options of the first construction and instanceof all reach the library as before.
        var early = DOMParser.prototype.parseFromString, errors = [];
        var parser = new DOMParser({errorHandler: function (level, m) { errors.push(level); }});
        check('DOMParser', parser instanceof DOMParser && early.call(parser, '<a b="c"/>', 'text/xml')
            .documentElement.getAttribute('b') === 'c');
        parser.parseFromString('<a><b></a>', 'text/xml');
        check('DOMParser options', errors.join() === 'warning');
        check('DOMParser again', new DOMParser().parseFromString('<x>1</x>', 'text/xml')
            .documentElement.textContent === '1');
        check('window', window === this && window.window === window);
        check('onTick', velmo_native.onTick(0) === false);
        check('Promise', Promise.name === 'Promise' && Promise.resolve(1) instanceof Promise);
        check('encodeArgs', JSON.stringify(velmo_native.encodeArgs(undefined, [1])) ===
            '{"a":[{"t":0},{"t":6,"v":0}],"o":[{"t":10,"l":1,"p":{"0":1}}]}');
        velmo_native.launch('https://example.com/game/index.html?x=1');
        check('location', location.pathname === '/game/index.html' && location.search === '?x=1');
    }
    return failures.length ? 'failed: ' + failures.join(', ') : 'ok';
}).call(this)
)JS";

struct ModeCase {
    int mode;
    std::vector<BuiltinScriptId> order;
};

TEST(BuiltinScriptsInJavaScriptCore, EachModeEvaluatesItsScriptsWithoutError) {
    BuiltinScripts scripts;
    ASSERT_TRUE(scripts.inflate());
    // Each mode evaluates its scripts in a fixed order. ZXMLParser always comes before WebGame,
    // and mode 2 also appends WAGame.
    const ModeCase cases[] = {
        {0, {BuiltinScriptId::ZXMLParser, BuiltinScriptId::WebGame}},
        {1, {BuiltinScriptId::WAGame}},
        {2, {BuiltinScriptId::ZXMLParser, BuiltinScriptId::WebGame, BuiltinScriptId::WAGame}},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Each mode gets a fresh global context, so globals from an earlier mode cannot affect a
        // later one.
        JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
        EXPECT_EQ(evaluate(context, kNativePrelude, "prelude.js"), "undefined");
        // The mode is set after the prelude creates velmo_native and before any built-in script
        // reads it.
        evaluate(context, ("velmo_native.mode = " + std::to_string(c.mode) + ";").c_str(), "mode.js");
        for (BuiltinScriptId id : c.order)
            EXPECT_EQ(evaluate(context, scripts.text(id), BuiltinScripts::sourceName(id)), "undefined")
                << BuiltinScripts::sourceName(id);
        // The checks run last, after every script of the mode has completed.
        EXPECT_EQ(evaluate(context, kChecks, "checks.js"), "ok");
        JSGlobalContextRelease(context);
    }
}

}  // namespace
