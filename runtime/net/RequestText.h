#pragma once
// The texts a request is made of and answered with: the script's headers object as header
// lines, the script's method name as a method code, and the download result JSON that failures
// carry.

#include <cstdint>
#include <string>

#include "runtime/context/seams/RequestInfo.h"

namespace velmo {

// {"url":…,"path":…,"code":…} written as JSON, so quotes and backslashes in a URL stay valid; a
// transfer that failed adds its own words as "reason" ("Couldn't connect to server: ...").
std::string makeDownloadResultJson(const std::string& url, const std::string& path, long code,
                                   const std::string& reason = std::string());
// What a download result says went wrong, for a line a person reads: "HTTP 404" for an error
// status, else the transfer's own words (a time-out's too), else "no answer came"; `url` gets
// its URL ("" when the text is no result).
std::string downloadFailureText(const std::string& resultJson, std::string& url);

// Appends one "name: value" line per member of the JSON object, in document order. An empty,
// malformed or non-object text adds nothing. A name that is no HTTP token, or a value holding
// CR, LF or NUL, is dropped with a log line (it would split the request); numbers and booleans
// are sent as their JSON text, other values are dropped.
void parseHeadersJson(RequestInfo& info, const std::string& json);

// The method code of a script's method name, compared without regard to case: get 0, head 3,
// post 4, put 6, anything else 7 (DELETE and OPTIONS go out upper-cased, other names as given,
// as browsers send them). With `alwaysFetch`, GET
// becomes 2. False for a name that is no token, and for CONNECT and TRACE.
bool setRequestMethod(RequestInfo& info, const std::string& name, bool alwaysFetch);

}  // namespace velmo
