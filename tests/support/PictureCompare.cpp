/*
 * Compares a picture drawn here with a reference and paints a diff picture of the result. The
 * reference is taken by value and premultiplied in place first, so both sides hold the same alpha
 * form. Then each pixel's largest channel difference is measured and the worst is kept. Pixels
 * beyond the tolerance are counted, and a contrast test on the reference's 3 x 3 neighbourhood
 * sorts them into edge and off-edge.
 */
#include "PictureCompare.h"

#include <algorithm>
#include <cstdlib>

namespace velmo::test {

PictureComparison comparePictures(const Picture& ours, Picture reference, Picture& diff,
                                  int tolerance, int edgeContrast) {
    // Premultiplies each colour channel by alpha, rounding to nearest: 200 at alpha 128 gives
    // (25600 + 127) / 255 = 100. Alpha itself is left unchanged.
    for (size_t i = 0; i < reference.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            reference.rgba[i + c] =
                uint8_t((int(reference.rgba[i + c]) * int(reference.rgba[i + 3]) + 127) / 255);
    auto channel = [&](const Picture& p, int x, int y, int c) {
        return int(p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4 + size_t(c)]);
    };
    auto onEdge = [&](int x, int y) {
        for (int c = 0; c < 4; ++c) {
            int lo = 255, hi = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    // Clamping repeats the border pixels, so a pixel on the picture's edge tests
                    // its neighbourhood without reading outside the buffer.
                    int nx = std::clamp(x + dx, 0, reference.width - 1);
                    int ny = std::clamp(y + dy, 0, reference.height - 1);
                    int v = channel(reference, nx, ny, c);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            if (hi - lo > edgeContrast)
                return true;
        }
        return false;
    };
    PictureComparison result;
    diff = reference;
    for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
            int delta = 0;
            for (int c = 0; c < 4; ++c)
                delta = std::max(delta, std::abs(channel(ours, x, y, c) - channel(reference, x, y, c)));
            result.worst = std::max(result.worst, delta);
            uint8_t* d = &diff.rgba[(size_t(y) * size_t(diff.width) + size_t(x)) * 4];
            if (delta <= tolerance) {
                // A matching pixel keeps a third of the reference's colour and is made opaque, so
                // the coloured differing pixels stand out against it.
                d[0] /= 3, d[1] /= 3, d[2] /= 3, d[3] = 255;
                continue;
            }
            result.differing++;
            bool edge = onEdge(x, y);
            // The post-increment is zero only for the first off-edge pixel, so firstOffEdgeX/Y
            // hold the first one in row order.
            if (!edge && result.offEdge++ == 0) {
                result.firstOffEdgeX = x;
                result.firstOffEdgeY = y;
            }
            d[0] = edge ? 255 : 0, d[1] = edge ? 160 : 0, d[2] = edge ? 0 : 255, d[3] = 255;
        }
    return result;
}

}  // namespace velmo::test
