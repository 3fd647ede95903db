#include "runtime/core/NativeObjectTable.h"

#include <cstdlib>
#include <cstring>

#include "runtime/core/Logger.h"

namespace velmo {

namespace {

// Ids are 32-bit, so the table never holds more slots than that.
constexpr uint64_t kMaxSlots = uint64_t(UINT32_MAX);

}  // namespace

NativeObjectTable::~NativeObjectTable() { free(slots); }

bool NativeObjectTable::grow() {
    uint64_t newCapacity = slotCapacity == 0 ? kInitialCapacity : slotCapacity * 2;
    if (newCapacity > kMaxSlots)
        newCapacity = kMaxSlots;
    if (newCapacity <= slotCapacity)
        return false;
    uint64_t* newSlots = static_cast<uint64_t*>(malloc(newCapacity * sizeof(uint64_t)));
    if (!newSlots)
        return false;
    if (usedSlots)
        memcpy(newSlots, slots, usedSlots * sizeof(uint64_t));
    free(slots);
    slots = newSlots;
    slotCapacity = newCapacity;
    return true;
}

uint32_t NativeObjectTable::add(void* object) {
    uint64_t word = uint64_t(reinterpret_cast<uintptr_t>(object));
    if (!object || isFree(word)) {
        VELMO_LOGE("NativeObjectTable: cannot store pointer %p", object);
        return 0;
    }
    if (usedSlots >= slotCapacity && liveIds + kReuseThreshold < usedSlots && freeHead != kNone) {
        uint64_t index = freeHead;
        uint64_t next = slots[index] >> 1;
        freeHead = next == (kNone >> 1) ? kNone : next;
        if (freeHead == kNone)
            freeTail = kNone;
        slots[index] = word;
        ++liveIds;
        return uint32_t(index + 1);
    }
    if (usedSlots >= slotCapacity && !grow()) {
        VELMO_LOGE("NativeObjectTable: cannot grow beyond %llu slots",
                   static_cast<unsigned long long>(slotCapacity));
        return 0;
    }
    slots[usedSlots] = word;
    ++usedSlots;
    ++liveIds;
    return uint32_t(usedSlots);
}

void NativeObjectTable::releaseId(uint32_t id) {
    uint64_t index = uint64_t(id) - 1;  // id 0 wraps to the largest index and is refused below
    if (id == 0 || index >= usedSlots || isFree(slots[index]))
        return;
    // The last free slot is marked with every next bit set, read back as "no successor".
    slots[index] = kNone;
    if (freeTail != kNone)
        slots[freeTail] = 1 | (index << 1);
    else
        freeHead = index;
    freeTail = index;
    --liveIds;
}

}  // namespace velmo
