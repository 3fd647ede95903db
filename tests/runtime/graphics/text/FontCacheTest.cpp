// [Text] The canvas's font cache over the fake font source: the typeface map, one font per key
// (scales make their own), bold through the resolved family, the bound on the cache and the
// fonts queued commands hold, measuring, line height, cutting text at a width without splitting
// a composed character, font files inside and outside the game's roots, and a new source.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/text/FakeFontSource.h"
#include "platform/text/FontRegistry.h"
#include "platform/text/TextServices.h"
#include "runtime/core/FileUtils.h"
#include "runtime/graphics/text/FontCache.h"
#include "runtime/graphics/text/TextDrawCommand.h"
#include "runtime/graphics/text/TypefaceMap.h"

namespace velmo {
namespace {

using platform::FakeFontSource;
using platform::FontFace;

// The identity affine transform in the order a, b, c, d, e, f, so a command made under it keeps a
// scale of 1 and a font of the size it asks for.
constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};

// Each test gets its own fake text services and the shared font cache; TearDown clears that cache
// and resets FileUtils, so fonts and work folders from one test do not reach the next.
class TextFontCache : public ::testing::Test {
protected:
    void SetUp() override { fonts.setTypeface("Fake Latin"); }
    void TearDown() override {
        FontCache::shared().clear();
        FileUtils::shared().reset();
    }

    // Sets only size, typeface and bold, with bold stored as 1 or 0; every other field of the key
    // keeps its default.
    FontKey key(float size, const std::string& typeface = "Fake Latin", bool bold = false) {
        FontKey k;
        k.size = size;
        k.typeface = typeface;
        k.bold = bold ? 1 : 0;
        return k;
    }
    // A fill command at x and y 0 with baseline 0, align 0, no bold, italic or stroke; its font's
    // size is size times the transform's scale.
    std::unique_ptr<TextDrawCommand> fill(const std::string& text, const float transform[6], float size = 10) {
        return makeFillTextCommand(fonts, text, 0xFF0000FF, false, false, 0, 0, transform, 0, 0, size, 0);
    }

    platform::FakeTextServices services;
    // Refers into services, which is declared above it and so is constructed first.
    FakeFontSource& fake = services.source();
    // The process-wide cache, so every test shares it and the fixture clears it.
    FontCache& cache = FontCache::shared();
    FontInfo fonts;
};

TEST(TextTypefaceMap, WindowsNamesBecomeTheFamiliesThatStandForThem) {
    struct Case {
        const char* name;
        const char* becomes;
    };
    // Chinese and Windows names map to the families shown, ASCII names in any case and CSS hex
    // escapes in either case; a trailing space stops a match and is kept, and names without an
    // entry, such as "Microsoft YaHei", pass through unchanged.
    const Case cases[] = {
        {"simsun", "Songti SC"},        {"SimSun", "Songti SC"},         {"SIMSUN", "Songti SC"},
        {"宋体", "Songti SC"},          {"宋体 ", "宋体 "},              {"黑体", "PingFang SC"},
        {"微软雅黑", "PingFang SC"},    {"微軟正黑體", "PingFang TC"},   {"微軟新細明體", "Songti TC"},
        {"MS MingLiU", "Songti TC"},    {"Microsoft JhengHei", "PingFang TC"},
        {"\\5B8B\\4F53", "Songti SC"},  {"\\5b8b\\4f53", "Songti SC"},   {"Arial", "Arial"},
        {"simsun ", "simsun "},         {"", ""},                        {"Microsoft YaHei", "Microsoft YaHei"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapTypeface(c.name), c.becomes) << '"' << c.name << '"';
}

// The text is not part of the key: "Ho" at scale 2 finds the same font as "Hi", and the count
// stays 2.
TEST_F(TextFontCache, EachScaleMakesItsOwnFontAndTheSameKeyFindsIt) {
    const float twice[6] = {2, 0, 0, 2, 0, 0};
    auto atTwo = fill("Hi", twice);
    auto atOne = fill("Hi", kIdentity);
    ASSERT_TRUE(atTwo && atOne);
    EXPECT_FLOAT_EQ(atTwo->font->size, 20);
    EXPECT_FLOAT_EQ(atTwo->scale, 2);
    EXPECT_FLOAT_EQ(atOne->font->size, 10);
    EXPECT_EQ(cache.fontCount(), 2u);
    EXPECT_EQ(fill("Ho", twice)->font, atTwo->font);
    EXPECT_EQ(cache.fontCount(), 2u);

    struct Case {
        float transform[6];
        float scale;
    };
    // Scale is the larger of a and d, raised to at least 1, and translation, skew and rotation do
    // not change it: the mirror's -2 and -2 give -2, which is raised to 1.
    const Case cases[] = {
        {{1, 0, 0, 3, 5, 5}, 3},    // the larger of a and d
        {{0.5f, 0, 0, 0.5f, 0, 0}, 1},  // at least 1
        {{0, 1, -1, 0, 0, 0}, 1},   // a rotation keeps the scale
        {{-2, 0, 0, -2, 0, 0}, 1},  // a mirror too
        {{2, 0, 1, 2, 0, 0}, 2},    // a skew does not change it
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(fill("x", c.transform)->scale, c.scale);
}

// A source that, like CoreText given a name it lacks and the bold trait, falls back to its
// default family without the bold weight.
class FallsBackWithoutBold final : public platform::FontSource {
public:
    std::shared_ptr<FontFace> loadFile(const std::string& path) override { return fake.loadFile(path); }
    // Records every request as families plus " bold" when bold is asked. Only the two fake
    // families are looked up properly; any other name gets the regular Latin face even when bold
    // is asked.
    std::shared_ptr<FontFace> match(std::string_view families, bool bold) override {
        asked.emplace_back(std::string(families) + (bold ? " bold" : ""));
        if (families == "Fake Latin" || families == "Fake CJK")
            return fake.match(families, bold);
        return fake.latin();
    }
    std::shared_ptr<FontFace> fallback(char32_t c, bool bold) override { return fake.fallback(c, bold); }

    FakeFontSource fake;
    std::vector<std::string> asked;
};

// The unique_ptr moves into TextServices, but the object stays at the same address, so the source
// reference can still read the asked list. The unknown family returns regular Latin, and the cache
// then asks again for "Fake Latin bold".
TEST_F(TextFontCache, BoldFindsTheBoldFaceOfTheFamilyTheLookupResolvedTo) {
    auto owned = std::make_unique<FallsBackWithoutBold>();
    FallsBackWithoutBold& source = *owned;
    platform::TextServices::install(std::move(owned));
    std::shared_ptr<CachedFont> font = cache.getFont(key(10, "No Such Family", true));
    EXPECT_EQ(source.asked, (std::vector<std::string>{"No Such Family bold", "Fake Latin bold"}));
    EXPECT_EQ(font->face, source.fake.latinBold());
    EXPECT_EQ(font->resolvedName, "Fake Latin");

    // A family without a bold face keeps its regular one: no bold is synthesised.
    std::shared_ptr<CachedFont> cjk = cache.getFont(key(10, "Fake CJK", true));
    EXPECT_EQ(cjk->face, source.fake.cjk());
    EXPECT_EQ(cjk->resolvedName, "Fake CJK");
    EXPECT_FALSE(cjk->face->isBold());
}

TEST_F(TextFontCache, TheCacheIsBoundedButKeepsTheFontsQueuedCommandsHold) {
    auto queued = fill("queued", kIdentity, 1000);  // waits in a renderer's frame
    CachedFont* held = queued->font.get();
    // The serial tells a font made again from the original, because a new font could be allocated
    // at the freed font's address.
    uint64_t heldSerial = held->serial;
    // An animated scale: a new size every frame.
    for (int frame = 1; frame <= int(FontCache::kMaxFonts) * 3; ++frame)
        cache.getFont(key(10 + frame * 0.25f));
    EXPECT_EQ(cache.fontCount(), FontCache::kMaxFonts);
    EXPECT_EQ(cache.getFont(key(1000)).get(), held) << "the queued command's font stayed";
    // The last size the loop asked for, which is still cached, so looking it up makes nothing and
    // the count stays at the bound.
    float newest = 10 + FontCache::kMaxFonts * 3 * 0.25f;
    std::shared_ptr<CachedFont> recent = cache.getFont(key(newest));
    EXPECT_EQ(cache.getFont(key(newest)), recent);
    EXPECT_EQ(cache.fontCount(), FontCache::kMaxFonts);

    queued.reset();  // drawn: its font may go now
    // Once the command is gone, kMaxFonts new sizes are enough to push out the size-1000 font, and
    // asking for it again builds a new font with a new serial.
    for (int frame = 1; frame <= int(FontCache::kMaxFonts); ++frame)
        cache.getFont(key(5000 + float(frame)));
    EXPECT_NE(cache.getFont(key(1000))->serial, heldSerial) << "dropped, then made again";
}

TEST_F(TextFontCache, MeasuresTheShapedAdvance) {
    struct Case {
        const char* typeface;
        std::string text;
        float size;
        float width;
    };
    // At 16 px a Fake Latin character is 8 wide: "Hello" is 5 × 8 = 40, and "AVA" is 24 less 2 of
    // kerning. "中" falls back to a face 10 wide at 10 px, so "Hi中" is 5 + 5 + 10.
    const Case cases[] = {
        {"Fake Latin", "Hello", 16, 40},
        {"Fake Latin", "AVA", 16, 22},     // kerning
        {"Fake Latin", "Hi中", 10, 20},    // the Chinese fallback's full width
        {"Fake CJK", "中文", 10, 20},
        {"Fake Latin", "", 16, 0},
        {"Fake Latin", "bad \xff here", 16, 0},  // invalid UTF-8
        {"Fake Latin", "Hello", 0, 0},
        {"Fake Latin", "Hello", -16, 0},
        {"Fake Latin", "Hello", std::nanf(""), 0},
        {"Fake Latin", "Hello", INFINITY, 0},
    };
    for (const Case& c : cases) {
        FontInfo info;
        info.setTypeface(c.typeface);
        EXPECT_FLOAT_EQ(cache.measureWidth(info, c.text, false, false, c.size), c.width) << c.text << " at " << c.size;
    }
    // The three are Fake Latin at 16 and at 10 and Fake CJK at 10. Sizes of 0, negative, NaN or
    // infinity build no font.
    EXPECT_EQ(cache.fontCount(), 3u) << "sizes that measure nothing make no font";
}

// Fake Latin at 16 splits into 12 above and 4 below the baseline, so 16 in total. The text and the
// bold and italic flags do not change the height, and a NaN or negative size gives 0.
TEST_F(TextFontCache, LineHeightIsTheFontsAscentPlusDescent) {
    FontInfo cjk;
    cjk.setTypeface("Fake CJK");
    EXPECT_FLOAT_EQ(cache.getTextHeight(fonts, "ignored", false, false, 16), 16);
    EXPECT_FLOAT_EQ(cache.getTextHeight(cjk, "", true, true, 8), 8);
    EXPECT_FLOAT_EQ(cache.getTextHeight(fonts, "x", false, false, std::nanf("")), 0);
    EXPECT_FLOAT_EQ(cache.getTextHeight(fonts, "x", false, false, -3), 0);
}

TEST_F(TextFontCache, CutsTextAtAWidthWithoutSplittingAComposedCharacter) {
    // Fake Latin at 10 px: every character 5 wide (emoji parts and joiners too, as missing
    // glyphs); Fake CJK 10 wide.
    struct Case {
        const char* what;
        const char* typeface;
        std::string text;
        float maxWidth;
        uint32_t cut;
    };
    // The result is a byte offset, or 0xFFFFFFFF when the whole text fits. "Hello world" at 27:
    // five characters take 25, and six would take 30, so the cut is at 5. "中文字": two 3-byte
    // characters fit in 20.5, so the cut is at byte 6. "x" plus the 5-part family: 5 + 25 = 30 >
    // 20, so the cut is at 1.
    const Case cases[] = {
        {"fits", "Fake Latin", "Hello", 25, 0xFFFFFFFF},
        {"empty", "Fake Latin", "", 1, 0xFFFFFFFF},
        {"invalid UTF-8 is no text", "Fake Latin", "\xff\xfe", 1, 0xFFFFFFFF},
        {"one character too wide", "Fake Latin", "W", 3, 0},
        {"one emoji too wide", "Fake Latin", "\U0001F600", 3, 0},
        {"the search", "Fake Latin", "Hello world", 27, 5},
        {"the first guess within 1.0", "Fake Latin", "Hello world", 25.5f, 5},
        {"nothing fits", "Fake Latin", "Hello", 2, 0},
        {"a width that is not a number counts as 0", "Fake Latin", "Hello", std::nanf(""), 0},
        {"UTF-8 bytes, not characters", "Fake CJK", "中文字", 20.5f, 6},
        {"a skin-tone modifier stays with its emoji", "Fake Latin", "ab\U0001F44D\U0001F3FDcd", 15, 2},
        {"a family joined by ZWJ stays whole", "Fake Latin", "x\U0001F468\u200D\U0001F469\u200D\U0001F467y", 20, 1},
        {"a flag's pair stays whole", "Fake Latin", "a\U0001F1E8\U0001F1F3b", 12, 1},
        {"a base keeps its mark", "Fake Latin", "abe\u0301cd", 14, 2},
    };
    for (const Case& c : cases) {
        FontInfo info;
        info.setTypeface(c.typeface);
        EXPECT_EQ(cache.cutTextWithWidth(info, c.text, false, false, 10, c.maxWidth), c.cut) << c.what;
    }
}

TEST_F(TextFontCache, FontFilesAreReadOnlyInsideTheGamesRoots) {
    test::TempDir game, elsewhere;
    FileUtils::shared().setWorkDirectory(game.path());
    std::string inside = game / "font.ttf";
    std::string outside = elsewhere / "font.ttf";
    std::string notAFont = game / "notes.ttf";
    for (const std::string& path : {inside, outside, notAFont})
        std::ofstream(path) << "bytes";
    std::filesystem::create_directory(game / "sub");
    // The face covers printable ASCII only; at size 20 its 0.8 gives the ascent of 16 checked
    // below.
    platform::FakeFaceTraits traits{"Game Font", "GameFont-Regular", false, {{0x20, 0x7E}}, 0.6f, 0.8f, 0.2f};
    fake.addFile(inside, traits);
    fake.addFile(outside, traits);

    test::LogCapture log;
    EXPECT_EQ(loadFontFile(inside), "GameFont-Regular");
    EXPECT_EQ(loadFontFile(game / "sub/../font.ttf"), "GameFont-Regular") << "the same file";
    // loads counts registrations, and the two spellings of inside resolve to one file.
    EXPECT_EQ(fake.loads.size(), 1u) << "a file is registered once";
    EXPECT_EQ(loadFontFile(outside), "");
    // Enters the game folder and climbs out through ".." to elsewhere's folder name, which reaches
    // elsewhere's file when both temporary folders share one parent.
    EXPECT_EQ(loadFontFile(game / "../" + elsewhere.path().substr(elsewhere.path().rfind('/') + 1) + "/font.ttf"), "")
        << "no climbing out with ..";
    EXPECT_EQ(loadFontFile("/etc/passwd"), "");
    // Counted before the last two calls: only the three paths outside the roots log this message,
    // and the two inside ones fail for other reasons.
    EXPECT_EQ(log.count("is not a file inside the game's folders"), 3u);
    EXPECT_EQ(loadFontFile(notAFont), "") << "inside, but no font";
    EXPECT_EQ(loadFontFile(game / "missing.ttf"), "");

    // A typeface naming the file draws with its face; its registered names find it too.
    std::shared_ptr<CachedFont> fromPath = cache.getFont(key(20, inside));
    EXPECT_EQ(fromPath->face->postScriptName(), "GameFont-Regular");
    ASSERT_TRUE(fromPath->customFont);
    EXPECT_EQ(fromPath->resolvedName, "");
    EXPECT_FLOAT_EQ(fromPath->ascent, 16);
    EXPECT_EQ(cache.getFont(key(20, "GameFont-Regular"))->face, fromPath->face);
    EXPECT_EQ(cache.getFont(key(20, "'Game Font', serif"))->face, fromPath->face);

    // Outside the roots a path is only a family name, which the system does not have.
    size_t loads = fake.loads.size();
    for (const std::string& path : {outside, std::string("/etc/passwd")}) {
        std::shared_ptr<CachedFont> font = cache.getFont(key(20, path));
        EXPECT_EQ(font->face, fake.latin()) << path;
        EXPECT_FALSE(font->customFont);
    }
    EXPECT_EQ(fake.loads.size(), loads) << "no file outside the roots was opened";
    // Inside, a file that gives no face draws in the default family.
    std::shared_ptr<CachedFont> broken = cache.getFont(key(20, notAFont));
    EXPECT_EQ(broken->face, fake.latin());
    EXPECT_EQ(broken->resolvedName, "Fake Latin");
}

TEST_F(TextFontCache, TheTypefaceOfAGameResourceIsItsLocalFile) {
    test::TempDir game;
    FileUtils::shared().setWorkDirectory(game.path());
    std::string local = game / "cached-font.ttf";
    std::ofstream(local) << "bytes";
    std::vector<std::string> asked;
    // The resolver is global and captures asked by reference, so the test clears it before asked
    // goes out of scope.
    setFontResourceResolver([&](const std::string& name) {
        asked.push_back(name);
        return name == "fonts/title.ttf" ? local : std::string();
    });
    FontInfo info;
    info.setTypeface("fonts/title.ttf");
    // typeface holds the local file the resolver returned, and requested keeps the name the game
    // gave.
    EXPECT_EQ(info.typeface, local);
    EXPECT_EQ(info.requested, "fonts/title.ttf");
    info.setTypeface("fonts/title.ttf");
    EXPECT_EQ(asked.size(), 1u) << "the same name again is not looked up";
    info.setTypeface("bold Arial");
    EXPECT_EQ(info.typeface, "bold Arial");
    setFontResourceResolver(nullptr);
}

// Constructing a second FakeTextServices switches the source, as the expectations show. The cache
// then discards the font it made from the old source and builds a new one, leaving one font.
TEST_F(TextFontCache, AnotherSourceReplacesEveryFont) {
    std::shared_ptr<CachedFont> before = cache.getFont(key(12));
    EXPECT_EQ(before->face, fake.latin());
    platform::FakeTextServices other;
    std::shared_ptr<CachedFont> after = cache.getFont(key(12));
    EXPECT_NE(after, before);
    EXPECT_EQ(after->face, other.source().latin());
    EXPECT_EQ(cache.fontCount(), 1u);
}

}  // namespace
}  // namespace velmo
