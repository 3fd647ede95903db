#pragma once
// The text that describes a script exception, and the bridge's failure reports.
//
// Format: the exception's ToString on the first line; for a SyntaxError its "sourceURL",
// "line" and "column" as "url:line:column"; then each line of its "stack" as
// "    at function (url:line:column)" (split at the first "@") or "    at text".
// Formatting runs script code (ToString, getters); an exception met while one is being
// formatted is not formatted again but noted as "[!!recursive exception!!]".
//
// The engine gives a syntax error its line but no column; syntaxErrorColumn finds it.

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>

#include "runtime/core/StringPrintfBuffer.h"

namespace velmo {

void appendExceptionText(JSContextRef context, JSValueRef exception, StringPrintfBuffer& out);
std::string exceptionText(JSContextRef context, JSValueRef exception);
// Prints the exception's text on standard output.
void reportException(JSContextRef context, JSValueRef exception);
// reportException, doing nothing for the word 0.
void reportExceptionIfAny(JSContextRef context, JSValueRef exception);
// Appends the current script stack in the form above, skipping its first `skip` lines.
void appendCurrentStack(JSContextRef context, StringPrintfBuffer& out, int skip);

// Where an exception came from, for one-line reports: the first line of its text ("Name:
// message"), and its "sourceURL", "line" and "column" when it is an object that has them (empty
// and 0 otherwise, as for a thrown string).
struct ScriptErrorPlace {
    std::string message;
    std::string url;
    int line = 0;
    int column = 0;
    bool syntaxError = false;
};
ScriptErrorPlace exceptionPlace(JSContextRef context, JSValueRef exception);

// The column (from 1, in UTF-16 units as the engine counts them) at which the syntax error
// whose text is `message` ("SyntaxError: ...") begins, reported on `line` of `code` whose first
// line is `startingLine`; 0 when it cannot be told. The shortest part of the code that fails with the same message on the same
// line ends with the offending token: parts ending within that line are checked (syntax only,
// nothing runs), halving the stretch each time, so a long line costs a few dozen checks.
int syntaxErrorColumn(JSContextRef context, std::string_view code, int startingLine, int line,
                      const std::string& message);

// A failed bridge operation: prints the message on standard output, then the exception's text.
void reportFailure(const char* message, JSContextRef context, JSValueRef exception);

}  // namespace velmo
