// Figures for a canvas's picture leaving as a data URL: toDataURL of a 4096 x 4096 2D canvas
// (64 MiB of pixels), which reads and encodes the picture a strip of rows at a time, beside the
// whole-picture path in the same run: getImageData of the whole canvas, then encodeDataUrl of
// those pixels. Each prints its wall time and how much it grew the process's peak resident memory
// (the kernel's high-water mark, reset before each), for a picture of noise (a PNG as large as
// the pixels) and one of flat bands (a PNG of a few kilobytes), and the ratios of the strip path
// to the whole one. Target: the strip path at most as slow, and its peak growth no more than the
// PNG and the data URL it answers plus a few mebibytes (the whole path holds the pixels on top).
// Run with MESA_GLES_VERSION_OVERRIDE=2.0.

#include <GLES2/gl2.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/runtime/graphics/GraphicsBenchHost.h"
#include "runtime/graphics/GLContext.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/canvas/Canvas2dContext.h"
#include "runtime/graphics/image/ImageEncoder.h"

using namespace velmo;

namespace {

constexpr int kSide = 4096;

using velmo::bench::wallMs;

using BenchHost = velmo::bench::GraphicsBenchHost;

// A line of /proc/self/status in KiB ("VmHWM:", "VmRSS:").
long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(strlen(field)));
    }
    return -1;
}

struct Figure {
    double ms = 0;
    double peakMiB = 0;
    size_t urlBytes = 0;
};

// Runs `encode` with the high-water mark reset to the resident memory of now.
template <class Encode>
Figure measure(Encode encode) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS:");
    Figure figure;
    const double start = wallMs();
    std::string url = encode();
    figure.ms = wallMs() - start;
    figure.peakMiB = double(statusKiB("VmHWM:") - before) / 1024.0;
    figure.urlBytes = url.size();
    return figure;
}

void paint(Canvas2dContext& ctx, bool noise) {
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    uint32_t seed = 12345;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        seed = seed * 1664525u + 1013904223u;
        const size_t row = i / (size_t(kSide) * 4);
        pixels[i] = noise ? uint8_t(seed >> 24) : uint8_t(row / 256 * 16);
        pixels[i + 1] = noise ? uint8_t(seed >> 16) : uint8_t(255 - row / 256 * 16);
        pixels[i + 2] = noise ? uint8_t(seed >> 8) : 128;
        pixels[i + 3] = 255;
    }
    ctx.putImageData(pixels.data(), pixels.size(), kSide, kSide, 0, 0, 0, 0, kSide, kSide);
}

}  // namespace

int main() {
    BenchHost host;
    host.window = std::make_unique<GLContext>(nullptr, GLContext::kWindowAttributes);
    {
        auto ctx = ObjectRef<Canvas2dContext>::adopt(new Canvas2dContext(nullptr));
        ctx->resize(kSide, kSide);
        printf("toDataURL of a %d x %d 2D canvas (%d MiB of pixels)\n", kSide, kSide,
               kSide * kSide * 4 >> 20);
        for (bool noise : {true, false}) {
            paint(*ctx, noise);
            ctx->toDataURL();  // the programs and the first read are made once
            const Figure strips = measure([&] { return ctx->toDataURL(); });
            const Figure whole = measure([&] {
                std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
                ctx->getImageData(0, 0, kSide, kSide, pixels.data());
                return encodeDataUrl(pixels.data(), kSide, kSide, false, kSide, kSide);
            });
            const char* picture = noise ? "noise" : "flat bands";
            printf("%-11s data URL %7.1f MiB\n", picture, double(strips.urlBytes) / (1 << 20));
            printf("  strips   %8.1f ms  peak +%7.1f MiB\n", strips.ms, strips.peakMiB);
            printf("  whole    %8.1f ms  peak +%7.1f MiB\n", whole.ms, whole.peakMiB);
            printf("  ratio strips / whole: time %.2f, peak growth %.2f\n", strips.ms / whole.ms,
                   whole.peakMiB > 0 ? strips.peakMiB / whole.peakMiB : 0.0);
        }
    }
    host.releaseOffscreenTarget();
    host.window.reset();
    return 0;
}
