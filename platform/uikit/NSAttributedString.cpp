/*
 * Derives plain text from an attributed string and keeps its runs in step with edits to the text.
 * plainText walks the text-backed runs in location order and splices each run's backing text over
 * its bytes. replaceCharacters edits the text first, then rebuilds the run list, shifting,
 * trimming or dropping each run against the replaced span.
 */
#include "platform/uikit/NSAttributedString.h"

#include <algorithm>

namespace velmo::platform {

std::string NSAttributedString::plainText() const {
    // Backed runs in text order; where they overlap, the earlier one stands.
    std::vector<const NSAttributedRun*> backed;
    for (const NSAttributedRun& run : attributeRuns)
        if (run.attributes.backingText && run.length > 0)
            backed.push_back(&run);
    std::sort(backed.begin(), backed.end(), [](auto* a, auto* b) { return a->location < b->location; });
    std::string plain;
    size_t at = 0;
    for (const NSAttributedRun* run : backed) {
        // A run that starts inside bytes already replaced is skipped whole.
        if (run->location < at)
            continue;
        plain.append(text, at, run->location - at);
        plain += *run->attributes.backingText;
        // Clamped so that a run reaching past the text ends the copy at the text's end.
        at = std::min(text.size(), run->location + run->length);
    }
    plain.append(text, std::min(at, text.size()), std::string::npos);
    return plain;
}

void NSAttributedString::replaceCharacters(size_t location, size_t removed, std::string_view inserted) {
    location = std::min(location, text.size());
    // Removal cannot run past the text: with 10 bytes, location 8 and removed 5, it becomes 2.
    removed = std::min(removed, text.size() - location);
    text.replace(location, removed, inserted);
    size_t end = location + removed;
    // Signed, since the inserted text may be shorter than what it replaces.
    long shift = long(inserted.size()) - long(removed);
    std::vector<NSAttributedRun> kept;
    for (NSAttributedRun run : attributeRuns) {
        size_t runEnd = run.location + run.length;
        if (runEnd <= location) {
            kept.push_back(run);  // wholly before the change
            continue;
        }
        if (run.location >= end) {
            run.location = size_t(long(run.location) + shift);
            kept.push_back(run);  // wholly after it
            continue;
        }
        // The change falls inside the run or covers part of it.
        if (run.attributes.backingText)
            continue;
        size_t keptBefore = location > run.location ? location - run.location : 0;
        size_t keptAfter = runEnd > end ? runEnd - end : 0;
        // A pure insertion strictly inside a run widens the run; one at the run's start leaves the
        // run after it.
        size_t grown = removed == 0 && run.location < location && location < runEnd ? inserted.size() : 0;
        // What is left after the change starts after the inserted text.
        if (run.location >= location)
            run.location = location + inserted.size();
        run.length = keptBefore + keptAfter + grown;
        if (run.length > 0)
            kept.push_back(run);
    }
    attributeRuns = std::move(kept);
}

}  // namespace velmo::platform
