#pragma once
// Collapses a log line that repeats: a script that throws every frame would otherwise write the
// same error dozens of times a second, without end, and bury everything else. The first line of a
// kind and text in a window (a second by default) is written; its repeats inside the window are
// counted instead, and once the window has closed one summary line says how many there were:
// "<the line's first line> (repeated N times)". Only the written log collapses; whoever else
// hears of the error (the shell, the script console, the FPS board) hears of every one.
//
// Windows close as time passes, checked whenever a line arrives; `flush` writes what is still
// counted (at the end of a run). The time comes from platform::Clock, so tests and the headless
// host step it. Any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

class RepeatedLines {
public:
    // Receives a line to write: the caller's kind (a log level, say) and the text.
    using Sink = std::function<void(int kind, std::string_view text)>;

    explicit RepeatedLines(int64_t windowNanos = 1000000000, size_t capacity = 16);

    // Writes `text` through `sink` unless the same kind and text was written less than a window
    // ago; first writes the summaries of windows that have closed.
    void write(int kind, std::string_view text, const Sink& sink);
    // Writes the summaries of every window still counting, closed or not, and forgets them all.
    void flush(const Sink& sink);

    static std::string summaryText(std::string_view text, int64_t repeats);

private:
    struct Entry {
        int kind;
        std::string text;
        int64_t windowStart;
        int64_t repeats;
    };
    struct Summary {
        int kind;
        std::string text;
    };

    // Under the lock: moves the closed windows (and, when the table is full, the oldest) out.
    void takeClosed(int64_t now, std::vector<Summary>& due);
    static void writeAll(const std::vector<Summary>& due, const Sink& sink);

    const int64_t windowNanos;
    const size_t capacity;
    std::mutex mutex;
    std::vector<Entry> entries;  // oldest window first
};

}  // namespace velmo
