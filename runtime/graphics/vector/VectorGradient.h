#pragma once
// Gradient paints. A canvas gradient arrives as data: a head of floats (linear x0, y0, x1, y1;
// radial x0, y0, r0, x1, y1, r1) and stops of 8 bytes (float offset, colour 0xRRGGBBAA). Its
// colours become a ramp of 1024 RGBA texels, drawn through the paint's transform: a linear ramp
// is measured along the line from (x0, y0) to (x1, y1), a radial one by the distance from
// (x0, y0) divided by r1, or, for concentric circles with r1 > r0, from r0 out to r1. Circles
// with distinct centres are drawn as if both were at (x0, y0).
//
// Ramps are textures of the back end. Every ramp a queued draw names must live until the frame
// is flushed, and scripts set the same gradient again every frame; so the ramps are kept in a
// cache keyed by their stops, never trimmed during a frame, and trimmed to the most recently
// used ones after each flush.

#include <cstddef>
#include <cstdint>

#include "runtime/graphics/vector/PodArray.h"
#include "runtime/graphics/vector/VectorTypes.h"

namespace velmo {

class VectorBackend;

constexpr int kGradientRampTexels = 1024;
constexpr size_t kGradientStopBytes = 8;

// Fills `ramp` (kGradientRampTexels RGBA texels) from `count` stops: from the first stop's colour
// at 0 through each stop in turn to the last stop's colour at 1, linearly; texels no segment
// covers (stops out of order) stay transparent black, as does the whole ramp without stops.
void buildGradientRamp(const uint8_t* stops, size_t count, uint8_t* ramp);

class GradientRampCache {
public:
    // Ramps kept after a flush.
    static constexpr size_t kKeptRamps = 32;

    explicit GradientRampCache(VectorBackend& backend) : backend(backend) {}
    // Deletes every ramp texture through the back end, which must still exist.
    ~GradientRampCache();
    GradientRampCache(const GradientRampCache&) = delete;
    GradientRampCache& operator=(const GradientRampCache&) = delete;

    // The ramp texture for these stops, made when the cache has none; 0 when it cannot be made.
    int rampFor(const uint8_t* stops, size_t count);
    // After a flush: drops the least recently used ramps beyond kKeptRamps.
    void frameFlushed();
    size_t size() const { return entries.size(); }

private:
    struct Entry {
        uint64_t hash;
        uint8_t* key;  // the stops, malloc'd
        size_t keyBytes;
        int texture;
        uint64_t lastFrame;
    };
    void drop(size_t index);

    VectorBackend& backend;
    PodArray<Entry> entries;
    uint64_t frame = 0;
};

// Makes a gradient paint from canvas gradient data. False, with `paint` untouched, when the data
// is shorter than its head or holds a number that is not finite. A gradient that paints nothing
// (a line of no length, a radius of 0 or less) gives a transparent paint.
bool makeGradientPaint(VectorPaint& paint, int kind, const uint8_t* data, size_t byteLength,
                       GradientRampCache& ramps);

// A plain colour paint.
void makeColorPaint(VectorPaint& paint, VectorColor color);
// 0xRRGGBBAA to colour channels 0..1.
VectorColor colorFromRGBA(uint32_t rgba);

}  // namespace velmo
