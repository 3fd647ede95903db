#pragma once
// The text that describes a script exception, and the bridge's failure reports.
//
// Format: the exception's ToString on the first line; for a SyntaxError its "sourceURL",
// "line" and "column" as "url:line:column"; then each line of its "stack" as
// "    at function (url:line:column)" (split at the first "@") or "    at text".
// Formatting runs script code (ToString, getters); an exception met while one is being
// formatted is not formatted again but noted as "[!!recursive exception!!]".

#include <JavaScriptCore/JavaScript.h>

#include <string>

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

// A failed bridge operation: prints the message on standard output, then the exception's text.
void reportFailure(const char* message, JSContextRef context, JSValueRef exception);

}  // namespace velmo
