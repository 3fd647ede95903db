#pragma once
// An owned block of bytes from malloc: what every file read returns. Readers write a NUL after
// the last byte (not counted in size), so text can be used in place, and so does append. The
// block can be handed over whole (release), so a body read or received once is never copied to
// reach its owner. Movable, not copyable.

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace velmo {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept : bytes(other.bytes), count(other.count), capacity(other.capacity) {
        other.bytes = nullptr;
        other.count = 0;
        other.capacity = 0;
    }
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        if (this != &other) {
            clear();
            swap(other);
        }
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() { clear(); }

    void clear() {
        free(bytes);
        bytes = nullptr;
        count = 0;
        capacity = 0;
    }
    void swap(ByteBuffer& other) {
        std::swap(bytes, other.bytes);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
    }
    // Frees the old block, then keeps a malloc'd copy; size 0 leaves the buffer empty. Returns
    // false when the copy could not be allocated (the buffer is then empty).
    bool copy(const void* source, uint64_t size);
    // Frees the old block and takes ownership of `block` (from malloc) holding `size` bytes.
    void fastSet(uint8_t* block, uint64_t size) {
        if (block != bytes)
            free(bytes);
        bytes = block;
        count = size;
        capacity = 0;
    }
    // Hands the block (from malloc, NUL after the last byte when it came from a reader, copy or
    // append) to the caller, who frees it; the buffer is left empty.
    uint8_t* release() {
        uint8_t* block = bytes;
        bytes = nullptr;
        count = 0;
        capacity = 0;
        return block;
    }
    // Appends n bytes, growing the block geometrically (realloc, which moves the pages of a
    // large block rather than copying them). False, with the buffer unchanged, when memory runs
    // out.
    bool append(const void* source, uint64_t n);
    // Room for at least n bytes (and the NUL) without growing again. False when memory runs out.
    bool reserve(uint64_t n);
    // Drops the first n bytes, moving the rest down within the same block.
    void shift(uint64_t n);

    uint8_t* data() const { return bytes; }
    uint64_t size() const { return count; }
    bool isNull() const { return bytes == nullptr || count == 0; }
    const char* c_str() const { return reinterpret_cast<const char*>(bytes); }

private:
    uint8_t* bytes = nullptr;
    uint64_t count = 0;
    uint64_t capacity = 0;  // bytes the block holds, the NUL's included; 0: not known (a reader's)
};

}  // namespace velmo
