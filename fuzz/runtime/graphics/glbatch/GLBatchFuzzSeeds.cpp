// Writes the glbatch fuzzer's seed corpus: the streams of the executor's tests (after the
// context select the fuzzer adds, and a first byte choosing WebGL or 2D), one file each.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives a float's bit pattern as a word, so float arguments sit in a seed's stream as the executor
// reads them; for example, f(1) is 0x3F800000.
uint32_t f(float value) {
    return std::bit_cast<uint32_t>(value);
}

// One seed file: name is its file name in the folder, canvas2d sets its first byte and words
// follow that byte.
struct Seed {
    const char* name;
    bool canvas2d;
    std::vector<uint32_t> words;
};

}  // namespace

// Takes exactly one argument, the folder, and exits with 2 otherwise; it exits with 1 at the first
// file that cannot be opened, leaving the seeds before it written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glbatch_fuzz_seeds <folder>\n");
        return 2;
    }
    const Seed seeds[] = {
        {"clear", false, {13, f(1), f(0), f(0), f(1), 12, 0x4000, 12, 0x100}},
        {"unknown", false, {999, 12, 0x4000}},
        {"create_bind", false, {90, 1, 3, 0x8892, 1, 3, 0x8892, 0, 91, 2, 4, 0x8D40, 2, 78, 0}},
        {"program", false, {94, 3, 0x8B31, 94, 4, 0x8B30, 92, 5, 2, 5, 3, 2, 5, 4, 45, 5, 78, 5,
                            98, 5, 0, 0x00000070}},
        {"texture", false, {95, 6, 6, 0x0DE1, 6, 96, 0x0DE1, 0, 0x1908, 0x1908, 0x1401, 1, 26, 6,
                            26, 1234}},
        // Copies from source rectangles at the edges of an int, into a bound texture.
        {"copy_edges", false, {95, 6, 6, 0x0DE1, 6, 18, 0x0DE1, 0, 0x1908, 0x7FFFFFFF, 0, 4, 4, 0,
                               19, 0x0DE1, 0, 0, 0, 0x80000000, 0x80000000, 2, 2, 18, 0x0DE1, 0,
                               0x1908, 0xFFFFFFFE, 0x7FFFFFF0, 8, 8, 0}},
        {"uniforms", false, {71, 0, f(1), f(2), f(3), f(4), 77, 0, 0, f(1), f(0), f(0), f(0), f(0),
                             f(1), f(0), f(0), f(0), f(0), f(1), f(0), f(0), f(0), f(0), f(1)}},
        {"draw", false, {33, 4, 0, 3, 34, 4, 6, 0x1403, 0}},
        {"fill_text", true, {3039, f(1), f(2), 0x00636261, 3039, f(1), f(2), 0x64636261, 0}},
        {"draw_image", true, {3027, 5, 1, f(0), f(0), f(4), f(4), 3027, 9, 2, f(0), f(0), f(1),
                              f(1), f(0), f(0), f(8), f(8), 3027, 3, 77, f(1), f(1)}},
        {"paths", true, {3011, 3013, f(1), f(1), 3014, f(8), f(8), 3020, f(4), f(4), f(3), f(0),
                         f(6), 1, 3029, 0xFF0000FF, 3015, 3030, f(0.5f), 3017}},
        {"state", true, {3006, 3002, f(2), f(2), 3001, f(1), 3005, f(1), 0, 0, f(1), 0, 0, 3007,
                         3025, 0x746E6563, 0x00007265, 3036, f(0), f(0), f(4), f(4)}},
        {"truncated", true, {3039, f(1), f(2), 0x41414141}},
    };
    for (const Seed& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.name;
        // Opened with "wb", so a rerun into the same folder replaces each seed rather than
        // appending to it.
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 1;
        // The fuzzer reads only bit 0 of this byte: 1 selects the 2D context, 0 the WebGL one.
        unsigned char choice = seed.canvas2d ? 1 : 0;
        std::fwrite(&choice, 1, 1, file);
        // Words go out in host byte order, the order the fuzzer's memcpy reads them back in; each
        // file is 1 + 4n bytes, so no seed ends in a partial word.
        std::fwrite(seed.words.data(), 4, seed.words.size(), file);
        std::fclose(file);
    }
    return 0;
}
