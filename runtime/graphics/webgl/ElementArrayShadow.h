#pragma once
// ElementArrayShadow: a copy of an element array buffer's bytes, kept so that a draw can be
// checked against the vertex buffers before GL reads any index. WebGL 1.0 refuses a draw whose
// indices name vertices past the end of a buffer an attribute reads; OpenGL ES 2.0 leaves such a
// read undefined (a software rasteriser survives it, a real driver may not).
//
// The largest index of each range a draw names (index type, byte offset, count) is found by one
// scan and then kept, so that a range drawn every frame costs a lookup, not a scan. Any change to
// the bytes forgets every kept range. The table of kept ranges is bounded: a buffer drawn from
// in more distinct ranges than it holds simply scans again.
//
// Main thread only.

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace velmo {

class ElementArrayShadow {
public:
    // Bytes per index of an element type (GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT);
    // 0 for any other type.
    static uint32_t indexSize(GLenum type);

    // New contents of `size` bytes: a copy of `data`, or zeros when it is null. False, with no
    // contents, when the memory cannot be had.
    bool assign(const void* data, size_t size);
    // Replaces bytes [offset, offset + size) with `data`. False, changing nothing, when the range
    // does not lie inside the contents.
    bool update(uint64_t offset, const void* data, size_t size);
    size_t size() const { return length; }

    // The largest of `count` indices of `type` from byte `offset`; -1 for no index. The caller
    // has checked that the range lies inside the contents and that `type` has a size.
    int64_t maxIndex(GLenum type, uint64_t offset, uint32_t count);

    // Ranges kept (for tests and the benchmark).
    size_t keptRanges() const { return maxima.size(); }

    // The most ranges kept at once.
    static constexpr size_t kMaxKeptRanges = 256;

private:
    struct Range {
        uint64_t offset;
        uint32_t count;
        GLenum type;
        bool operator==(const Range&) const = default;
    };
    struct RangeHash {
        size_t operator()(const Range& r) const {
            return std::hash<uint64_t>()(r.offset * 0x9E3779B97F4A7C15ull ^ r.count ^
                                         (uint64_t(r.type) << 40));
        }
    };

    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // Allocated without throwing (a size the driver accepted may still be too large to copy),
    // and zeros as untouched pages (storage asked for by size alone costs no memory until
    // written).
    std::unique_ptr<uint8_t, Free> bytes;
    size_t length = 0;
    std::unordered_map<Range, int64_t, RangeHash> maxima;
};

}  // namespace velmo
