#pragma once
// PNG files of every layout the decoders must expand, written with libpng itself (so the test
// does not encode with the code it checks), and the RGBA picture each one must decode to.

#include <cstdint>
#include <string>
#include <vector>

namespace velmo::test {

struct PngCase {
    std::string name;
    std::vector<uint8_t> file;       // the encoded PNG
    int width = 0, height = 0;
    std::vector<uint8_t> expected;   // RGBA, top row first
    bool sixteenBit = false;
};

// RGBA, RGB, RGB with a colour key, grey, grey 2-bit, grey and alpha, palette, palette with
// transparency, 16-bit RGBA, Adam7-interlaced RGBA.
std::vector<PngCase> pngLayoutCases();

// Writes an RGBA picture as a plain 8-bit RGBA PNG with libpng.
std::vector<uint8_t> encodeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba);

// The bytes of a file in tests/data/images (VELMO_TEST_DATA); empty when missing.
std::vector<uint8_t> imageFixture(const std::string& name);

}  // namespace velmo::test
