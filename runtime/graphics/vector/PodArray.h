#pragma once
// A growable array of plain records on malloc and realloc, for the vector renderer's per-path and
// per-frame data. Sizes are computed in 64 bits and growth fails instead of aborting or wrapping:
// a failed growth returns false and keeps the old block and its contents, so the renderer drops
// the one command, path or call that needed the room and goes on. Counts stay below 2^31 so that
// the int counts handed to GL and kept in path records cannot overflow.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace velmo {

template <typename T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>, "PodArray holds plain records");

public:
    static constexpr uint64_t kMaxItems = uint64_t(INT32_MAX);

    PodArray() = default;
    ~PodArray() { free(items); }
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;

    T* data() { return items; }
    const T* data() const { return items; }
    size_t size() const { return count; }
    size_t capacity() const { return cap; }
    bool empty() const { return count == 0; }
    T& operator[](size_t i) { return items[i]; }
    const T& operator[](size_t i) const { return items[i]; }
    T& back() { return items[count - 1]; }
    const T& back() const { return items[count - 1]; }

    // Makes the capacity exactly `n` items (at least the size). False when `n` is beyond the
    // limit or memory runs out; the array is then unchanged.
    bool setCapacity(uint64_t n) {
        if (n < count || n > kMaxItems)
            return false;
        if (n == cap)
            return true;
        void* grown = realloc(items, size_t(n) * sizeof(T));
        if (!grown && n != 0)
            return false;
        items = static_cast<T*>(grown);
        cap = size_t(n);
        return true;
    }

    // Room for `needed` items in all: when the capacity is smaller it becomes
    // max(needed, floor) + capacity / 2. False when that cannot be had.
    bool ensure(uint64_t needed, uint64_t floor = 0) {
        if (needed <= cap)
            return true;
        if (needed > kMaxItems)
            return false;
        uint64_t grown = (needed > floor ? needed : floor) + cap / 2;
        if (grown > kMaxItems)
            grown = kMaxItems;
        return setCapacity(grown);
    }

    // The size within the capacity (the caller reserved the room).
    void resize(size_t n) { count = n; }
    void clear() { count = 0; }

    // Appends one record after growing as `ensure` does; false (nothing added) when it cannot.
    bool push(const T& item, uint64_t floor = 0) {
        if (!ensure(uint64_t(count) + 1, floor))
            return false;
        items[count++] = item;
        return true;
    }
    // Appends `n` records copied from `from`; false (nothing added) when there is no room.
    bool append(const T* from, size_t n, uint64_t floor = 0) {
        if (!ensure(uint64_t(count) + n, floor))
            return false;
        if (n)
            memcpy(items + count, from, n * sizeof(T));
        count += n;
        return true;
    }

private:
    T* items = nullptr;
    size_t count = 0;
    size_t cap = 0;
};

}  // namespace velmo
