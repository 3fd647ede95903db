/*
 * Turns canvas gradient data into paints and keeps the 1024-texel ramp textures those paints
 * sample. makeGradientPaint checks the head and the stop offsets, builds a transform that places
 * gradient space on the canvas, and asks GradientRampCache::rampFor for the ramp. rampFor looks
 * the stops up by hash and by their bytes; on a miss it builds the ramp with buildGradientRamp and
 * creates a texture through the back end. Each hit or creation stamps the entry with the current
 * frame. frameFlushed evicts the least recently stamped entries beyond kKeptRamps and then
 * advances the frame, so eviction happens only between frames.
 */
#include "runtime/graphics/vector/VectorGradient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/graphics/vector/VectorBackend.h"
#include "runtime/graphics/vector/VectorTransform.h"

namespace velmo {

namespace {

constexpr size_t kLinearHeadBytes = 16;
constexpr size_t kRadialHeadBytes = 24;
// Below this squared length a linear gradient has no direction (it paints nothing).
constexpr float kMinGradientLength2 = 1e-6f;

struct Stop {
    float offset;
    VectorColor color;
};

Stop readStop(const uint8_t* stops, size_t i) {
    float offset;
    uint32_t rgba;
    // Stop i starts at byte i * 8, and memcpy reads its float and colour without needing aligned
    // data.
    memcpy(&offset, stops + i * kGradientStopBytes, 4);
    memcpy(&rgba, stops + i * kGradientStopBytes + 4, 4);
    return {offset, colorFromRGBA(rgba)};
}

int rampIndex(float offset) {
    // Offsets are clamped to 0..1 before scaling, so 1.0 gives 1024, one past the last texel,
    // which serves as the exclusive end of a segment.
    return int(std::max(std::min(offset, 1.0f), 0.0f) * float(kGradientRampTexels));
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

void fillSegment(uint8_t* ramp, const Stop& s0, const Stop& s1) {
    // The segment covers texels from `from` up to, but not including, `to`; e.g. offsets 0.25 and
    // 0.75 fill texels 256 to 767. Equal offsets give an empty range, so the division below never
    // runs with a zero divisor, and a stop lower than the one before it gives no texels.
    int from = rampIndex(s0.offset), to = rampIndex(s1.offset);
    for (int i = from; i < to; ++i) {
        float t = (float(i) / float(kGradientRampTexels) - s0.offset) / (s1.offset - s0.offset);
        t = std::clamp(t, 0.0f, 1.0f);
        uint8_t* texel = ramp + size_t(i) * 4;
        // Channels are truncated rather than rounded, so 0.5 becomes 127.
        texel[0] = uint8_t(int(lerp(s0.color.r, s1.color.r, t) * 255.0f));
        texel[1] = uint8_t(int(lerp(s0.color.g, s1.color.g, t) * 255.0f));
        texel[2] = uint8_t(int(lerp(s0.color.b, s1.color.b, t) * 255.0f));
        texel[3] = uint8_t(int(lerp(s0.color.a, s1.color.a, t) * 255.0f));
    }
}

uint64_t hashBytes(const uint8_t* bytes, size_t n) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (size_t i = 0; i < n; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

bool allFinite(const float* values, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

void makeRampPaint(VectorPaint& paint, int ramp, int kind) {
    memset(&paint, 0, sizeof(paint));
    paint.innerColor = paint.outerColor = {1, 1, 1, 1};
    paint.image = ramp;
    paint.rampKind = kind;
}

}  // namespace

VectorColor colorFromRGBA(uint32_t rgba) {
    return {float((rgba >> 24) & 0xff) / 255.0f, float((rgba >> 16) & 0xff) / 255.0f,
            float((rgba >> 8) & 0xff) / 255.0f, float(rgba & 0xff) / 255.0f};
}

void makeColorPaint(VectorPaint& paint, VectorColor color) {
    memset(&paint, 0, sizeof(paint));
    transformIdentity(paint.xform);
    paint.feather = 1.0f;
    paint.innerColor = paint.outerColor = color;
}

void buildGradientRamp(const uint8_t* stops, size_t count, uint8_t* ramp) {
    memset(ramp, 0, size_t(kGradientRampTexels) * 4);
    if (count == 0)
        return;
    Stop previous = readStop(stops, 0);
    // Pinning a copy of the first stop at offset 0 makes the first segment a constant run of its
    // colour up to the stop's own offset.
    previous.offset = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        Stop stop = readStop(stops, i);
        fillSegment(ramp, previous, stop);
        previous = stop;
    }
    // Likewise, the last colour runs unchanged on to texel 1023.
    Stop end = previous;
    end.offset = 1.0f;
    fillSegment(ramp, previous, end);
}

GradientRampCache::~GradientRampCache() {
    while (!entries.empty())
        drop(entries.size() - 1);
}

void GradientRampCache::drop(size_t index) {
    Entry& entry = entries[index];
    backend.deleteTexture(entry.texture);
    free(entry.key);
    // The last entry moves into the freed slot, so entry order is not kept, and frameFlushed
    // searches the whole array again after each drop.
    entry = entries.back();
    entries.resize(entries.size() - 1);
}

int GradientRampCache::rampFor(const uint8_t* stops, size_t count) {
    size_t keyBytes = count * kGradientStopBytes;
    uint64_t hash = hashBytes(stops, keyBytes);
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& entry = entries[i];
        if (entry.hash == hash && entry.keyBytes == keyBytes &&
            (keyBytes == 0 || memcmp(entry.key, stops, keyBytes) == 0)) {
            entry.lastFrame = frame;
            return entry.texture;
        }
    }
    // Room for the record first, so that a texture is never made without a record to delete it.
    if (!entries.ensure(uint64_t(entries.size()) + 1, 8))
        return 0;
    // At least one byte is requested, so a null result can only mean failure, even when there are
    // no stops.
    uint8_t* key = static_cast<uint8_t*>(malloc(keyBytes ? keyBytes : 1));
    if (!key)
        return 0;
    if (keyBytes)
        memcpy(key, stops, keyBytes);
    uint8_t ramp[kGradientRampTexels * 4];
    buildGradientRamp(stops, count, ramp);
    int texture =
        backend.createTexture(kTextureRGBA, kGradientRampTexels, 1, kTextureNearest, ramp);
    if (!texture) {
        free(key);
        return 0;
    }
    entries.push({hash, key, keyBytes, texture, frame});
    return texture;
}

void GradientRampCache::frameFlushed() {
    // Ties go to the lowest index, because only a strictly older frame replaces the candidate.
    while (entries.size() > kKeptRamps) {
        size_t oldest = 0;
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].lastFrame < entries[oldest].lastFrame)
                oldest = i;
        drop(oldest);
    }
    // Advancing after trimming makes every ramp used from now on newer than any entry kept here.
    frame++;
}

bool makeGradientPaint(VectorPaint& paint, int kind, const uint8_t* data, size_t byteLength,
                       GradientRampCache& ramps) {
    // Any kind other than 0 is read as radial.
    bool linear = kind == 0;
    size_t head = linear ? kLinearHeadBytes : kRadialHeadBytes;
    if (!data || byteLength < head)
        return false;
    float g[6];
    // g holds six floats, enough for either head; a linear head fills only the first four.
    memcpy(g, data, head);
    if (!allFinite(g, head / 4))
        return false;
    const uint8_t* stops = data + head;
    // Trailing bytes short of a whole stop are ignored.
    size_t count = (byteLength - head) / kGradientStopBytes;
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(readStop(stops, i).offset))
            return false;

    VectorPaint made;
    if (linear) {
        float x0 = g[0], y0 = g[1], dx = g[2] - g[0], dy = g[3] - g[1];
        if (dx * dx + dy * dy < kMinGradientLength2) {
            makeColorPaint(paint, {0, 0, 0, 0});
            return true;
        }
        // Gradient space: u along the line (0 at the start, 1 at the end), v across it.
        makeRampPaint(made, ramps.rampFor(stops, count), 0);
        // Read as a, b, c, d, e, f, this matrix maps gradient point (0, 0) to (x0, y0) and (1, 0)
        // to (x1, y1); e.g. a line from (10, 20) to (110, 20) gives {100, 0, 0, 100, 10, 20}.
        const float xform[6] = {dx, dy, -dy, dx, x0, y0};
        memcpy(made.xform, xform, sizeof(xform));
        made.extent[0] = made.extent[1] = 1.0f;
    } else {
        float x0 = g[0], y0 = g[1], r0 = g[2], x1 = g[3], y1 = g[4], r1 = g[5];
        // Distance from the centre over `scale`, less `start`, is the ramp position.
        float scale = r1, start = 0.0f;
        // Example: r0 20 and r1 60 with the same centre give scale 40 and start 0.5, so distance
        // 20 maps to ramp position 0 and distance 60 to 1. In every other case, r0 and the second
        // centre are ignored.
        if (x0 == x1 && y0 == y1 && r0 >= 0.0f && r1 > r0) {
            scale = r1 - r0;
            start = r0 / scale;
        }
        if (!(scale > 0.0f)) {
            makeColorPaint(paint, {0, 0, 0, 0});
            return true;
        }
        makeRampPaint(made, ramps.rampFor(stops, count), 1);
        const float xform[6] = {scale, 0, 0, scale, x0, y0};
        memcpy(made.xform, xform, sizeof(xform));
        made.extent[0] = made.extent[1] = start + 0.5f;
        made.radius = start + 0.5f;
        made.feather = 1.0f;
    }
    // paint is assigned only here, once the ramp paint is complete.
    paint = made;
    return true;
}

}  // namespace velmo
