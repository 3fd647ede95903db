/*
 * These tests cover the `ScriptObject` wrapper, native calls into script handlers, and exception
 * text. Property reads and writes, toString and calls print a failure line and the thrown text on
 * standard output, unless the caller passes a slot, which then receives the exception silently.
 * `callScriptMethod` and `callScriptMethodById` give undefined for missing or non-function
 * members. Errors they meet go to the context's host when one is set. `exceptionText` adds stack
 * frames or a syntax-error location, and guards against formatting while already formatting.
 */
#include <string>

#include "ScriptTestContext.h"
#include "TestNatives.h"
#include "runtime/script/ScriptMethodCall.h"
#include "runtime/script/ScriptObject.h"

namespace velmo::test {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

class ScriptObjects : public ScriptTest {
protected:
    // Evaluates the script and wraps its value with the test context.
    ScriptObject object(const char* script) { return {ctx, eval(script)}; }
};

// Without a slot, each failure prints "Failed to get property" or "Failed to set property"
// followed by the error text. With a slot, nothing is printed and the error lands in the slot.
TEST_F(ScriptObjects, PropertyFailuresAreReportedOnStandardOutputOrHandedBack) {
    ScriptObject o = object("({get bad() { throw new Error('no read'); },"
                            "  set bad(v) { throw new Error('no write'); }, good: 1})");
    CaptureStdout();
    EXPECT_EQ(o.getProperty("bad").value, nullptr);
    EXPECT_FALSE(o.setProperty("bad", jsValueMakeNumber(ctx, 1)));
    std::string printed = GetCapturedStdout();
    EXPECT_NE(printed.find("Failed to get property\nError: no read\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Failed to set property\nError: no write\n"), std::string::npos) << printed;

    CaptureStdout();
    JSValueRef slot = nullptr;
    EXPECT_EQ(o.getProperty("bad", &slot).value, nullptr);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(jsValueToUtf8(ctx, slot), "Error: no read");

    EXPECT_EQ(jsValueToInt32(ctx, o.getProperty("good").value), 1);
    EXPECT_EQ(object("5").getProperty("x").value, nullptr);  // not an object: no report
}

TEST_F(ScriptObjects, ToStringAndJsonFailures) {
    CaptureStdout();
    // On a throwing toString the result is an empty string, which the caller still releases, and
    // "Failed toString" is printed with the thrown value.
    JSStringRef s = object("({toString() { throw 'nope'; }})").toJsString();
    std::string printed = GetCapturedStdout();
    EXPECT_EQ(jsStringToUtf8(s), "");
    JSStringRelease(s);
    EXPECT_EQ(printed, "Failed toString\nnope\n");

    JSValueRef slot = nullptr;
    // The object refers to itself, so JSON fails: the result is empty and the slot receives the
    // exception.
    EXPECT_EQ(object("(function () { var a = {}; a.a = a; return a; })()").toJSON(&slot), "");
    EXPECT_NE(slot, nullptr);
    EXPECT_EQ(object("({a: [1, 'x']})").toJSON(), "{\"a\":[1,\"x\"]}");
}

TEST_F(ScriptObjects, IndexedAccessArraysAndCalls) {
    ScriptObject list = object("[10, 20]");
    EXPECT_EQ(jsValueToInt32(ctx, list.getPropertyAtIndex(1).value), 20);
    EXPECT_TRUE(list.setPropertyAtIndex(2, jsValueMakeNumber(ctx, 30)));
    JSValueRef words[] = {jsValueMakeNumber(ctx, 1), jsValueMakeBool(ctx, true)};
    ScriptObject made = ScriptObject::makeArray(ctx, 2, words);
    setGlobal("made", made.value);
    EXPECT_EQ(evalString("Array.isArray(made) && made.join()"), "1,true");

    ScriptObject calc = object("({base: 3, add(a) { return this.base + a; }})");
    JSValueRef two[] = {jsValueMakeNumber(ctx, 2)};
    EXPECT_EQ(jsValueToInt32(ctx, calc.callMethod("add", 1, two).value), 5);
    CaptureStdout();
    // Neither a missing method nor a non-function member prints anything; both give a null value.
    EXPECT_EQ(calc.callMethod("missing", 1, two).value, nullptr);
    EXPECT_EQ(calc.callMethod("base", 1, two).value, nullptr);  // not a function
    EXPECT_EQ(GetCapturedStdout(), "");
    ScriptObject ctor = object("(function Point(x) { this.x = x; })");
    // The constructor runs with 2 as x and returns the new object wrapped, so its x reads 2.
    EXPECT_EQ(jsValueToInt32(ctx, ctor.callAsConstructor(1, two).getProperty("x").value), 2);

    ScriptObject plain = ScriptObject::makePlain(ctx);
    // A property set this way is readable but left out of `Object.keys`.
    EXPECT_TRUE(plain.setPropertyDontEnum("hidden", jsValueMakeNumber(ctx, 1)));
    setGlobal("plain", plain.value);
    EXPECT_EQ(evalString("Object.keys(plain).length + ' ' + plain.hidden"), "0 1");
}

// The handlers give distinct results: onTick counts its calls and returns ms > 10, onSuccess adds
// its two arguments, and onError throws.
class CallsIntoScripts : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        installTestClasses(ctx);
        sprite = ObjectRef<Sprite>::adopt(new Sprite);
        setGlobal("sprite", getScriptObject(ctx, sprite.get()));
        eval("sprite.onTick = function (ms) { this.ticks = (this.ticks || 0) + 1; return ms > 10; };"
             "sprite.onSuccess = function (a, b) { return a + b; };"
             "sprite.onError = function () { throw new Error('handler failed'); };"
             "sprite.notAFunction = 3;");
    }
    void TearDown() override {
        sprite = nullptr;
        ScriptTest::TearDown();
    }
    ObjectRef<Sprite> sprite;
};

TEST_F(CallsIntoScripts, ByNameAndByIndex) {
    ScriptValue ms = ScriptValue::number(16);
    // 16 > 10, so the result is true and ticks becomes 1.
    ScriptValue ticked = callScriptMethod(sprite.get(), kScriptBoolean, "onTick", 1, &ms);
    EXPECT_EQ(ticked.tag(), kScriptBoolean);
    EXPECT_TRUE(ticked.toBool());
    EXPECT_EQ(evalString("sprite.ticks"), "1");

    ScriptValue args[] = {ScriptValue::number(2), ScriptValue::fromString("x")};
    // With `kScriptAny` the result is left in its script type: 2 + 'x' gives the string "2x".
    ScriptValue sum = callScriptMethodById(sprite.get(), kScriptAny, kScriptNameOnSuccess, 2, args);
    EXPECT_EQ(sum.toString(), "2x");
    EXPECT_TRUE(host.texts.empty());
}

TEST_F(CallsIntoScripts, MissingFunctionsGiveUndefinedWithoutAReport) {
    CaptureStdout();
    EXPECT_TRUE(callScriptMethod(sprite.get(), kScriptAny, "absent", 0, nullptr).isUndefined());
    EXPECT_TRUE(callScriptMethod(sprite.get(), kScriptBoolean, "notAFunction", 0, nullptr).isUndefined());
    EXPECT_TRUE(callScriptMethodById(sprite.get(), kScriptAny, kScriptNameOnClose, 0, nullptr).isUndefined());
    // Calling a sprite that was never wrapped gives undefined and does not create a script object
    // for it.
    ObjectRef<Sprite> never = ObjectRef<Sprite>::adopt(new Sprite);  // no script object yet
    EXPECT_TRUE(callScriptMethod(never.get(), kScriptAny, "onTick", 0, nullptr).isUndefined());
    EXPECT_EQ(never->scriptObject(), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(host.texts.empty());
}

TEST_F(CallsIntoScripts, AThrowingFunctionReachesTheHost) {
    // The failed call still returns the requested tag, holding false, and the host gets the error
    // text once.
    ScriptValue result = callScriptMethodById(sprite.get(), kScriptBoolean, kScriptNameOnError, 0, nullptr);
    EXPECT_EQ(result.tag(), kScriptBoolean);
    EXPECT_FALSE(result.toBool());
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0], "Error: handler failed");

    setScriptContextHost(ctx, nullptr);  // no host: dropped
    callScriptMethodById(sprite.get(), kScriptAny, kScriptNameOnError, 0, nullptr);
    EXPECT_EQ(host.texts.size(), 1u);
}

// -- Exception text

JSValueRef formatArgument(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                          const JSValueRef argv[], JSValueRef*) {
    // Exposes `exceptionText` to scripts; with no argument it formats undefined.
    std::string text = exceptionText(ctx, argc ? argv[0] : JSValueMakeUndefined(ctx));
    return makeJsStringValue(ctx, text);
}

JSValueRef captureStack(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argc,
                        const JSValueRef argv[], JSValueRef*) {
    InlineStringPrintfBuffer<64> buffer;
    // The first argument is the number of leading stack lines to skip, 0 when absent.
    appendCurrentStack(ctx, buffer, argc ? jsValueToInt32(ctx, argv[0]) : 0);
    return makeJsStringValue(ctx, std::string(buffer.c_str(), buffer.length()));
}

class ExceptionText : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        JsString format("formatArgument");
        setGlobal("formatArgument", JSObjectMakeFunctionWithCallback(ctx, format.get(), formatArgument));
        JsString capture("captureStack");
        setGlobal("captureStack", JSObjectMakeFunctionWithCallback(ctx, capture.get(), captureStack));
    }
    JSValueRef thrownFrom(const char* code, const char* url) {
        JsString source(code);
        JsString sourceUrl(url);
        JSValueRef exception = nullptr;
        JSEvaluateScript(ctx, source.get(), nullptr, sourceUrl.get(), 1, &exception);
        EXPECT_NE(exception, nullptr);
        return exception;
    }
};

TEST_F(ExceptionText, ErrorsWithTheirStack) {
    std::string text = exceptionText(ctx, thrownFrom("function inner() { throw new Error('boom'); }\n"
                                                     "function outer() { inner(); }\nouter();",
                                                     "velmo://game.js"));
    EXPECT_EQ(text.rfind("Error: boom\n    at inner (velmo://game.js:1:", 0), 0u) << text;
    EXPECT_NE(text.find("\n    at outer (velmo://game.js:2:"), std::string::npos) << text;
    EXPECT_NE(text.find("\n    at global code (velmo://game.js:3:"), std::string::npos) << text;
}

// After the message line comes a location line in the form url:line:col.
TEST_F(ExceptionText, SyntaxErrorsCarryTheirLocation) {
    std::string text = exceptionText(ctx, thrownFrom("var ok = 1;\nvar = ;", "velmo://bad.js"));
    EXPECT_EQ(text.rfind("SyntaxError: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nvelmo://bad.js:2:"), std::string::npos) << text;
}

TEST_F(ExceptionText, ValuesWithoutLocationOrStack) {
    EXPECT_EQ(exceptionText(ctx, thrownFrom("throw 'plain';", "a.js")), "plain\n");
    EXPECT_EQ(exceptionText(ctx, thrownFrom("throw 42;", "a.js")), "42\n");
    // Named SyntaxError but no URL, line or column: no location line.
    EXPECT_EQ(exceptionText(ctx, eval("({name: 'SyntaxError', toString() { return 'SyntaxError: x'; }})")),
              "SyntaxError: x\n");
    // A stack entry of the form name@place becomes "at name (place)", and an entry without @
    // becomes "at" followed by the entry as it is.
    EXPECT_EQ(exceptionText(ctx, eval("({stack: 'f@u.js:1:2\\nnative code'})")),
              "[object Object]\n    at f (u.js:1:2)\n    at native code\n");
}

// The inner call meets the guard and returns the marker with its newline; the outer text then adds
// its own, giving two newlines.
TEST_F(ExceptionText, AnExceptionMetWhileFormattingIsNotFormattedAgain) {
    EXPECT_EQ(evalString("formatArgument({toString() { return 'outer ' + formatArgument('inner'); }})"),
              "outer [!!recursive exception!!]\n\n");
    EXPECT_EQ(evalString("formatArgument('after')"), "after\n");  // the guard was reset
}

TEST_F(ExceptionText, CurrentStackSkipsItsFirstLines) {
    eval("function a(skip) { return b(skip); } function b(skip) { return captureStack(skip); }");
    std::string all = evalString("a(0)");
    std::string skipped = evalString("a(1)");
    EXPECT_NE(all.find("    at b ("), std::string::npos) << all;
    EXPECT_NE(all.find("    at a ("), std::string::npos) << all;
    ASSERT_NE(all.find('\n'), std::string::npos);
    // Skipping one line leaves exactly the full capture without its first line.
    EXPECT_EQ(skipped, all.substr(all.find('\n') + 1));
}

}  // namespace
}  // namespace velmo::test
