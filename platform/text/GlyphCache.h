#pragma once
// Rasterised glyphs kept for reuse: canvas text is rasterised again at every draw, and most of
// its glyphs were drawn a moment before. A key names everything the coverage depends on (the
// face, the glyph, the size and stroke width in 1/64 px, the oblique flag and the pen's
// quantised fraction), so a hit is exactly what rasterising again would give. The cache is
// bounded in bytes and drops the least recently used glyphs first. Main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "platform/text/FontFace.h"

namespace velmo::platform {

struct GlyphKey {
    uint32_t face = 0;  // a serial number, never reused, so a dead face's glyphs just age out
    uint32_t glyph = 0;
    int32_t size = 0;         // 1/64 px
    int32_t strokeWidth = 0;  // 1/64 px
    uint8_t oblique = 0;
    uint8_t fractionX = 0;  // in the rasteriser's steps
    uint8_t fractionY = 0;

    bool operator==(const GlyphKey&) const = default;
};

class GlyphCache {
public:
    // What a cache of `budget` bytes holds at most: coverage bytes plus a fixed charge per glyph.
    explicit GlyphCache(size_t budget) : budget(budget) {}

    // The glyph copied into `bitmap` (storage reused); false when it is not kept.
    bool find(const GlyphKey& key, GlyphBitmap& bitmap);
    // Keeps a copy; a glyph larger than a quarter of the budget is not kept.
    void add(const GlyphKey& key, const GlyphBitmap& bitmap);

    size_t bytes() const { return used; }
    size_t size() const { return entries.size(); }

    // The fixed charge per glyph: its record, list node and table slot.
    static constexpr size_t kEntryOverhead = 96;

private:
    struct KeyHash {
        size_t operator()(const GlyphKey& key) const;
    };
    struct Entry {
        GlyphKey key;
        GlyphBitmap bitmap;
    };
    static size_t cost(const GlyphBitmap& bitmap) { return bitmap.coverage.size() + kEntryOverhead; }

    size_t budget;
    size_t used = 0;
    std::list<Entry> entries;  // most recently used first
    std::unordered_map<GlyphKey, std::list<Entry>::iterator, KeyHash> index;
};

}  // namespace velmo::platform
