// The native API's own operations: console and frame control, base64, script evaluation,
// options, timers, the script clock and the message channel to the shell.

#include "runtime/engine/VelmoNative.h"

#include <string>

#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/engine/ScriptEngine.h"
#include "runtime/engine/ScriptEngineOwner.h"
#include "runtime/script/ScriptConvert.h"
#include "runtime/script/ScriptHolder.h"

namespace velmo {

namespace {

ScriptEngine* currentEngine() {
    ScriptEngineOwner* owner = ScriptEngineOwner::current();
    return owner ? owner->scriptEngine() : nullptr;
}

}  // namespace

bool VelmoNative::isNativeRenderEnabled() {
    return Options::shared().getBool("nativeRender", false);
}

bool VelmoNative::isNativeGLBatchEnabled() {
    return Options::shared().getBool("nativeGLBatch", false);
}

void VelmoNative::loglevel(const std::string&) {
    // The scripts may ask; the log threshold is the runtime's to set.
}

void VelmoNative::reload(const std::string& url) {
    if (ScriptEngineOwner* owner = ScriptEngineOwner::current())
        owner->requestReload(url);
}

void VelmoNative::enableConsole(bool on) {
    if (ScriptEngine* engine = currentEngine())
        engine->enableConsole(on);
}

std::string VelmoNative::btoa_atob(const std::string& text, bool encode) {
    if (encode) {
        // Latin-1 only: each code point becomes one byte, and anything above U+00FF refuses the
        // whole text, as the browser's btoa does. ASCII text is its own bytes.
        bool ascii = true;
        for (char c : text)
            ascii &= uint8_t(c) < 0x80;
        if (ascii)
            return base64Encode(text.data(), text.size());
        std::string bytes;
        bytes.reserve(text.size());
        const char* p = text.c_str();
        size_t count = utf8CharCount(p, int64_t(text.size()));
        for (size_t i = 0; i < count; ++i) {
            uint32_t codePoint = utf8DecodeChar(p);
            if (codePoint > 0xFF)
                return std::string();
            bytes.push_back(char(codePoint));
            p += kUtf8SequenceLength[uint8_t(*p)];
        }
        return base64Encode(bytes.data(), bytes.size());
    }
    std::string bytes = base64Decode(text.data(), text.size());
    std::string result;
    result.reserve(bytes.size() * 2);
    char sequence[8];
    for (unsigned char byte : bytes)
        result.append(sequence, size_t(utf8EncodeChar(byte, sequence)));
    return result;
}

void VelmoNative::require(const std::string& path) {
    if (ScriptEngine* engine = currentEngine())
        engine->runScriptFile(path);
}

ScriptValue VelmoNative::requireSource(const std::string& source, const std::string& name) {
    ScriptEngine* engine = currentEngine();
    if (!engine)
        return ScriptValue::undefined();
    return engine->evaluateWithResult(source.data(), source.size(), name.c_str());
}

void VelmoNative::gc() {
    if (ScriptEngine* engine = currentEngine())
        engine->garbageCollect();
}

void VelmoNative::uncaughtPromise(const ScriptValue& promise, const ScriptValue& value) {
    ScriptEngine* engine = currentEngine();
    if (!engine || !engine->context())
        return;
    JSContextRef ctx = engine->context();
    engine->onUnhandledRejection(scriptValueToJsValue(ctx, promise), scriptValueToJsValue(ctx, value));
}

ScriptValue VelmoNative::getOption(const std::string& key) {
    // Keys and passwords (the package key "encKey" first) are the runtime's: page scripts,
    // which may come from anywhere, read them as absent.
    const Options& options = Options::shared();
    if (Options::isSecret(key) || !options.has(key))
        return ScriptValue::null();
    return ScriptValue::fromString(options.getString(key, ""));
}

uint32_t VelmoNative::addTimer(ScriptFunctionHolder* callback, uint32_t delay, bool repeat) {
    ScriptEngineOwner* owner = ScriptEngineOwner::current();
    ContextTimers* timers = owner ? owner->timers() : nullptr;
    if (!callback || !timers)
        return 0;
    // A delay above 2^31 - 1 ms wraps to a negative interval and fires at the next update.
    return timers->add(repeat, int32_t(delay), callback);
}

void VelmoNative::removeTimer(uint32_t id) {
    ScriptEngineOwner* owner = ScriptEngineOwner::current();
    if (ContextTimers* timers = owner ? owner->timers() : nullptr)
        timers->remove(id);
}

double VelmoNative::performanceNow() {
    ScriptEngineOwner* owner = ScriptEngineOwner::current();
    return owner ? owner->performanceNow() : 0.0;
}

void VelmoNative::log(uint32_t level, const std::string& text) {
    if (level <= 3)
        Logger::logJS(int(level), text);
}

void VelmoNative::sendInfoToPlugin(const std::string& json) {
    if (ScriptEngineOwner* owner = ScriptEngineOwner::current())
        owner->sendInfoToPlugin(json);
}

bool VelmoNative::capability(const std::string& name) {
    return name == "Promise";
}

void VelmoNative::sendFpsLog(const std::string& text, uint32_t type) {
    if (ScriptEngineOwner* owner = ScriptEngineOwner::current())
        owner->sendFpsLog(text, int(type));
}

}  // namespace velmo
