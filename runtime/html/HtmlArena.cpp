#include "runtime/html/HtmlArena.h"

#include <cstdlib>

namespace velmo {

namespace {

constexpr size_t kMaxChunkBytes = 1024 * 1024;

void* systemBlock(size_t bytes) {
    void* block = std::malloc(bytes);
    if (!block)
        std::abort();
    return block;
}

}  // namespace

HtmlArena::~HtmlArena() {
    for (void* chunk : chunks)
        std::free(chunk);
    while (large) {
        LargeBlock* next = large->next;
        std::free(large);
        large = next;
    }
}

// Each small block is preceded by its size class (8 bytes), so the free that gets only the
// pointer knows which list takes it; the payload stays 8-byte aligned.
void* HtmlArena::allocate(size_t size) {
    if (size > kLargestSmall)
        return allocateLarge(size);
    size_t sizeClass = size == 0 ? 1 : (size + kAlign - 1) / kAlign;
    if (FreeBlock* reused = freeLists[sizeClass]) {
        freeLists[sizeClass] = reused->next;
        return reused;
    }
    size_t bytes = sizeof(uint64_t) + sizeClass * kAlign;
    if (size_t(limit - cursor) < bytes)
        newChunk(bytes);
    auto* header = reinterpret_cast<uint64_t*>(cursor);
    *header = sizeClass;
    cursor += bytes;
    return header + 1;
}

void HtmlArena::deallocate(void* block) {
    if (!block)
        return;
    uint64_t sizeClass = static_cast<uint64_t*>(block)[-1];
    if (sizeClass == kLargeMark) {
        LargeBlock* link = static_cast<LargeBlock*>(block) - 1;
        if (link->previous)
            link->previous->next = link->next;
        else
            large = link->next;
        if (link->next)
            link->next->previous = link->previous;
        reserved -= link->bytes;
        std::free(link);
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = freeLists[sizeClass];
    freeLists[sizeClass] = freed;
}

void* HtmlArena::allocateLarge(size_t size) {
    size_t bytes = sizeof(LargeBlock) + size;
    auto* link = static_cast<LargeBlock*>(systemBlock(bytes));
    link->previous = nullptr;
    link->next = large;
    link->bytes = bytes;
    link->mark = kLargeMark;
    if (large)
        large->previous = link;
    large = link;
    reserved += bytes;
    return link + 1;
}

// Chunks grow from 16 KiB to 1 MiB: a small page's document stays small, a large one takes few.
void HtmlArena::newChunk(size_t atLeast) {
    size_t bytes = nextChunkBytes > atLeast ? nextChunkBytes : atLeast;
    nextChunkBytes = nextChunkBytes * 2 > kMaxChunkBytes ? kMaxChunkBytes : nextChunkBytes * 2;
    char* chunk = static_cast<char*>(systemBlock(bytes));
    chunks.push_back(chunk);
    reserved += bytes;
    cursor = chunk;
    limit = chunk + bytes;
}

}  // namespace velmo
