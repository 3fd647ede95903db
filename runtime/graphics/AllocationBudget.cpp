#include "runtime/graphics/AllocationBudget.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/Options.h"

namespace velmo {

uint64_t graphicsAllocationBudget() {
    int mebibytes = Options::shared().getCount("graphicsAllocationMiB", int(kDefaultGraphicsAllocationMiB));
    return mebibytes == 0 ? UINT64_MAX : uint64_t(mebibytes) << 20;
}

uint64_t pictureBytes(uint64_t width, uint64_t height, uint64_t bytesPerPixel) {
    uint64_t pixels = 0, bytes = 0;
    if (__builtin_mul_overflow(width, height, &pixels) ||
        __builtin_mul_overflow(pixels, bytesPerPixel, &bytes))
        return UINT64_MAX;
    return bytes;
}

bool shrinkToAllocationBudget(uint32_t& width, uint32_t& height, uint64_t bytesPerPixel) {
    const uint64_t budget = graphicsAllocationBudget();
    if (bytesPerPixel == 0 || pictureBytes(width, height, bytesPerPixel) <= budget)
        return false;
    // Both sides scaled by one factor (in floating point: the exact product may not fit 64 bits).
    const double scale =
        std::sqrt(double(budget) / (double(width) * double(height) * double(bytesPerPixel)));
    uint32_t w = std::max<uint32_t>(1, uint32_t(double(width) * scale));
    uint32_t h = std::max<uint32_t>(1, uint32_t(double(height) * scale));
    // Rounding, or a side held at one pixel, may leave a little too much: the longer side gives
    // it up.
    if (pictureBytes(w, h, bytesPerPixel) > budget) {
        if (w >= h)
            w = uint32_t(std::max<uint64_t>(1, budget / (uint64_t(h) * bytesPerPixel)));
        else
            h = uint32_t(std::max<uint64_t>(1, budget / (uint64_t(w) * bytesPerPixel)));
    }
    width = w;
    height = h;
    return true;
}

}  // namespace velmo
