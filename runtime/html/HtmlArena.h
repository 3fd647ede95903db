#pragma once
// One document's parser memory: its nodes, attributes, texts, vectors and error records come out
// of large chunks instead of one malloc each, and go with the document. The parser frees blocks
// as it goes (buffers that grew, tokens it consumed) and the DOM removes and makes nodes while
// the page runs, so a freed block is not lost: it goes on a free list of its size and the next
// block of that size takes it, so a page that makes and drops nodes for hours stays at its
// largest size. Blocks over 2 KiB (long texts and the children of a large element) are malloc's
// own, kept in a list so that whatever the document still holds is freed with the arena.
//
// A parse through the arena (HtmlParserOptions' two hooks with the arena as user data, or a
// caller's hooks that forward to it) spends no time in malloc for its small records and frees
// them in a few calls. One thread at a time, as the parser.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo {

class HtmlArena {
public:
    HtmlArena() = default;
    ~HtmlArena();
    HtmlArena(const HtmlArena&) = delete;
    HtmlArena& operator=(const HtmlArena&) = delete;

    // A block of at least `size` bytes, aligned for any parser record (8 bytes). Never null: the
    // parser has no path for a failed allocation (a refused malloc aborts, as an unchecked one
    // would crash).
    void* allocate(size_t size);
    // Gives back a block of this arena; null does nothing.
    void deallocate(void* block);
    // Bytes taken from the system: chunks and the large blocks still held.
    size_t bytesReserved() const { return reserved; }

    // HtmlParserOptions' hooks with the arena as the user data.
    static void* allocateHook(void* arena, size_t size) { return static_cast<HtmlArena*>(arena)->allocate(size); }
    static void deallocateHook(void* arena, void* block) { static_cast<HtmlArena*>(arena)->deallocate(block); }

private:
    static constexpr size_t kAlign = 8;
    static constexpr size_t kLargestSmall = 2048;
    static constexpr size_t kClassCount = kLargestSmall / kAlign + 1;
    static constexpr uint64_t kLargeMark = ~uint64_t(0);
    struct FreeBlock {
        FreeBlock* next;
    };
    struct LargeBlock {
        LargeBlock* previous;
        LargeBlock* next;
        size_t bytes;
        uint64_t mark;  // kLargeMark, right before the payload as a small block's class
    };

    void* allocateLarge(size_t size);
    void newChunk(size_t atLeast);

    FreeBlock* freeLists[kClassCount] = {};
    char* cursor = nullptr;  // the current chunk's unused bytes
    char* limit = nullptr;
    std::vector<void*> chunks;
    LargeBlock* large = nullptr;
    size_t nextChunkBytes = 16 * 1024;
    size_t reserved = 0;
};

}  // namespace velmo
