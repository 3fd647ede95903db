/*
 * Sends each log line either to an installed sink or to standard error. systemLog formats the
 * printf arguments into a text, systemLogText hands it to the sink when one is set, and
 * systemLogToConsole adds the local-time and pid:tid prefix. The sink lives in a function-local
 * static, so it exists before any caller first uses it.
 */
#include "platform/foundation/SystemLog.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace velmo::platform {

static std::function<void(std::string_view)>& sinkSlot() {
    static std::function<void(std::string_view)> sink;
    return sink;
}

void setSystemLogSink(std::function<void(std::string_view)> sink) {
    sinkSlot() = std::move(sink);
}

void systemLogText(std::string_view text) {
    // An empty std::function tests false, so resetting the sink to null falls through to the
    // console.
    if (auto& sink = sinkSlot()) {
        sink(text);
        return;
    }
    systemLogToConsole(text);
}

void systemLogToConsole(std::string_view text) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm local;
    localtime_r(&tv.tv_sec, &local);
    char prefix[96];
    // tm counts years from 1900 and months from 0, hence the additions; the milliseconds come from
    // the microsecond part.
    int n = snprintf(prefix, sizeof prefix, "%04d-%02d-%02d %02d:%02d:%02d.%03d velmo[%d:%ld] ",
                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec, int(tv.tv_usec / 1000), int(getpid()),
                     long(syscall(SYS_gettid)));
    std::string line(prefix, size_t(n));
    line.append(text);
    line.push_back('\n');
    // One write per line so lines of different threads do not interleave inside a line.
    fwrite(line.data(), 1, line.size(), stderr);
}

void systemLog(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf consumes args, so a copy is kept for the second pass that a long message
    // needs.
    va_copy(copy, args);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    // n is the full length without the NUL: a 600-byte message gives n=600, which does not fit the
    // 512-byte buffer, so it is formatted again into 601 bytes and trimmed to 600.
    if (size_t(n) < sizeof small) {
        va_end(copy);
        systemLogText(std::string_view(small, size_t(n)));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    big.resize(size_t(n));
    systemLogText(big);
}

}  // namespace velmo::platform
