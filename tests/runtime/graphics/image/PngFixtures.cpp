/*
 * Builds PNG files in memory with libpng and pairs each with the RGBA picture a decoder should
 * produce from it. writePng is the single writer: it takes a Layout for the header fields and any
 * palette or transparency chunk, plus rows already packed as libpng takes them, and appends every
 * output chunk to a vector through a write callback. pngLayoutCases derives both the rows and the
 * expected RGBA of most layouts from the same 4 × 3 pattern, so the two cannot drift apart.
 * encodeRgbaPng is the plain 8-bit RGBA path used by other tests. imageFixture reads stored
 * picture files instead.
 */
#include "PngFixtures.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace velmo::test {

namespace {

// Header fields plus optional transparency. palette feeds PLTE and paletteAlpha a tRNS of
// per-entry alphas, while key becomes a tRNS colour key only when colourKey is set.
struct Layout {
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;
    bool colourKey = false;
    png_color_16 key{};
};

// libpng's write callback. The io pointer is the vector handed to png_set_write_fn, and each chunk
// is appended to it in order.
void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// rows: each row's packed bytes as libpng takes them.
std::vector<uint8_t> writePng(int width, int height, const Layout& layout,
                              const std::vector<std::vector<uint8_t>>& rows) {
    // rows must hold one packed row per line of the picture, sized for the layout's colour type
    // and bit depth.
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reads the pixels through these pointers, so rows must outlive the write.
    std::vector<png_bytep> pointers;
    for (const auto& row : rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    // libpng reports an error by jumping back here. The structs are freed and an empty vector is
    // returned, which a case then carries as its file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), layout.bitDepth,
                 layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Palette entries go in only when given, and palette layouts need them.
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()),
                     nullptr);
    // A colour key has no per-entry alphas, so that list is null with a count of 0.
    if (layout.colourKey) {
        png_color_16 key = layout.key;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // png_write_image takes the full rows even for an interlaced layout; libpng builds the Adam7
    // passes from them.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Twelve pixels with every kind of channel value, 4 × 3.
const std::vector<uint8_t> kPattern = {
    255, 0,   0,   255, 0,   255, 0,   128, 0,   0,   255, 0,   255, 255, 255, 255,
    10,  20,  30,  40,  200, 100, 50,  255, 0,   0,   0,   255, 128, 128, 128, 64,
    1,   2,   3,   4,   250, 240, 230, 220, 77,  150, 29,  255, 33,  66,  99,  132,
};
// The pattern's size: 4 pixels wide, 3 rows high.
constexpr int kW = 4, kH = 3;

// Encodes rows with layout and pairs the file with the RGBA expected; a failed write leaves the
// file empty.
PngCase makeCase(const std::string& name, const Layout& layout, int w, int h,
                 const std::vector<std::vector<uint8_t>>& rows, std::vector<uint8_t> expected) {
    PngCase c;
    c.name = name;
    c.file = writePng(w, h, layout, rows);
    c.width = w;
    c.height = h;
    c.expected = std::move(expected);
    return c;
}

}  // namespace

// rgba must hold at least width * height * 4 bytes, cut into rows of width * 4 bytes from the top.
std::vector<uint8_t> encodeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < height; ++y)
        rows.emplace_back(rgba.begin() + y * width * 4, rgba.begin() + (y + 1) * width * 4);
    return writePng(width, height, Layout{}, rows);
}

std::vector<PngCase> pngLayoutCases() {
    std::vector<PngCase> cases;
    // Points at the four bytes of pattern pixel i.
    auto pixel = [](int i) { return &kPattern[size_t(i) * 4]; };

    {  // RGBA, 8 bits
        // The rows are straight slices of the pattern, so the expected picture is the pattern
        // itself.
        std::vector<std::vector<uint8_t>> rows;
        for (int y = 0; y < kH; ++y)
            rows.emplace_back(kPattern.begin() + y * kW * 4, kPattern.begin() + (y + 1) * kW * 4);
        cases.push_back(makeCase("rgba", Layout{}, kW, kH, rows, kPattern));
    }
    {  // RGB, and RGB with the second pixel's colour as the transparent key
        std::vector<std::vector<uint8_t>> rows(kH);
        std::vector<uint8_t> opaque, keyed;
        for (int i = 0; i < kW * kH; ++i) {
            const uint8_t* p = pixel(i);
            // Row i / kW gets each pixel's first three bytes, with alpha dropped. The plain case
            // therefore expects 255 everywhere, and the keyed case expects 0 at pixel 1 only.
            rows[size_t(i / kW)].insert(rows[size_t(i / kW)].end(), p, p + 3);
            opaque.insert(opaque.end(), {p[0], p[1], p[2], 255});
            keyed.insert(keyed.end(), {p[0], p[1], p[2], uint8_t(i == 1 ? 0 : 255)});
        }
        Layout rgb;
        rgb.colorType = PNG_COLOR_TYPE_RGB;
        cases.push_back(makeCase("rgb", rgb, kW, kH, rows, opaque));
        rgb.colourKey = true;
        // The key 0, 255, 0 matches no pattern colour but pixel 1's, so only that pixel turns
        // transparent.
        rgb.key.red = 0;
        rgb.key.green = 255;
        rgb.key.blue = 0;
        cases.push_back(makeCase("rgb colour key", rgb, kW, kH, rows, keyed));
    }
    {  // grey, and grey with alpha
        std::vector<std::vector<uint8_t>> grey(kH), greyAlpha(kH);
        std::vector<uint8_t> greyRgba, greyAlphaRgba;
        for (int i = 0; i < kW * kH; ++i) {
            // g runs from 0 to 220 in steps of 20 and a from 255 down to 35, so neither wraps.
            auto g = uint8_t(i * 20), a = uint8_t(255 - i * 20);
            grey[size_t(i / kW)].push_back(g);
            greyAlpha[size_t(i / kW)].insert(greyAlpha[size_t(i / kW)].end(), {g, a});
            greyRgba.insert(greyRgba.end(), {g, g, g, 255});
            greyAlphaRgba.insert(greyAlphaRgba.end(), {g, g, g, a});
        }
        Layout layout;
        layout.colorType = PNG_COLOR_TYPE_GRAY;
        cases.push_back(makeCase("grey", layout, kW, kH, grey, greyRgba));
        layout.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        cases.push_back(makeCase("grey alpha", layout, kW, kH, greyAlpha, greyAlphaRgba));
    }
    {  // grey at 2 bits: four pixels a byte, first pixel in the high bits
        std::vector<std::vector<uint8_t>> rows(kH);
        std::vector<uint8_t> expected;
        for (int y = 0; y < kH; ++y) {
            uint8_t packed = 0;
            for (int x = 0; x < kW; ++x) {
                // For example, row 1 holds values 1, 2, 3 and 0, packed as 01 10 11 00 = 0x6C.
                // Multiplying by 85 spreads 0..3 over 0, 85, 170 and 255.
                int v = (x + y) % 4;
                packed = uint8_t(packed | v << (6 - 2 * x));
                auto g = uint8_t(v * 85);
                expected.insert(expected.end(), {g, g, g, 255});
            }
            rows[size_t(y)].push_back(packed);
        }
        Layout layout;
        layout.colorType = PNG_COLOR_TYPE_GRAY;
        layout.bitDepth = 2;
        cases.push_back(makeCase("grey 2-bit", layout, kW, kH, rows, expected));
    }
    {  // palette of the first four colours, without and with transparency
        Layout layout;
        layout.colorType = PNG_COLOR_TYPE_PALETTE;
        for (int i = 0; i < 4; ++i)
            layout.palette.push_back({pixel(i)[0], pixel(i)[1], pixel(i)[2]});
        std::vector<std::vector<uint8_t>> rows(kH);
        std::vector<uint8_t> opaque, translucent;
        const uint8_t alphas[4] = {255, 128, 0, 200};
        for (int i = 0; i < kW * kH; ++i) {
            // The index cycles 0, 3, 2, 1, so every palette entry appears on each row.
            int index = (i * 3) % 4;
            rows[size_t(i / kW)].push_back(uint8_t(index));
            const png_color& c = layout.palette[size_t(index)];
            opaque.insert(opaque.end(), {c.red, c.green, c.blue, 255});
            translucent.insert(translucent.end(), {c.red, c.green, c.blue, alphas[index]});
        }
        cases.push_back(makeCase("palette", layout, kW, kH, rows, opaque));
        // The same rows again, now with the alphas as a tRNS chunk, entry by entry.
        layout.paletteAlpha.assign(alphas, alphas + 4);
        cases.push_back(makeCase("palette tRNS", layout, kW, kH, rows, translucent));
    }
    {  // RGBA at 16 bits: the low bytes must not show
        std::vector<std::vector<uint8_t>> rows(kH);
        for (int i = 0; i < kW * kH; ++i) {
            // Each 16-bit sample is written high byte first: the pattern byte, then 0x5A + c. A
            // decoder that keeps the high byte returns the pattern exactly, and any leak of the
            // low byte shows.
            for (int c = 0; c < 4; ++c)
                rows[size_t(i / kW)].insert(rows[size_t(i / kW)].end(),
                                            {pixel(i)[c], uint8_t(0x5A + c)});
        }
        Layout layout;
        layout.bitDepth = 16;
        cases.push_back(makeCase("rgba 16-bit", layout, kW, kH, rows, kPattern));
        cases.back().sixteenBit = true;
    }
    {  // Adam7: 9 × 9, so that every pass has pixels
        const int n = 9;
        std::vector<std::vector<uint8_t>> rows(n);
        std::vector<uint8_t> expected;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // The values stay in range: x * 28 reaches 224, x * y * 3 reaches 192, and 255 - x
                // - y falls only to 239.
                std::vector<uint8_t> p = {uint8_t(x * 28), uint8_t(y * 28), uint8_t(x * y * 3),
                                          uint8_t(255 - x - y)};
                rows[size_t(y)].insert(rows[size_t(y)].end(), p.begin(), p.end());
                expected.insert(expected.end(), p.begin(), p.end());
            }
        }
        Layout layout;
        layout.interlaced = true;
        cases.push_back(makeCase("rgba interlaced", layout, n, n, rows, expected));
    }
    return cases;
}

std::vector<uint8_t> imageFixture(const std::string& name) {
    // VELMO_TEST_DATA names the data root; without it, paths resolve from the current directory.
    const char* root = getenv("VELMO_TEST_DATA");
    std::ifstream in(std::string(root ? root : ".") + "/images/" + name, std::ios::binary);
    // A missing or unreadable file leaves the stream failed, so the vector comes back empty.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace velmo::test
