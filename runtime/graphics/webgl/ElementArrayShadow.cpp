/*
 * Keeps a private copy of an element buffer's bytes and answers "largest index in this range",
 * caching each answer under its (offset, count, type). assign replaces the contents and update
 * overwrites a slice, and both empty the cache, so the next maxIndex scans again. maxIndex reads
 * the copy directly and relies on the caller to have checked the range and the type.
 */
#include "runtime/graphics/webgl/ElementArrayShadow.h"

#include <cstring>

namespace velmo {

namespace {

// Each index is copied out with memcpy, so a range may start at any byte offset, such as an odd
// offset for 16-bit indices. The scan starts from 0, so a range of all zeros gives 0.
template <class Index>
int64_t scanMax(const uint8_t* at, uint32_t count) {
    Index largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        Index value;
        std::memcpy(&value, at + size_t(i) * sizeof(Index), sizeof(Index));
        if (value > largest)
            largest = value;
    }
    return int64_t(largest);
}

}  // namespace

uint32_t ElementArrayShadow::indexSize(GLenum type) {
    switch (type) {
    case GL_UNSIGNED_BYTE: return 1;
    case GL_UNSIGNED_SHORT: return 2;
    case GL_UNSIGNED_INT: return 4;
    default: return 0;
    }
}

bool ElementArrayShadow::assign(const void* data, size_t size) {
    maxima.clear();
    bytes.reset();
    length = 0;
    if (size == 0)
        return true;
    // With no data the storage comes from calloc and so starts as zeros; with data malloc is
    // enough because memcpy overwrites all of it.
    bytes.reset(static_cast<uint8_t*>(data ? std::malloc(size) : std::calloc(size, 1)));
    if (!bytes)
        return false;
    if (data)
        std::memcpy(bytes.get(), data, size);
    length = size;
    return true;
}

bool ElementArrayShadow::update(uint64_t offset, const void* data, size_t size) {
    // Checking offset first keeps length - offset from wrapping, and comparing size with what is
    // left avoids overflow in offset + size. For example, length 8, offset 6, size 4: 4 > 2, so
    // false.
    if (offset > length || size > length - offset)
        return false;
    // An empty update inside the contents succeeds without touching the bytes (which may be null
    // when length is 0) or the cache.
    if (size == 0)
        return true;
    std::memcpy(bytes.get() + offset, data, size);
    maxima.clear();
    return true;
}

int64_t ElementArrayShadow::maxIndex(GLenum type, uint64_t offset, uint32_t count) {
    // An empty range answers -1 without being looked up or kept.
    if (count == 0)
        return -1;
    Range key{offset, count, type};
    if (auto found = maxima.find(key); found != maxima.end())
        return found->second;
    const uint8_t* at = bytes.get() + offset;
    // Any type that is neither byte nor short is scanned as 32-bit.
    int64_t largest = type == GL_UNSIGNED_BYTE    ? scanMax<uint8_t>(at, count)
                      : type == GL_UNSIGNED_SHORT ? scanMax<uint16_t>(at, count)
                                                  : scanMax<uint32_t>(at, count);
    // When the table is full it is emptied rather than trimmed, so the 257th distinct range starts
    // a fresh table of one.
    if (maxima.size() >= kMaxKeptRanges)
        maxima.clear();
    maxima.emplace(key, largest);
    return largest;
}

}  // namespace velmo
