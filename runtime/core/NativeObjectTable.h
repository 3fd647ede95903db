#pragma once
// Small integer ids for native objects named by script command streams (display-list nodes,
// glbatch objects). Ids are 1-based slot numbers; 0 is never an id.
//
// Each slot is one 64-bit word: a stored pointer (bit 0 clear, so pointers must be at least
// 2-byte aligned) or a free mark 1 | next << 1 chaining the free slots oldest first. Released ids
// are reused only once every slot has been handed out and more than 100 wait; below that the
// table grows (4,096 slots, then doubling) and ids keep rising, which keeps a stale id from
// naming a new object soon after its release.
//
// Ids come from scripts, so lookup checks the bounds and the free mark: an unknown, released or
// out-of-range id gives null. Main thread only; no locking.

#include <cstdint>

namespace velmo {

class NativeObjectTable {
public:
    NativeObjectTable() = default;
    ~NativeObjectTable();
    NativeObjectTable(const NativeObjectTable&) = delete;
    NativeObjectTable& operator=(const NativeObjectTable&) = delete;

    // A new id for `object` (non-null, at least 2-byte aligned). 0 when the table could not grow
    // or the pointer cannot be stored.
    uint32_t add(void* object);
    // Gives the id back; the object is not touched. Id 0, unknown and already released ids are
    // ignored.
    void releaseId(uint32_t id);
    // The object under `id`, or null for 0, an id never handed out or a released id.
    // Inline: the display list's command parser looks an id up for every command it applies.
    void* lookup(uint32_t id) const {
        // Id 0 wraps to the largest index: one test refuses it with the ids past the end.
        uint64_t index = uint64_t(id) - 1;
        if (index >= usedSlots)
            return nullptr;
        uint64_t word = slots[index];
        if (isFree(word))
            return nullptr;
        return reinterpret_cast<void*>(uintptr_t(word));
    }
    template <typename T>
    T* lookupAs(uint32_t id) const {
        return static_cast<T*>(lookup(id));
    }

    uint64_t capacity() const { return slotCapacity; }
    uint64_t used() const { return usedSlots; }
    uint64_t live() const { return liveIds; }

private:
    static constexpr bool isFree(uint64_t word) { return (word & 1) != 0; }
    static constexpr uint64_t kNone = ~uint64_t(0);
    static constexpr uint64_t kInitialCapacity = 4096;
    // Freed ids wait until more than this many are free before any is reused.
    static constexpr uint64_t kReuseThreshold = 100;

    bool grow();

    uint64_t* slots = nullptr;
    uint64_t slotCapacity = 0;
    uint64_t usedSlots = 0;
    uint64_t liveIds = 0;
    uint64_t freeHead = kNone;
    uint64_t freeTail = kNone;
};

}  // namespace velmo
