#pragma once
// A fresh JavaScriptCore global context per test, set up as the script engine sets up its own:
// default global object, value words learned, name table made; torn down in the engine's order.

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/script/CoreObject.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"
#include "runtime/script/ValueWords.h"

// Exported by the engine but not declared: a full collection now.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

namespace velmo::test {

// Records the exceptions that reach the host, as their text.
class RecordingHost : public ScriptContextHost {
public:
    void onUncaughtException(JSContextRef ctx, JSValueRef exception) override {
        texts.push_back(jsValueToUtf8(ctx, exception));
    }
    std::vector<std::string> texts;
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = JSGlobalContextCreate(nullptr);
        initValueWords(ctx);
        ScriptNameTable::create();
        releaseAllHandedOutObjects();
        resetScriptFrameCounter();
        setScriptContextHost(ctx, &host);
    }
    void TearDown() override {
        releaseScriptObjectsForTeardown();
        setScriptContextHost(ctx, nullptr);
        JSGlobalContextRelease(ctx);
        drainFinalizedScriptObjects();
        setValueWordsDirect(true);
    }

    // Evaluates a script; an exception fails the test.
    JSValueRef eval(const std::string& code) {
        JsString source(code);
        JSValueRef exception = nullptr;
        JSValueRef result = JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, &exception);
        if (exception) {
            ADD_FAILURE() << "script threw: " << exceptionText(ctx, exception) << "in: " << code;
            return JSValueMakeUndefined(ctx);
        }
        return result;
    }
    // Evaluates a script that is expected to throw; returns the exception.
    JSValueRef evalThrowing(const std::string& code) {
        JsString source(code);
        JSValueRef exception = nullptr;
        JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, &exception);
        EXPECT_NE(exception, nullptr) << "expected a throw from: " << code;
        return exception;
    }
    std::string evalString(const std::string& code) { return jsValueToUtf8(ctx, eval(code)); }
    JSObjectRef global() { return JSContextGetGlobalObject(ctx); }
    void setGlobal(const char* name, JSValueRef value) {
        JsString s{std::string_view(name)};
        JSObjectSetProperty(ctx, global(), s.get(), value, kJSPropertyAttributeNone, nullptr);
    }
    void collect() { JSSynchronousGarbageCollectForDebugging(ctx); }

    JSGlobalContextRef ctx = nullptr;
    RecordingHost host;
};

}  // namespace velmo::test
