#include "platform/uikit/ImageResampling.h"

#include <pixman.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <vector>

namespace velmo::platform {

namespace {

// Each target pixel's weights are computed at 1/128 pixel steps: measured on the loading picture
// against an exact Mitchell-Netravali resize, coarser steps are off by up to 5 levels (4 bits) or
// 2 levels (6 bits) near sharp edges, 7 bits by 1.
constexpr int kSubsampleBits = 7;
// Shrinking by more than this (a large picture shown as an icon) averages this many source pixels
// a step and no more, as cairo does: the kernel grows with the factor.
constexpr double kWidestFilterScale = 16.0;

// The kernels of one axis, for `scale` source pixels a target pixel.
struct AxisFilter {
    pixman_kernel_t reconstruct;
    pixman_kernel_t sample;
    double scale;
};
AxisFilter axisFilter(double scale) {
    if (scale > 1)  // shrinking: the Mitchell-Netravali kernel over the pixels a target pixel covers
        return {PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_CUBIC, std::min(scale, kWidestFilterScale)};
    if (scale < 1)  // enlarging: straight lines between source pixels
        return {PIXMAN_KERNEL_LINEAR, PIXMAN_KERNEL_IMPULSE, 1};
    // The axis keeps its size: each target pixel is the source pixel under it. (Two impulses
    // would make a kernel of no weight at all.)
    return {PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, 1};
}

// One composite of `source` onto `target` (OVER nothing: SRC), scaled and filtered; false when
// pixman cannot take the sizes.
bool scaleOnto(const uint32_t* source, int sourceWidth, int sourceHeight, bool opaque, uint32_t* target,
               int targetWidth, int targetHeight, bool separable) {
    pixman_image_t* from = pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, sourceWidth,
                                                    sourceHeight, const_cast<uint32_t*>(source), sourceWidth * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, targetWidth, targetHeight, target, targetWidth * 4);
    if (!from || !to) {
        if (from)
            pixman_image_unref(from);
        if (to)
            pixman_image_unref(to);
        return false;
    }
    double sx = double(sourceWidth) / targetWidth, sy = double(sourceHeight) / targetHeight;
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    pixman_image_set_transform(from, &scale);
    pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
    if (separable) {
        AxisFilter x = axisFilter(sx), y = axisFilter(sy);
        int count = 0;
        pixman_fixed_t* parameters = pixman_filter_create_separable_convolution(
            &count, pixman_double_to_fixed(x.scale), pixman_double_to_fixed(y.scale), x.reconstruct, y.reconstruct,
            x.sample, y.sample, kSubsampleBits, kSubsampleBits);
        pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, parameters, count);
        free(parameters);
    } else {
        pixman_image_set_filter(from, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, targetWidth, targetHeight);
    pixman_image_unref(from);
    pixman_image_unref(to);
    return true;
}

}  // namespace

bool resampleImage(const uint32_t* source, int sourceWidth, int sourceHeight, bool opaque, uint32_t* target,
                   int targetWidth, int targetHeight) {
    assert(sourceWidth > 0 && sourceHeight > 0 && targetWidth > 0 && targetHeight > 0);
    // Pixman's transforms are 16.16 fixed point: a factor of 32768 or more does not fit.
    if (sourceWidth / targetWidth >= 32768 || sourceHeight / targetHeight >= 32768)
        return false;
    // Enlarging both ways is bilinear, which pixman does fast in one pass.
    if (targetWidth >= sourceWidth && targetHeight >= sourceHeight)
        return scaleOnto(source, sourceWidth, sourceHeight, opaque, target, targetWidth, targetHeight, false);
    // Otherwise one axis after the other: pixman's convolution visits every weight of the
    // two-dimensional kernel, so two passes cost the sum of the widths rather than the product.
    if (targetWidth == sourceWidth || targetHeight == sourceHeight)
        return scaleOnto(source, sourceWidth, sourceHeight, opaque, target, targetWidth, targetHeight, true);
    std::vector<uint32_t> across(size_t(targetWidth) * size_t(sourceHeight));
    return scaleOnto(source, sourceWidth, sourceHeight, opaque, across.data(), targetWidth, sourceHeight, true) &&
           scaleOnto(across.data(), targetWidth, sourceHeight, opaque, target, targetWidth, targetHeight, true);
}

}  // namespace velmo::platform
