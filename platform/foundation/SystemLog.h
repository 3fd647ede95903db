#pragma once
// Stands for NSLog: one line to the system console (standard error here), prefixed with the local
// time and "velmo[pid:tid]" as NSLog prefixes the process. Tests and the headless host can divert
// the lines through a sink; the sink receives the message without the prefix.

#include <functional>
#include <string_view>

namespace velmo::platform {

void systemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void systemLogText(std::string_view text);

// Replaces the console with `sink` (null restores standard error). Not for use while other
// threads log.
void setSystemLogSink(std::function<void(std::string_view line)> sink);
// Writes the line to the console (standard error, prefixed) whatever the sink: for a sink that
// keeps the lines and still shows them.
void systemLogToConsole(std::string_view text);

}  // namespace velmo::platform
