#pragma once
// The three stb libraries the image code uses, compiled once, inside this library, with every
// stb function private to StbCodecs.cpp: stb_image (header probes and decoding of GIF and BMP,
// the only formats it is built with), stb_image_write (the JPEG writer) and stb_image_resize (the
// resampler of data URLs and image files).
//
// Why private: other libraries of the program link Debian's libstb.so, which exports the same
// names. With ours internal, neither copy can stand in for the other, and sanitizer builds
// instrument the copy the runtime decodes with.
//
// stb keeps its failure reason per thread, so header probes may run on several pool workers at
// once. The JPEG writer's flip switch is process-wide: writeJpeg sets it for one write only, on
// the main thread. Buffers handed out come from malloc; give them back with free.

#include <cstdint>
#include <cstdio>

namespace velmo::stb {

struct ImageInfo {
    int width = 0;
    int height = 0;
    int channels = 0;  // what the file holds: 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
};

// Reads only the header. False (with failureReason) when the bytes are no picture stb reads,
// or more than stb can address (2 GiB).
bool infoFromMemory(const void* bytes, uint64_t length, ImageInfo& info);
// Decodes to 8 bits per channel, converted to `channels` (1 to 4). Null on failure.
uint8_t* loadFromMemory(const void* bytes, uint64_t length, int channels, int& width,
                        int& height);
// The reason of this thread's last failure.
const char* failureReason();

// Writes a baseline JPEG of quality 1 to 100 through fwrite; `flip` writes the rows bottom up.
// False when stb refuses the arguments.
bool writeJpeg(FILE* file, int width, int height, int channels, const uint8_t* pixels,
               int quality, bool flip);
// Resamples 8-bit pixels of `channels` channels into a new outWidth × outHeight buffer (stb's
// default filters). Null when the arguments are refused or memory runs out.
uint8_t* resize(const uint8_t* pixels, int width, int height, int outWidth, int outHeight,
                int channels);

}  // namespace velmo::stb
