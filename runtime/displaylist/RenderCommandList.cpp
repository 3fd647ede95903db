/*
 * Allocates, resets and grows the word array that reserve and commit write through; commit calls
 * grow once writePos passes growThreshold, which stays kSpareWords below capacity.
 */
#include "runtime/displaylist/RenderCommandList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/core/Logger.h"

namespace velmo {

RenderCommandList::RenderCommandList() {
    words = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kInitialCapacity));
    capacity = words ? kInitialCapacity : 0;
    growThreshold = capacity - kSpareWords;
    // Without an array the list starts stopped, so reserve returns null from the first command.
    stopped = !words;
}

RenderCommandList::~RenderCommandList() { std::free(words); }

void RenderCommandList::restart() {
    writePos = 1;
    lastDrawIndex = 0;
    rangeEndIndex = 0;
    customIndexFlagIndex = 0;
    // Capacity is kept across frames; only a list that has an array resumes emission.
    stopped = !words;
}

float RenderCommandList::floatAt(int32_t index) const {
    float value;
    std::memcpy(&value, words + index, sizeof value);
    return value;
}

void RenderCommandList::grow() {
    // From 2000 words this gives 3000; once capacity reaches 800000, geometric stays 800000, so
    // wanted becomes writePos + 10.
    int64_t geometric = std::min<int64_t>(int64_t(capacity) * 3 / 2, kGeometricLimit);
    int64_t wanted = std::max<int64_t>(geometric, int64_t(writePos) + kSpareWords);
    // A failed realloc leaves the old block allocated, so words stays valid.
    void* grown = wanted <= wordLimit ? std::realloc(words, size_t(wanted) * sizeof(int32_t)) : nullptr;
    if (!grown) {
        // The words written so far stay; nothing more is written this frame.
        VELMO_LOGE("render command list cannot grow past %d words: the rest of the frame is not drawn",
                   capacity);
        stopped = true;
        return;
    }
    VELMO_LOGD("resize cmd buffer: %d -> %d", capacity, int32_t(wanted));
    words = static_cast<int32_t*>(grown);
    capacity = int32_t(wanted);
    growThreshold = capacity - kSpareWords;
}

}  // namespace velmo
