/*
 * Turns a script exception into report text or a structured place, and finds a syntax error's
 * column by checking shorter and shorter parts of the source. appendExceptionText does the
 * formatting that exceptionText, reportException and reportExceptionIfAny wrap, and
 * appendCurrentStack reuses its stack-line formatting on a freshly made Error. A file-wide depth
 * counter is raised while formatting, so an exception that the script code run during formatting
 * (ToString, getters) leads back here prints a marker instead of recursing. syntaxErrorColumn
 * narrows the failing part by halving, testing each candidate prefix through failsAlike.
 */
#include "runtime/script/ScriptException.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "runtime/script/JsString.h"
#include "runtime/script/ValueWords.h"

namespace velmo {

namespace {

// Formatting depth: nonzero only while appendExceptionText is inside its guarded section.
int gFormatting = 0;

// An exception thrown by a getter lands in a local and is dropped; the name string is released
// after the read.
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
        // The last line has no newline after it; emptying rest ends the loop, so a trailing
        // newline adds no extra line.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Skipped lines are counted by position, empty ones included.
        if (index++ < skip)
            continue;
        // The split is at the first '@'; a frame such as "@app.js:1:1" gives an empty name before
        // the parentheses.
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
    // Reached when the ToString or getters run below raise an exception that is reported while
    // this one is still being formatted.
    if (gFormatting > 0) {
        out.appendFormat("[!!recursive exception!!]\n");
        return;
    }
    ++gFormatting;
    // ToString may run script code, which is why the depth counter is already raised here.
    std::string text = jsValueToUtf8(ctx, exception);
    out.appendFormat("%s\n", text.c_str());
    if (jsValueIsObject(ctx, exception)) {
        // The cast only reinterprets a value already checked to be an object.
        JSObjectRef object = const_cast<JSObjectRef>(exception);
        if (jsValueToUtf8(ctx, readProperty(ctx, object, "name")) == "SyntaxError") {
            std::string url = textOf(ctx, readProperty(ctx, object, "sourceURL"));
            int line = jsValueToInt32(ctx, readProperty(ctx, object, "line"));
            int column = jsValueToInt32(ctx, readProperty(ctx, object, "column"));
            // A location that is all empty ("" with 0 and 0) is left out rather than printed as
            // ":0:0".
            if (line != 0 || column != 0 || !url.empty())
                out.appendFormat("%s:%d:%d\n", url.c_str(), line, column);
        }
        // Runs for any object, not just errors; without a "stack" property textOf gives "" and
        // nothing is appended.
        appendStackLines(textOf(ctx, readProperty(ctx, object, "stack")), out, 0);
    }
    --gFormatting;
}

ScriptErrorPlace exceptionPlace(JSContextRef ctx, JSValueRef exception) {
    ScriptErrorPlace place;
    std::string text = jsValueToUtf8(ctx, exception);
    // With no newline, find gives npos and the whole text is kept.
    place.message = text.substr(0, text.find('\n'));
    // A thrown non-object keeps url empty, line and column 0 and syntaxError false.
    if (!jsValueIsObject(ctx, exception))
        return place;
    JSObjectRef object = const_cast<JSObjectRef>(exception);
    place.url = textOf(ctx, readProperty(ctx, object, "sourceURL"));
    place.line = jsValueToInt32(ctx, readProperty(ctx, object, "line"));
    place.column = jsValueToInt32(ctx, readProperty(ctx, object, "column"));
    place.syntaxError = jsValueToUtf8(ctx, readProperty(ctx, object, "name")) == "SyntaxError";
    return place;
}

namespace {

// Whether the first `length` bytes of the code fail the syntax check with `message` (the error's
// text, "SyntaxError: ...") on `line`.
bool failsAlike(JSContextRef ctx, std::string_view code, size_t length, int startingLine, int line,
                const std::string& message) {
    // The prefix is only syntax-checked, never run, so testing many prefixes has no side effects.
    JsString part(makeJsString(code.data(), length));
    JSValueRef error = nullptr;
    // A prefix that parses, or a failure with no error object, counts as not failing alike.
    if (JSCheckScriptSyntax(ctx, part.get(), nullptr, startingLine, &error) || !error || !jsValueIsObject(ctx, error))
        return false;
    return jsValueToInt32(ctx, readProperty(ctx, const_cast<JSObjectRef>(error), "line")) == line &&
           jsValueToUtf8(ctx, error) == message;
}

// UTF-8 continuation bytes have the form 10xxxxxx; cutting before one would split a character.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

}  // namespace

int syntaxErrorColumn(JSContextRef ctx, std::string_view code, int startingLine, int line, const std::string& message) {
    // The engine numbers lines from the starting line, taking anything below 1 as 1.
    int index = line - std::max(startingLine, 1);
    // A reported line before the code's first line cannot be located.
    if (index < 0)
        return 0;
    size_t lineStart = 0;
    for (int i = 0; i < index; ++i) {
        size_t end = code.find('\n', lineStart);
        // The code has fewer lines than the reported line number.
        if (end == std::string_view::npos)
            return 0;
        lineStart = end + 1;
    }
    // find gives npos on the last line, and min turns it into the end of the code.
    size_t lineEnd = std::min(code.find('\n', lineStart), code.size());
    // When even the whole prefix through this line does not fail the same way, the error comes
    // from later text and no column within this line can be told.
    if (!failsAlike(ctx, code, lineEnd, startingLine, line, message))
        return 0;
    // The shortest failing part ends within (lineStart, lineEnd]; parts are cut between
    // characters, never inside one.
    size_t low = lineStart, high = lineEnd;  // low passes or fails otherwise, high fails alike
    while (high - low > 1) {
        size_t middle = low + (high - low) / 2;
        // Backs the cut off to the start of a character.
        while (middle > low && isContinuationByte(code[middle]))
            --middle;
        // No character start between low and middle: look forward instead, and stop when high is
        // the only boundary left.
        if (middle == low) {
            middle = low + (high - low) / 2;
            while (middle < high && isContinuationByte(code[middle]))
                ++middle;
            if (middle == high)
                break;
        }
        (failsAlike(ctx, code, middle, startingLine, line, message) ? high : low) = middle;
    }
    // The token the message quotes ("Unexpected token ';'") ends there; without one, the last
    // character read.
    size_t start = high - 1;
    while (start > lineStart && isContinuationByte(code[start]))
        --start;
    // The quoted token is the text between the first two single quotes; "SyntaxError: Unexpected
    // token ';'" gives ";".
    size_t open = message.find('\'');
    size_t close = open == std::string::npos ? std::string::npos : message.find('\'', open + 1);
    if (close != std::string::npos) {
        std::string_view token(message.data() + open + 1, close - open - 1);
        // When the shortest prefix ends with the quoted token and the token fits inside this line,
        // the column moves back to the token's first byte; for token "foo" at the end, start
        // becomes high minus 3.
        if (!token.empty() && high - lineStart >= token.size() && code.substr(high - token.size(), token.size()) == token)
            start = high - token.size();
    }
    // Columns count from 1 in UTF-16 units: each lead byte adds 1, a 4-byte lead adds 2. For "a😀;"
    // with start at ';', the column is 1 + 1 + 2 = 4.
    int column = 1;
    for (size_t i = lineStart; i < start; ++i) {
        unsigned char c = static_cast<unsigned char>(code[i]);
        if (!isContinuationByte(char(c)))
            column += c >= 0xf0 ? 2 : 1;  // a character beyond the first plane is two units
    }
    return column;
}

std::string exceptionText(JSContextRef ctx, JSValueRef exception) {
    // The text is formatted into a buffer with 512 inline bytes, then copied out by its length.
    InlineStringPrintfBuffer<512> buffer;
    appendExceptionText(ctx, exception, buffer);
    return std::string(buffer.c_str(), buffer.length());
}

void reportException(JSContextRef ctx, JSValueRef exception) {
    std::string text = exceptionText(ctx, exception);
    // Writing by size keeps any embedded NUL bytes; the flush puts the report out immediately.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void reportExceptionIfAny(JSContextRef ctx, JSValueRef exception) {
    if (exception)
        reportException(ctx, exception);
}

void appendCurrentStack(JSContextRef ctx, StringPrintfBuffer& out, int skip) {
    JSValueRef ignored = nullptr;
    // A new Error captures the stack of the running script; its own frame is among the lines that
    // skip can drop.
    JSObjectRef error = JSObjectMakeError(ctx, 0, nullptr, &ignored);
    if (!error)
        return;
    appendStackLines(textOf(ctx, readProperty(ctx, error, "stack")), out, skip);
}

void reportFailure(const char* message, JSContextRef ctx, JSValueRef exception) {
    // The message goes first; the final flush is needed because nothing else flushes when there is
    // no exception.
    std::printf("%s\n", message);
    reportExceptionIfAny(ctx, exception);
    std::fflush(stdout);
}

}  // namespace velmo
