#pragma once
// Video fixtures made by the ffmpeg CLI at test time: a clip of one colour after another, with a
// tone or without sound, and the pictures' colour checks.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "AudioTestSupport.h"

namespace velmo::test {

// `colours` (ffmpeg colour names), `secondsEach` apiece, `size` ("64x64") at 25 pictures a
// second in H.264; with `toneHz` > 0 a tone of that pitch in AAC (44.1 kHz stereo) under it all.
inline bool makeColourClip(const std::string& path, const std::vector<std::string>& colours, double secondsEach,
                           const std::string& size, double toneHz) {
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    std::string concat;
    for (size_t i = 0; i < colours.size(); ++i) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "color=c=" + colours[i] + ":s=" + size + ":r=25:d=" + std::to_string(secondsEach)});
        concat += "[" + std::to_string(i) + ":v]";
    }
    if (toneHz > 0)
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=" + std::to_string(toneHz) + ":sample_rate=44100:duration=" +
                                     std::to_string(secondsEach * double(colours.size()))});
    concat += "concat=n=" + std::to_string(colours.size()) + ":v=1:a=0[v]";
    args.insert(args.end(), {"-filter_complex", concat, "-map", "[v]"});
    if (toneHz > 0)
        args.insert(args.end(), {"-map", std::to_string(colours.size()) + ":a", "-c:a", "aac", "-ac", "2"});
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "ultrafast", path});
    return runTool(args);
}

// Whether the RGBA pixel is within `tolerance` of the colour 0xRRGGBB on each channel.
inline bool nearColour(const uint8_t* rgba, uint32_t rgb, int tolerance = 2) {
    int want[3] = {int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF};
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int(rgba[c]) - want[c]) > tolerance)
            return false;
    }
    return true;
}

}  // namespace velmo::test
