// 10,000 moving sprites of one atlas, drawn two ways by the program itself, headless on the
// real clock: through the display list (sprites_displaylist.js: the writer, the hand-over and
// parse, the frame's build and execution) and through a minimal batched renderer in script on
// the WebGL bindings (sprites_webgl.js). Prints each side's milliseconds per frame (GL
// completion apart, measured by a one-pixel read) and whether frame 100 of both is one picture
// (at most 2 per channel apart).
//
// Usage: displaylist_sprites_bench <velmo> <folder of the two scripts>
// On llvmpipe the GL calls themselves rasterise; on a shared machine compare the two sides of one
// run, not absolute figures.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GoldenImage.h"

namespace {

std::string runSide(const std::string& velmo, const std::string& script, const std::string& picture,
                    const std::string& home) {
    std::string command = "VELMO_HOME='" + home + "' MESA_GLES_VERSION_OVERRIDE=2.0 '" + velmo +
                          "' --headless --real-clock --size 320x240 --scale 1 --option nativeRender=1" +
                          " --entry-script '" + script + "' --frames 100 --dump-frame 100:'" + picture + "' 2>&1";
    std::string figures;
    if (FILE* out = popen(command.c_str(), "r")) {
        char line[4096];
        while (fgets(line, sizeof line, out)) {
            const char* found = strstr(line, "BENCH ");
            if (found)
                figures += found + 6;
        }
        pclose(out);
    }
    return figures.empty() ? "no figures (the run failed)\n" : figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: displaylist_sprites_bench <velmo> <folder of the two scripts>\n");
        return 2;
    }
    std::string velmo = argv[1], folder = argv[2];
    std::filesystem::path home = std::filesystem::temp_directory_path() / "velmo_sprites_bench";
    std::filesystem::create_directories(home);
    std::string listPicture = (home / "displaylist.png").string(), glPicture = (home / "webgl.png").string();
    printf("%s", runSide(velmo, folder + "/sprites_displaylist.js", listPicture, home.string()).c_str());
    printf("%s", runSide(velmo, folder + "/sprites_webgl.js", glPicture, home.string()).c_str());
    velmo::test::Picture a, b;
    if (!velmo::test::loadPNG(listPicture, a) || !velmo::test::loadPNG(glPicture, b) || a.width != b.width ||
        a.height != b.height) {
        printf("pictures: missing or of different sizes\n");
        return 1;
    }
    size_t differ = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > 2) {
                ++differ;
                break;
            }
        }
    }
    printf("pictures: %zu of %d pixels differ by more than 2 per channel\n", differ, a.width * a.height);
    std::filesystem::remove_all(home);
    return 0;
}
