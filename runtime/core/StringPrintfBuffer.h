#pragma once
// A growable printf target. It starts in a buffer its owner supplies (usually on the stack) and
// moves to the heap only when the text outgrows it, so short log lines never allocate.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace velmo {

class StringPrintfBuffer {
public:
    // initial: owner's storage of `capacity` bytes (at least 1); never freed here.
    StringPrintfBuffer(char* initial, uint64_t capacity);
    ~StringPrintfBuffer();
    StringPrintfBuffer(const StringPrintfBuffer&) = delete;
    StringPrintfBuffer& operator=(const StringPrintfBuffer&) = delete;

    void appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends printf output. On an illegal byte sequence (EILSEQ) nothing is appended; a failed
    // allocation also appends nothing. The text stays NUL-terminated at length().
    void appendFormatV(const char* format, va_list args);
    void clear();

    const char* c_str() const { return buffer; }
    uint64_t length() const { return len; }
    uint64_t capacity() const { return cap; }

private:
    bool grow(uint64_t needed);

    char* initialBuffer;
    char* buffer;
    uint64_t cap;
    uint64_t len = 0;
};

// A StringPrintfBuffer with N bytes of inline storage.
template <size_t N>
class InlineStringPrintfBuffer : public StringPrintfBuffer {
public:
    InlineStringPrintfBuffer() : StringPrintfBuffer(storage, N) {}

private:
    char storage[N];
};

}  // namespace velmo
