// The first-draw cost of an image: what the runtime does when a 1024 × 1024 picture is first
// uploaded (decode to RGBA, premultiply, glTexImage2D until GL has it), beside
// stbi_load_from_memory of the same bytes (Debian's libstb, the decoder alone), in the same run,
// for a PNG and a JPEG of one photo-like picture (smooth shapes under fine noise). The target is
// at most 1.3 × the bare decode. Each case reports its fastest iteration (load on a shared
// machine only ever adds time); the ratios are printed at the end.
//
//   MESA_GLES_VERSION_OVERRIDE=2.0 ./build/bench/runtime/graphics/image/bench_image_first_draw

#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/eagl/CAEAGLLayer.h"
#include "platform/eagl/EAGLCaptureBuffer.h"
#include "runtime/core/ByteBuffer.h"
#include "runtime/core/ScreenMetrics.h"
#include "runtime/graphics/GLStateShadow.h"
#include "runtime/graphics/GraphicsHost.h"
#include "runtime/graphics/image/ImageDecoder.h"
#include "runtime/graphics/image/ImageEncoder.h"
#include "runtime/graphics/image/PngCodec.h"
#include "runtime/graphics/webgl/ImageCache.h"
#include "runtime/ios/IOSWindowGLContext.h"

namespace velmo {
namespace {

// Builds one synthetic 1024 x 1024 RGBA picture, encodes it as PNG in memory and as JPEG through a
// temporary file, and makes a GL context current with a texture bound, all once, in a lazily built
// fixture. BM_StbLoad and BM_FirstDraw time each iteration themselves and keep only the fastest
// per case in gFastest. main builds the fixture before any benchmark runs, so its cost stays
// outside every timing, then prints the per-format ratios from gFastest.
constexpr int kSide = 1024;

// Answers the GraphicsHost queries with the fixture's window context and Page mode.
class BenchHost : public GraphicsHost {
public:
    GLContext* windowGLContext() override { return window.get(); }
    RuntimeMode runtimeMode() const override { return RuntimeMode::Page; }
    std::unique_ptr<IOSWindowGLContext> window;
};

// The layer gets its bounds, scale and present target before the context attaches it, and the
// context is current before genTexture. The texture is left bound to GL_TEXTURE_2D for the uploads
// in BM_FirstDraw.
struct Fixture {
    platform::CAEAGLLayer layer;
    platform::EAGLCaptureBuffer screen;
    BenchHost host;
    GLuint texture = 0;
    std::string png, jpeg;

    Fixture() {
        layer.setBounds(16, 16);
        layer.setContentsScale(1);
        layer.setPresentTarget(&screen);
        ScreenMetrics::setViewSize(1, 16, 16);
        host.window = std::make_unique<IOSWindowGLContext>();
        host.window->makeCurrent();
        host.window->attachLayerSurface(&layer);
        texture = GLStateShadow::genTexture();
        GLStateShadow::bindTexture(GL_TEXTURE_2D, texture);

        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        uint32_t seed = 12345;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // seed >> 28 is 0..15, so noise runs from -8 to 7 and is added to every colour
                // channel.
                int noise = int(seed >> 28) - 8;
                double r = std::hypot(x - 400.0, y - 500.0), a = std::atan2(y - 300.0, x - 700.0);
                uint8_t* p = &rgba[(size_t(y) * kSide + x) * 4];
                p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(r / 40)) + noise, 0, 255));
                p[1] = uint8_t(std::clamp(int(x / 4 + 20 * std::cos(a * 5)) + noise, 0, 255));
                p[2] = uint8_t(std::clamp(int(y / 4) + noise, 0, 255));
                // Opaque inside radius 300 of (400, 500); outside, alpha is 160 + (x & 63), so
                // 160..223, which leaves premultiplying real work to do.
                p[3] = uint8_t(r < 300 ? 255 : 160 + (x & 63));
            }
        }
        ByteBuffer encoded = PngWriter::encode(false, rgba.data(), kSide, kSide);
        png.assign(reinterpret_cast<const char*>(encoded.data()), size_t(encoded.size()));
        // The JPEG is only reachable through a file: it is written, read back in 64 KiB chunks,
        // then removed. If fopen fails, jpeg stays empty.
        std::string path = "/tmp/velmo-bench-first-draw.jpg";
        saveImageFile(path, rgba.data(), kSide, kSide, false, kSide, kSide, 4, true, 90);
        if (FILE* f = fopen(path.c_str(), "rb")) {
            char buffer[65536];
            for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
                jpeg.append(buffer, n);
            fclose(f);
        }
        remove(path.c_str());
    }
};

Fixture& fixture() {
    // Function-local static: built on the first call only, and shared by every caller.
    static Fixture f;
    return f;
}

// 0 selects the PNG; any other argument selects the JPEG.
const std::string& bytes(int which) { return which == 0 ? fixture().png : fixture().jpeg; }

std::map<std::string, double> gFastest;  // seconds

// The first time for a name is inserted as is; later times only lower it. For example, 0.012 then
// 0.010 leaves 0.010.
void record(const std::string& name, double seconds) {
    auto [it, added] = gFastest.emplace(name, seconds);
    if (!added)
        it->second = std::min(it->second, seconds);
}

void BM_StbLoad(benchmark::State& state) {
    const std::string& data = bytes(int(state.range(0)));
    // Each iteration is timed with steady_clock around the call, apart from the library's own
    // mean. Requesting 4 channels gives RGBA, matching the first draw.
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int w, h, n;
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(data.data()),
                                                int(data.size()), &w, &h, &n, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        record(std::string("stb ") + (state.range(0) ? "jpeg" : "png"), took.count());
    }
}

void BM_FirstDraw(benchmark::State& state) {
    const std::string& data = bytes(int(state.range(0)));
    // Built before the loop, so construction stays out of the timing and the context is current
    // for the uploads.
    fixture();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int32_t w = 0, h = 0;
        ByteBuffer pixels = decodeImagePixels(data.data(), data.size(), w, h, GL_UNSIGNED_BYTE, 4,
                                              true, false);
        uploadTexImage(GL_TEXTURE_2D, 0, GL_RGBA, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Waits for GL to finish, so the time includes the upload reaching GL and not just its
        // queuing.
        glFinish();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        record(std::string("first draw ") + (state.range(0) ? "jpeg" : "png"), took.count());
    }
}

// Arg 0 is the PNG and Arg 1 the JPEG; each case runs for at least 2 seconds.
BENCHMARK(BM_StbLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    velmo::fixture();
    std::printf("1024 x 1024: PNG %zu bytes, JPEG %zu bytes\n", velmo::fixture().png.size(),
                velmo::fixture().jpeg.size());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nfastest iterations (target: first draw at most 1.3 x the bare decode)\n");
    for (const char* kind : {"png", "jpeg"}) {
        // operator[] yields 0 for a case that did not run. The stb > 0 test then prints a ratio of
        // 0.00 rather than dividing by zero.
        double stb = velmo::gFastest[std::string("stb ") + kind];
        double draw = velmo::gFastest[std::string("first draw ") + kind];
        std::printf("  %-4s  stbi_load_from_memory %7.2f ms  decode+premultiply+upload %7.2f ms"
                    "  %.2fx\n",
                    kind, stb * 1e3, draw * 1e3, stb > 0 ? draw / stb : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
