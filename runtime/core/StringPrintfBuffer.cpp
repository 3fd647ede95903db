/*
 * Appends printf output in place. When vsnprintf reports that the text did not fit, it grows the
 * buffer and formats again. The owner's buffer is never freed; a heap buffer is freed when it is
 * replaced or the object is destroyed.
 */
#include "runtime/core/StringPrintfBuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmo {

static constexpr uint64_t kGrowthStep = 1024 * 1024;  // double below 1 MiB, then grow by 1 MiB

StringPrintfBuffer::StringPrintfBuffer(char* initial, uint64_t capacity)
    : initialBuffer(initial), buffer(initial), cap(capacity) {
    // c_str is a valid empty string from the start, which is why capacity must be at least 1.
    buffer[0] = '\0';
}

StringPrintfBuffer::~StringPrintfBuffer() {
    if (buffer != initialBuffer)
        free(buffer);
}

void StringPrintfBuffer::clear() {
    len = 0;
    buffer[0] = '\0';
}

void StringPrintfBuffer::appendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatV(format, args);
    va_end(args);
}

bool StringPrintfBuffer::grow(uint64_t needed) {
    uint64_t doubled = cap < kGrowthStep ? cap * 2 : cap + kGrowthStep;
    // Example: with cap 256 and needed 300, doubled is 512 and exact is 588 rounded down to a
    // multiple of 32, which is 576, so 576 bytes are allocated.
    uint64_t exact = (cap + needed + 1 + 31) & ~uint64_t(31);
    uint64_t newCap = doubled > exact ? doubled : exact;
    char* grown = static_cast<char*>(malloc(newCap));
    if (!grown)
        return false;
    memcpy(grown, buffer, len + 1);
    if (buffer != initialBuffer)
        free(buffer);
    buffer = grown;
    cap = newCap;
    return true;
}

void StringPrintfBuffer::appendFormatV(const char* format, va_list args) {
    for (;;) {
        uint64_t space = cap - len;
        va_list copy;
        // vsnprintf consumes a va_list, and the loop may format again after growing, so each
        // attempt uses a fresh copy.
        va_copy(copy, args);
        errno = 0;
        int written = vsnprintf(buffer + len, space, format, copy);
        va_end(copy);
        if (written >= 0 && uint64_t(written) < space) {
            len += uint64_t(written);
            return;
        }
        if (written < 0) {
            // EILSEQ (a wide argument that is not representable) or any other formatting
            // failure: keep what was there.
            buffer[len] = '\0';
            return;
        }
        if (!grow(uint64_t(written))) {
            buffer[len] = '\0';
            return;
        }
    }
}

}  // namespace velmo
