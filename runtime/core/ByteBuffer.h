#pragma once
// An owned block of bytes from malloc: what every file read returns. Readers write a NUL after
// the last byte (not counted in size), so text can be used in place. Movable, not copyable.

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace velmo {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept : bytes(other.bytes), count(other.count) {
        other.bytes = nullptr;
        other.count = 0;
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
    }
    void swap(ByteBuffer& other) {
        std::swap(bytes, other.bytes);
        std::swap(count, other.count);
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
    }
    // Drops the first n bytes, moving the rest down within the same block.
    void shift(uint64_t n);

    uint8_t* data() const { return bytes; }
    uint64_t size() const { return count; }
    bool isNull() const { return bytes == nullptr || count == 0; }
    const char* c_str() const { return reinterpret_cast<const char*>(bytes); }

private:
    uint8_t* bytes = nullptr;
    uint64_t count = 0;
};

}  // namespace velmo
