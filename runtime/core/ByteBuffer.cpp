#include "runtime/core/ByteBuffer.h"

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
