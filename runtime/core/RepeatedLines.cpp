/*
 * Collapses repeated log lines. write looks up the kind and text in a small table of open windows:
 * a match counts a repeat, and anything else is written and opens a window. takeClosed turns each
 * expired window into a summary. Summaries are gathered under the mutex and handed to the sink
 * only after it is released, closed windows first and the new line last. flush empties the table
 * and summarises every window that counted a repeat.
 */
#include "runtime/core/RepeatedLines.h"

#include <algorithm>

#include "platform/foundation/Clock.h"

namespace velmo {

RepeatedLines::RepeatedLines(int64_t windowNanos, size_t capacity)
    : windowNanos(windowNanos), capacity(capacity > 0 ? capacity : 1) {}

std::string RepeatedLines::summaryText(std::string_view text, int64_t repeats) {
    // A script error's text carries its stack; the summary names the error by its first line.
    std::string_view head = text.substr(0, text.find('\n'));
    return std::string(head) + " (repeated " + std::to_string(repeats) + " times)";
}

void RepeatedLines::takeClosed(int64_t now, std::vector<Summary>& due) {
    auto closed = [&](const Entry& entry) { return now - entry.windowStart >= windowNanos; };
    for (const Entry& entry : entries) {
        // A window that saw no repeat is dropped without output, since its line was written when
        // the window opened.
        if (closed(entry) && entry.repeats > 0)
            due.push_back({entry.kind, summaryText(entry.text, entry.repeats)});
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(), closed), entries.end());
}

void RepeatedLines::writeAll(const std::vector<Summary>& due, const Sink& sink) {
    for (const Summary& summary : due)
        sink(summary.kind, summary.text);
}

void RepeatedLines::write(int kind, std::string_view text, const Sink& sink) {
    int64_t now = platform::Clock::current().steadyNanos();
    std::vector<Summary> due;
    bool repeat = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        takeClosed(now, due);
        for (Entry& entry : entries) {
            if (entry.kind == kind && entry.text == text) {
                // The window keeps its start time, so repeats never extend it; a line that keeps
                // repeating yields one summary per window and is written again when it next
                // appears.
                ++entry.repeats;
                repeat = true;
                break;
            }
        }
        if (!repeat) {
            if (entries.size() >= capacity) {
                const Entry& oldest = entries.front();
                if (oldest.repeats > 0)
                    due.push_back({oldest.kind, summaryText(oldest.text, oldest.repeats)});
                entries.erase(entries.begin());
            }
            entries.push_back({kind, std::string(text), now, 0});
        }
    }
    // Written outside the lock: the sink may log, and a slow console must not hold other threads.
    writeAll(due, sink);
    if (!repeat)
        sink(kind, text);
}

void RepeatedLines::flush(const Sink& sink) {
    std::vector<Summary> due;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Entry& entry : entries) {
            if (entry.repeats > 0)
                due.push_back({entry.kind, summaryText(entry.text, entry.repeats)});
        }
        entries.clear();
    }
    writeAll(due, sink);
}

}  // namespace velmo
