#include "runtime/script/ScriptException.h"

#include <cstdio>
#include <string_view>

#include "runtime/script/JsString.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

int gFormatting = 0;

JSValueRef readProperty(JSContextRef ctx, JSObjectRef object, const char* name) {
    JSStringRef s = JSStringCreateWithUTF8CString(name);
    JSValueRef ignored = nullptr;
    JSValueRef value = JSObjectGetProperty(ctx, object, s, &ignored);
    JSStringRelease(s);
    return value;
}

// The value's text when it is a string or an object; "" for no value, undefined and null.
std::string textOf(JSContextRef ctx, JSValueRef value) {
    JSType type = jsValueGetType(ctx, value);
    if (type == kJSTypeUndefined || type == kJSTypeNull)
        return std::string();
    return jsValueToUtf8(ctx, value);
}

void appendStackLines(const std::string& stack, StringPrintfBuffer& out, int skip) {
    std::string_view rest(stack);
    int index = 0;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (index++ < skip)
            continue;
        size_t at = line.find('@');
        if (at != std::string_view::npos) {
            out.appendFormat("    at %.*s (%.*s)\n", static_cast<int>(at), line.data(),
                             static_cast<int>(line.size() - at - 1), line.data() + at + 1);
        } else {
            out.appendFormat("    at %.*s\n", static_cast<int>(line.size()), line.data());
        }
    }
}

}  // namespace

void appendExceptionText(JSContextRef ctx, JSValueRef exception, StringPrintfBuffer& out) {
    if (gFormatting > 0) {
        out.appendFormat("[!!recursive exception!!]\n");
        return;
    }
    ++gFormatting;
    std::string text = jsValueToUtf8(ctx, exception);
    out.appendFormat("%s\n", text.c_str());
    if (jsValueIsObject(ctx, exception)) {
        JSObjectRef object = const_cast<JSObjectRef>(exception);
        if (jsValueToUtf8(ctx, readProperty(ctx, object, "name")) == "SyntaxError") {
            std::string url = textOf(ctx, readProperty(ctx, object, "sourceURL"));
            int line = jsValueToInt32(ctx, readProperty(ctx, object, "line"));
            int column = jsValueToInt32(ctx, readProperty(ctx, object, "column"));
            if (line != 0 || column != 0 || !url.empty())
                out.appendFormat("%s:%d:%d\n", url.c_str(), line, column);
        }
        appendStackLines(textOf(ctx, readProperty(ctx, object, "stack")), out, 0);
    }
    --gFormatting;
}

std::string exceptionText(JSContextRef ctx, JSValueRef exception) {
    InlineStringPrintfBuffer<512> buffer;
    appendExceptionText(ctx, exception, buffer);
    return std::string(buffer.c_str(), buffer.length());
}

void reportException(JSContextRef ctx, JSValueRef exception) {
    std::string text = exceptionText(ctx, exception);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void reportExceptionIfAny(JSContextRef ctx, JSValueRef exception) {
    if (exception)
        reportException(ctx, exception);
}

void appendCurrentStack(JSContextRef ctx, StringPrintfBuffer& out, int skip) {
    JSValueRef ignored = nullptr;
    JSObjectRef error = JSObjectMakeError(ctx, 0, nullptr, &ignored);
    if (!error)
        return;
    appendStackLines(textOf(ctx, readProperty(ctx, error, "stack")), out, skip);
}

void reportFailure(const char* message, JSContextRef ctx, JSValueRef exception) {
    std::printf("%s\n", message);
    reportExceptionIfAny(ctx, exception);
    std::fflush(stdout);
}

}  // namespace velmo
