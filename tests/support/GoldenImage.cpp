/*
 * Compares RGBA pictures with PNG goldens read through stb_image. matchesGolden either rewrites
 * the golden, when VELMO_UPDATE_GOLDENS is exactly "1", or defers to matchesReference.
 * matchesReference checks the largest channel difference per pixel, with an optional allowance for
 * pixels on the golden's edges. matchesBrowserFrame judges by peak signal-to-noise ratio over RGB,
 * or by the share of pixels beyond a tolerance. Both compares use loadGoldenFor for loading and
 * size checks, start their diff from a copy of the golden, and on failure write the actual and
 * diff pictures into golden-failures.
 */
#include "GoldenImage.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/eagl/EAGLCaptureBuffer.h"

namespace velmo::test {

namespace {

// Without VELMO_SOURCE_DIR the path is relative to the current directory.
std::string goldenPath(const std::string& name) {
    const char* source = getenv("VELMO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/golden/" + name;
}

// Creation errors are swallowed in ec; a folder that cannot be made only shows when the PNG write
// that follows fails.
std::string outputPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::current_path() / "golden-failures";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (dir / name).string();
}

// The largest channel difference between two pixels.
int pixelDelta(const Picture& a, size_t i, const Picture& b, size_t j) {
    int delta = 0;
    for (int c = 0; c < 4; ++c)
        delta = std::max(delta, std::abs(int(a.rgba[i + c]) - int(b.rgba[j + c])));
    return delta;
}

// The result's stream takes each value on its own, so a std::hex would not reach the number.
std::string hexPixel(uint32_t rgba) {
    // Zero-padded to eight digits, so red opaque prints "0xFF0000FF".
    char text[16];
    snprintf(text, sizeof text, "0x%08X", rgba);
    return text;
}

// Checks the pixel against its eight neighbours, skipping any outside the picture, so a corner
// pixel has three. Comparing with itself at dx = dy = 0 always gives 0.
bool onEdge(const Picture& picture, int x, int y, int tolerance) {
    const size_t at = (size_t(y) * size_t(picture.width) + size_t(x)) * 4;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= picture.width || ny >= picture.height)
                continue;
            if (pixelDelta(picture, at, picture, (size_t(ny) * size_t(picture.width) + size_t(nx)) * 4) > tolerance)
                return true;
        }
    }
    return false;
}

// Writes the actual picture and the diff beside the test's output; answers where, for a message.
std::string writeFailurePictures(const Picture& actual, const Picture& diff, const std::string& name) {
    // "flip.png" gives the stem "flip" and the file "flip.actual.png"; a name without a dot keeps
    // its whole text as the stem.
    std::string stem = name.substr(0, name.rfind('.'));
    std::string actualOut = outputPath(stem + ".actual.png");
    std::string diffOut = outputPath(stem + ".diff.png");
    platform::writeRGBAPNG(actualOut, actual.width, actual.height, actual.rgba.data());
    platform::writeRGBAPNG(diffOut, diff.width, diff.height, diff.rgba.data());
    return "actual " + actualOut + ", diff " + diffOut;
}

// The golden of that name, or the reason the picture cannot be compared with it.
::testing::AssertionResult loadGoldenFor(const Picture& actual, const std::string& name, Picture& golden) {
    std::string path = goldenPath(name);
    // loadPNG fails both for a missing file and for one stb_image cannot decode.
    if (!loadPNG(path, golden))
        return ::testing::AssertionFailure() << "no golden picture " << path;
    if (golden.width != actual.width || golden.height != actual.height) {
        std::string out = outputPath(name);
        // The actual picture goes into golden-failures under the golden's own name, so it can be
        // viewed or copied over the golden.
        platform::writeRGBAPNG(out, actual.width, actual.height, actual.rgba.data());
        return ::testing::AssertionFailure()
               << "size " << actual.width << "x" << actual.height << " but the golden is "
               << golden.width << "x" << golden.height << "; actual written to " << out;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

bool loadPNG(const std::string& path, Picture& picture) {
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb_image convert any source format to RGBA; channels receives
    // the file's own count, which is not used.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data)
        return false;
    picture.width = w;
    picture.height = h;
    picture.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

::testing::AssertionResult matchesGolden(const Picture& actual, const std::string& name,
                                         int tolerance, double edgeShare) {
    // Only the exact text "1" rewrites; "true" or "0" fall through to a compare.
    const char* update = getenv("VELMO_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        std::string path = goldenPath(name);
        // Writes straight into the source tree's golden path, replacing any file already there.
        if (!platform::writeRGBAPNG(path, actual.width, actual.height, actual.rgba.data()))
            return ::testing::AssertionFailure() << "cannot write golden " << path;
        return ::testing::AssertionSuccess() << "golden written";
    }
    return matchesReference(actual, name, tolerance, edgeShare);
}

::testing::AssertionResult matchesReference(const Picture& actual, const std::string& name,
                                            int tolerance, double edgeShare) {
    Picture golden;
    if (::testing::AssertionResult loaded = loadGoldenFor(actual, name, golden); !loaded)
        return loaded;
    // Starting from the golden lets unchanged pixels show as a dimmed golden.
    Picture diff = golden;
    int differing = 0, onEdges = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            size_t i = (size_t(y) * size_t(actual.width) + size_t(x)) * 4;
            int delta = pixelDelta(actual, i, golden, i);
            uint8_t* d = &diff.rgba[i];
            // This test runs before worst and differing are updated, so an allowed edge pixel
            // turns yellow and never counts as a plain difference. With edgeShare 0 every pixel
            // beyond tolerance turns red.
            if (delta > tolerance && edgeShare > 0 && onEdge(golden, x, y, tolerance)) {
                ++onEdges;
                d[0] = 255, d[1] = 255, d[2] = 0, d[3] = 255;
                continue;
            }
            worst = std::max(worst, delta);
            if (delta > tolerance) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
                d[0] = 255, d[1] = 0, d[2] = 0, d[3] = 255;
            } else {
                // Dims each colour to a third, so 200 becomes 66, and forces alpha to opaque so
                // the diff stays visible.
                d[0] /= 3, d[1] /= 3, d[2] /= 3, d[3] = 255;
            }
        }
    }
    // A 100x50 picture with edgeShare 0.005 allows 25 edge pixels, so a 26th fails.
    const double allowedOnEdges = edgeShare * double(actual.width) * double(actual.height);
    if (differing == 0 && double(onEdges) <= allowedOnEdges)
        return ::testing::AssertionSuccess();
    std::string written = writeFailurePictures(actual, diff, name);
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // The first differing pixel is found in row-major order, so it is the top-most, then left-most
    // one.
    if (differing > 0)
        failure << differing << " pixels differ from " << name << " by more than " << tolerance
                << " (largest " << worst << ", first at " << firstX << "," << firstY << ": "
                << hexPixel(actual.at(firstX, firstY)) << " for " << hexPixel(golden.at(firstX, firstY))
                << ")";
    // Edge pixels are reported only when there are more than allowed; up to the limit they stay
    // silent even when other pixels fail.
    if (double(onEdges) > allowedOnEdges)
        failure << (differing > 0 ? "; " : "") << onEdges << " pixels on edges differ from " << name
                << ", more than the " << allowedOnEdges << " allowed";
    return failure << "; " << written;
}

::testing::AssertionResult matchesBrowserFrame(const Picture& actual, const std::string& name,
                                               double minPsnr, int tolerance, double share) {
    Picture golden;
    if (::testing::AssertionResult loaded = loadGoldenFor(actual, name, golden); !loaded)
        return loaded;
    Picture diff = golden;
    double squares = 0;
    int beyond = 0;
    // Only the three colour channels are measured, and alpha is ignored.
    const size_t pixels = size_t(actual.width) * size_t(actual.height);
    for (size_t p = 0; p < pixels; ++p) {
        const size_t i = p * 4;
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(int(actual.rgba[i + c]) - int(golden.rgba[i + c]));
            squares += double(delta) * delta;
            worst = std::max(worst, delta);
        }
        uint8_t* d = &diff.rgba[i];
        if (worst > tolerance) {
            ++beyond;
            d[0] = 255, d[1] = 0, d[2] = 0, d[3] = 255;
        } else {
            d[0] /= 3, d[1] /= 3, d[2] /= 3, d[3] = 255;
        }
    }
    // MSE is taken over every colour sample. With MSE 6.5025, PSNR = 10·log10(65025/6.5025) = 40
    // dB. Identical or empty pictures give MSE 0 and an infinite PSNR, which passes.
    const double mse = pixels ? squares / (3.0 * double(pixels)) : 0;
    const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : INFINITY;
    const double beyondShare = pixels ? double(beyond) / double(pixels) : 0;
    char figures[160];
    snprintf(figures, sizeof figures, "PSNR %.2f dB (at least %.1f), %.3f %% of pixels beyond %d (at most %.3f %%)",
             psnr, minPsnr, beyondShare * 100, tolerance, share * 100);
    // Either measure alone is enough: a PSNR of 28 against a minimum of 30 still passes if 0.8 %
    // of pixels are beyond, with share 0.01.
    if (psnr >= minPsnr || beyondShare <= share)
        return ::testing::AssertionSuccess() << name << ": " << figures;
    return ::testing::AssertionFailure() << name << ": " << figures << "; "
                                         << writeFailurePictures(actual, diff, name);
}

}  // namespace velmo::test
