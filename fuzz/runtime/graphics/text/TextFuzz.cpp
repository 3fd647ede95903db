// Any bytes must load, shape, measure, cut and rasterise without a crash, a leak or undefined
// behaviour. The first byte picks the way:
//   0: the bytes are a font file in the game's folder, loaded with loadFontFile and, when that
//      gives a name, drawn from by a text in it;
//   1: the bytes are laid over a copy of a real font file at an offset they choose (broken
//      tables inside a font FreeType accepts), then as 0;
//   2 and above: the bytes are text (any UTF-8, well-formed or not) measured, cut at a width and
//      rasterised, filled or stroked, upright or oblique, at a size the bytes choose.
// Fonts are DejaVu Sans and Noto Sans CJK (a Chinese fallback), made known to the font source on
// their own, without the system's configuration. Seed with real font files for deeper runs:
//   ./build-fuzz/fuzz/runtime/graphics/text/text_fuzz -max_len=800000 corpus/ /usr/share/fonts/truetype/dejavu

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/foundation/ProcessReset.h"
#include "platform/text/FreeTypeFontSource.h"
#include "platform/text/TextServices.h"
#include "runtime/core/FileUtils.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/text/TextBitmap.h"

namespace {

using namespace velmo;

const char* const kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kChinese = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Each loaded file stays registered until the world is made again, every this many inputs.
constexpr unsigned kInputsPerWorld = 256;

std::string& gameFolder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/velmo-text-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void makeWorld() {
    platform::ProcessReset::runAll();
    platform::FreeTypeFontSource::Setup setup;
    setup.systemFonts = false;
    setup.fontFiles = {kLatin, kChinese};
    platform::TextServices::install(platform::FreeTypeFontSource::create(setup));
    FileUtils::shared().setWorkDirectory(gameFolder());
}

const std::string& realFont() {
    static const std::string bytes = [] {
        std::ifstream in(kLatin, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

void drawText(const FontInfo& info, std::string_view text, float size, uint8_t flags, float maxWidth) {
    FontCache& cache = FontCache::shared();
    bool bold = flags & 1, italic = flags & 2, stroke = flags & 4;
    cache.measureWidth(info, text, bold, italic, size);
    cache.getTextHeight(info, text, bold, italic, size);
    cache.cutTextWithWidth(info, text, bold, italic, size, maxWidth);
    FontKey key;
    key.size = size;
    key.strokeWidth = stroke ? float(flags >> 4) : 0;
    key.typeface = info.typeface;
    key.bold = bold;
    key.italic = italic;
    std::shared_ptr<CachedFont> font = cache.getFont(key);
    auto line = cache.shape(*font, text);
    TextBitmap bitmap;
    rasterizeText(*line, key.strokeWidth, italic, 0x123456, stroke, 2048, bitmap);
}

void loadAndDraw(const std::string& bytes) {
    static unsigned serial = 0;
    std::string path = gameFolder() + "/font-" + std::to_string(++serial) + ".ttf";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::string name = loadFontFile(path);
    if (!name.empty()) {
        FontInfo info;
        info.setTypeface(path);
        drawText(info, "Hamburgefonstiv AV 中文", 24, 0, 100);
        drawText(info, "fi ffl", 13.5f, 6 | 0x30, 20);
    }
    unlink(path.c_str());
}

}  // namespace

// fontconfig keeps a character set's arrays by offsets from the set, not by pointers, so while
// the configuration lives the leak checker (run after an input) cannot see that they are held;
// they are freed with the configuration.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static unsigned inputs = 0;
    if (inputs++ % kInputsPerWorld == 0)
        makeWorld();
    if (size == 0)
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;
    switch (data[0]) {
    case 0:
        loadAndDraw(std::string(bytes, length));
        break;
    case 1: {
        std::string font = realFont();
        if (font.empty() || length < 4)
            break;
        size_t offset = (size_t(uint8_t(bytes[0])) << 16 | size_t(uint8_t(bytes[1])) << 8 | uint8_t(bytes[2])) %
                        font.size();
        for (size_t i = 3; i < length && offset + i - 3 < font.size(); ++i)
            font[offset + i - 3] = bytes[i];
        loadAndDraw(font);
        break;
    }
    default: {
        if (length < 2)
            break;
        float fontSize = float(uint8_t(bytes[0])) / 4.0f;  // 0 to 63.75 px
        uint8_t flags = uint8_t(bytes[1]);
        FontInfo info;
        info.setTypeface(data[0] & 1 ? "Noto Sans CJK SC" : "DejaVu Sans");
        drawText(info, std::string_view(bytes + 2, length - 2), fontSize, flags, float(data[0]) * 2 - 100);
        break;
    }
    }
    return 0;
}
