/*
 * A least-recently-used store of glyph bitmaps: a list keeps entries in order of use, the map
 * points each key at its list node, and `used` tracks the bytes charged against the budget.
 */
#include "platform/text/GlyphCache.h"

namespace velmo::platform {

size_t GlyphCache::KeyHash::operator()(const GlyphKey& key) const {
    uint64_t h = key.face;
    h = h * 0x9E3779B97F4A7C15ull + key.glyph;
    h = h * 0x9E3779B97F4A7C15ull + uint32_t(key.size);
    h = h * 0x9E3779B97F4A7C15ull + uint32_t(key.strokeWidth);
    // The three one-byte fields are packed into one word, each in its own byte, before being mixed
    // in.
    h = h * 0x9E3779B97F4A7C15ull + (uint32_t(key.oblique) << 16 | uint32_t(key.fractionX) << 8 | key.fractionY);
    return size_t(h ^ (h >> 29));
}

bool GlyphCache::find(const GlyphKey& key, GlyphBitmap& bitmap) {
    auto found = index.find(key);
    if (found == index.end())
        return false;
    // Splicing moves the hit to the front without invalidating the iterator the index holds for
    // it.
    entries.splice(entries.begin(), entries, found->second);
    const GlyphBitmap& kept = found->second->bitmap;
    bitmap.left = kept.left;
    bitmap.top = kept.top;
    bitmap.width = kept.width;
    bitmap.height = kept.height;
    bitmap.coverage.assign(kept.coverage.begin(), kept.coverage.end());
    return true;
}

void GlyphCache::add(const GlyphKey& key, const GlyphBitmap& bitmap) {
    size_t charge = cost(bitmap);
    // A key already kept is left as it is, so a second add neither replaces its bitmap nor charges
    // twice.
    if (charge > budget / 4 || index.count(key))
        return;
    // Evicts from the back (least recently used) until the new glyph fits.
    while (used + charge > budget && !entries.empty()) {
        used -= cost(entries.back().bitmap);
        index.erase(entries.back().key);
        entries.pop_back();
    }
    entries.push_front({key, bitmap});
    index.emplace(key, entries.begin());
    used += charge;
}

}  // namespace velmo::platform
