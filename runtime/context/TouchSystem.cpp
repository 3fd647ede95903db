/*
 * Turns the platform's touch callbacks into script touch events sent through the NativeContext.
 * Each callback first converts pixel positions to points. It then maps every platform id to a
 * reusable record whose index is the script id, and sends begin, end, cancel and tap events one
 * finger at a time, with moves batched. Move dispatches are timed against a per-frame budget; once
 * it runs out, records only keep their latest position until flushPendingMoves sends them and
 * restores the budget. Callbacks do nothing until init sets enabled.
 */
#include "runtime/context/TouchSystem.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "runtime/context/NativeContext.h"
#include "runtime/core/ScreenMetrics.h"

namespace velmo {

// ---- TouchList ----------------------------------------------------------------------------------

TouchList::TouchList(size_t count) : count(count) {
    // Up to kInline touches use the object's own arrays and larger lists use the heap. The
    // destructor tells the two apart by comparing ids with inlineIds, which is also why copying is
    // deleted.
    if (count <= kInline) {
        ids = inlineIds;
        xs = inlineXs;
        ys = inlineYs;
        timestamps = inlineTimestamps;
    } else {
        ids = new uint64_t[count];
        xs = new float[count];
        ys = new float[count];
        timestamps = new double[count];
    }
}

TouchList::~TouchList() {
    if (ids != inlineIds) {
        delete[] ids;
        delete[] xs;
        delete[] ys;
        delete[] timestamps;
    }
}

void TouchList::set(size_t index, uint64_t platformId, float x, float y, double timestamp) {
    // An index past count is dropped silently rather than written out of bounds.
    if (index >= count)
        return;
    ids[index] = platformId;
    xs[index] = x;
    ys[index] = y;
    timestamps[index] = timestamp;
}

// ---- TouchSystem --------------------------------------------------------------------------------

TouchSystem::TouchSystem(NativeContext* context) : context(context) {}

bool TouchSystem::init() {
    enabled = true;
    moveBudgetMs = kMoveBudgetMs;
    activeCount = 0;
    singleTouch = false;
    movesHeld = false;
    records.clear();
    return true;
}

void TouchSystem::toPoints(TouchList& list) const {
    float ratio = ScreenMetrics::getDevicePixelRatio();
    // The negated test also catches NaN, so a bad ratio falls back to 1. With ratio 2, a pixel x
    // of 300 becomes 150 points.
    if (!(ratio > 0))
        ratio = 1;
    for (size_t i = 0; i < list.count; ++i) {
        list.xs[i] /= ratio;
        list.ys[i] /= ratio;
    }
}

TouchSystem::Record* TouchSystem::findOrAddTouch(uint64_t platformId, bool create, bool& created) {
    created = false;
    Record* firstFree = nullptr;
    // One pass finds an active record with this platform id and also remembers the lowest inactive
    // slot. Inactive records never match, even if they hold the same id.
    for (Record& record : records) {
        if (!record.active) {
            if (!firstFree)
                firstFree = &record;
        } else if (record.platformId == platformId) {
            return &record;
        }
    }
    if (!create)
        return nullptr;
    // A new record's script id is its index. push_back may reallocate, so a Record pointer is only
    // valid until the next record is created. Example: records 0 and 1 are down and 0 lifts; the
    // next new finger reuses record 0 and gets script id 0.
    if (!firstFree) {
        Record fresh;
        fresh.scriptId = records.size();
        records.push_back(fresh);
        firstFree = &records.back();
    }
    firstFree->active = true;
    firstFree->movePending = false;
    firstFree->platformId = platformId;
    created = true;
    ++activeCount;
    return firstFree;
}

void TouchSystem::startRecord(Record& record, float x, float y, double timestamp) {
    record.x = record.minX = record.maxX = x;
    record.y = record.minY = record.maxY = y;
    record.movePending = false;
    record.beginTime = timestamp;
}

// The else is safe because minX is never above maxX, so a value cannot be both below the minimum
// and above the maximum.
void TouchSystem::growBox(Record& record, float x, float y) {
    if (x < record.minX)
        record.minX = x;
    else if (x > record.maxX)
        record.maxX = x;
    if (y < record.minY)
        record.minY = y;
    else if (y > record.maxY)
        record.maxY = y;
}

void TouchSystem::send(int type, size_t count, const uint64_t* ids, const float* xs,
                       const float* ys) {
    if (context)
        context->dispatchTouch(type, int(count), ids, xs, ys);
}

void TouchSystem::sendOne(int type, const Record& record, float x, float y) {
    uint64_t id = record.scriptId;
    send(type, 1, &id, &x, &y);
}

void TouchSystem::sendTimedMove(size_t count, const uint64_t* ids, const float* xs,
                                const float* ys) {
    int64_t start = platform::Clock::current().steadyNanos();
    send(kTouchMove, count, ids, xs, ys);
    // Microsecond resolution, as the budget is kept.
    int64_t micros = (platform::Clock::current().steadyNanos() - start) / 1000;
    moveBudgetMs -= double(micros) / 1000.0;
}

void TouchSystem::touchesBegan(TouchList& list) {
    if (!enabled)
        return;
    toPoints(list);
    for (size_t i = 0; i < list.count; ++i) {
        bool created = false;
        Record* record = findOrAddTouch(list.ids[i], true, created);
        startRecord(*record, list.xs[i], list.ys[i], list.timestamps[i]);
        // The caller's list now carries script ids in place of platform ids.
        list.ids[i] = record->scriptId;
        sendOne(kTouchBegin, *record, list.xs[i], list.ys[i]);
    }
    // This is decided after the whole callback, so two fingers beginning together both lose tap
    // eligibility.
    singleTouch = activeCount == 1;
}

void TouchSystem::touchesMoved(TouchList& list) {
    if (!enabled)
        return;
    toPoints(list);
    // Once held, moves stay held for the rest of the frame, even if more budget would remain. Only
    // flushPendingMoves or cancelAll clears the flag.
    bool held = moveBudgetMs <= 0 || movesHeld;
    movesHeld = held;
    size_t n = 0;
    for (size_t i = 0; i < list.count; ++i) {
        float x = list.xs[i], y = list.ys[i];
        bool created = false;
        Record* record = findOrAddTouch(list.ids[i], true, created);
        if (created) {
            // A move of a finger never seen begins it.
            startRecord(*record, x, y, list.timestamps[i]);
            sendOne(kTouchBegin, *record, x, y);
            continue;
        }
        if (held) {
            record->movePending = true;
            record->x = x;
            record->y = y;
        } else if (std::fabs(x - record->x) >= kMoveThreshold ||
                   std::fabs(y - record->y) >= kMoveThreshold) {
            // Moving entries are packed to the front of the list in place. Because n never exceeds
            // i, no unread entry is overwritten.
            list.ids[n] = record->scriptId;
            list.xs[n] = x;
            list.ys[n] = y;
            ++n;
            record->x = x;
            record->y = y;
        }
        // The tap box grows even for held and sub-threshold moves, so small jitter still counts
        // toward the 10-point limit.
        growBox(*record, x, y);
    }
    if (n > 0 && !held)
        sendTimedMove(n, list.ids, list.xs, list.ys);
}

void TouchSystem::touchesEnded(TouchList& list) {
    if (!enabled)
        return;
    toPoints(list);
    for (size_t i = 0; i < list.count; ++i) {
        bool created = false;
        Record* record = findOrAddTouch(list.ids[i], false, created);
        if (!record)
            continue;
        float x = list.xs[i], y = list.ys[i];
        growBox(*record, x, y);
        sendOne(kTouchEnd, *record, x, y);
        // Example: a touch that begins at 1.0 s and ends at 1.3 s with a 4×6 point box while it is
        // the only finger gets an end event followed by a tap.
        if (list.timestamps[i] - record->beginTime < kTapSeconds && singleTouch &&
            record->maxX - record->minX < kTapBox && record->maxY - record->minY < kTapBox)
            sendOne(kTouchTap, *record, x, y);
        record->active = false;
        --activeCount;
    }
}

void TouchSystem::touchesCancelled(TouchList& list) {
    if (!enabled)
        return;
    toPoints(list);
    for (size_t i = 0; i < list.count; ++i) {
        bool created = false;
        Record* record = findOrAddTouch(list.ids[i], false, created);
        if (!record)
            continue;
        sendOne(kTouchCancel, *record, list.xs[i], list.ys[i]);
        record->active = false;
        --activeCount;
    }
}

// This runs even while disabled. movePending is left as it is, but flushing skips inactive records
// and reuse clears the flag.
void TouchSystem::cancelAll() {
    for (Record& record : records) {
        if (!record.active)
            continue;
        record.active = false;
        sendOne(kTouchCancel, record, record.x, record.y);
    }
    movesHeld = false;
    activeCount = 0;
}

void TouchSystem::flushPendingMoves() {
    // The budget is restored every tick, whether or not any moves were held.
    moveBudgetMs = kMoveBudgetMs;
    if (!movesHeld)
        return;
    movesHeld = false;
    std::vector<uint64_t> ids;
    std::vector<float> xs, ys;
    for (Record& record : records) {
        if (!record.active || !record.movePending)
            continue;
        record.movePending = false;
        ids.push_back(record.scriptId);
        xs.push_back(record.x);
        ys.push_back(record.y);
    }
    if (!ids.empty())
        sendTimedMove(ids.size(), ids.data(), xs.data(), ys.data());
}

}  // namespace velmo
