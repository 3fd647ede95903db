#include "runtime/core/ByteBuffer.h"

#include <algorithm>
#include <cstring>

namespace velmo {

bool ByteBuffer::copy(const void* source, uint64_t size) {
    clear();
    if (size == 0 || source == nullptr)
        return true;
    // One spare byte so copied text is NUL-terminated like a file read.
    uint8_t* block = static_cast<uint8_t*>(malloc(size + 1));
    if (!block)
        return false;
    memcpy(block, source, size);
    block[size] = 0;
    bytes = block;
    count = size;
    return true;
}

bool ByteBuffer::reserve(uint64_t n) {
    if (n + 1 <= capacity)
        return true;
    uint8_t* block = static_cast<uint8_t*>(realloc(bytes, n + 1));
    if (!block)
        return false;
    bytes = block;
    capacity = n + 1;
    bytes[count] = 0;
    return true;
}

bool ByteBuffer::append(const void* source, uint64_t n) {
    if (n == 0)
        return true;
    if (count + n + 1 > capacity && !reserve(std::max(count + n, count + count / 2)))
        return false;
    memcpy(bytes + count, source, n);
    count += n;
    bytes[count] = 0;
    return true;
}

void ByteBuffer::shift(uint64_t n) {
    if (n == 0)
        return;
    if (n >= count) {
        clear();
        return;
    }
    memmove(bytes, bytes + n, count - n);
    count -= n;
    bytes[count] = 0;  // the block had room for the old size, so the NUL fits
}

}  // namespace velmo
