// [Text] Fonts: family lists, registered font files, look-up before the system's fonts, and the
// process's source (unavailable until one is installed).

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "platform/text/FakeFontSource.h"
#include "platform/text/ShapedLine.h"
#include "platform/text/TextServices.h"

namespace velmo::platform {
namespace {

// The cases pin down the splitting rules. Unquoted names are trimmed and inner runs of blanks
// become one space ("Arial \t Black" gives "Arial Black"). Quoted text is kept exactly, commas
// included. An unclosed quote runs to the end of the list. Text after a closing quote is dropped
// up to the next comma. Empty names, quoted or not, vanish.
TEST(TextFamilyList, SplitsAtCommasOutsideQuotes) {
    struct Case {
        const char* list;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"Arial, sans-serif", {"Arial", "sans-serif"}},
        {"'Songti SC',\"PingFang SC\"", {"Songti SC", "PingFang SC"}},
        {"  Arial \t  Black  ,, ", {"Arial Black"}},
        {"'Foo, Bar' , serif", {"Foo, Bar", "serif"}},
        {"'  padded  '", {"  padded  "}},
        {"'unclosed, still one", {"unclosed, still one"}},
        {"'Quoted'trailing, next", {"Quoted", "next"}},
        {"宋体, 微软雅黑", {"宋体", "微软雅黑"}},
        {"\"\", ,", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseFamilyList(c.list), c.names) << "list: " << c.list;
}

// Only ASCII letters are folded. Other text must match byte for byte, so a trailing space makes
// two names differ.
TEST(TextFamilyList, NamesCompareWithAsciiCaseIgnored) {
    EXPECT_TRUE(sameFontName("SimSun", "simsun"));
    EXPECT_TRUE(sameFontName("宋体", "宋体"));
    EXPECT_FALSE(sameFontName("宋体", "宋体 "));
    EXPECT_FALSE(sameFontName("Arial", "Arial Black"));
}

// services is declared first, so it is constructed first; while it lives, its fake source is what
// TextServices::fonts() uses. fake and fonts are references bound after it.
class TextFontRegistry : public ::testing::Test {
protected:
    TextFontRegistry() {
        fake.addFile("/game/hand.ttf", {"Hand Writing", "HandWriting-Regular", false, {{0x20, 0x7E}}, 0.625f, 0.75f, 0.25f});
        fake.addFile("/game/hand-bold.ttf", {"Hand Writing", "HandWriting-Bold", true, {{0x20, 0x7E}}, 0.625f, 0.75f, 0.25f});
    }

    FakeTextServices services;
    FakeFontSource& fake = services.source();
    FontRegistry& fonts = TextServices::fonts();
};

// Registrations are counted per path. The second registerFile returns the same face without
// loading again, and the face disappears from look-ups only after the count drops to zero.
TEST_F(TextFontRegistry, RegistrationsAreCountedByPath) {
    std::shared_ptr<FontFace> face = fonts.registerFile("/game/hand.ttf");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->postScriptName(), "HandWriting-Regular");
    EXPECT_EQ(fonts.registerFile("/game/hand.ttf"), face) << "a second registration gives the same face";
    EXPECT_EQ(fake.loads.size(), 1u) << "and does not load the file again";
    EXPECT_EQ(fonts.registrations("/game/hand.ttf"), 2u);

    EXPECT_TRUE(fonts.unregisterFile("/game/hand.ttf"));
    EXPECT_EQ(fonts.find("HandWriting-Regular", false), face) << "one registration is left";
    EXPECT_TRUE(fonts.unregisterFile("/game/hand.ttf"));
    EXPECT_EQ(fonts.registrations("/game/hand.ttf"), 0u);
    // With no registration left, the look-up falls through to the source, whose fake answers with
    // its latin face.
    EXPECT_EQ(fonts.find("HandWriting-Regular", false), fake.latin()) << "gone: the system's default answers";
    EXPECT_FALSE(fonts.unregisterFile("/game/hand.ttf"));
    EXPECT_EQ(face->familyName(), "Hand Writing") << "a face held elsewhere stays usable";
}

// The fake has no face for this path, so registerFile logs, returns nullptr and records nothing
// that unregisterFile could remove.
TEST_F(TextFontRegistry, AFileWithoutAFaceRegistersNothing) {
    test::LogCapture log;
    EXPECT_EQ(fonts.registerFile("/game/notes.txt"), nullptr);
    EXPECT_TRUE(log.contains("/game/notes.txt is not a font file"));
    EXPECT_EQ(fonts.registrations("/game/notes.txt"), 0u);
    EXPECT_FALSE(fonts.unregisterFile("/game/notes.txt"));
}

// Registered PostScript names match regardless of the bold flag. Family names pick the weight. The
// first registered name in the list wins, even over a generic family listed before it.
TEST_F(TextFontRegistry, RegisteredNamesAreFoundBeforeTheSystemsFonts) {
    std::shared_ptr<FontFace> regular = fonts.registerFile("/game/hand.ttf");
    std::shared_ptr<FontFace> bold = fonts.registerFile("/game/hand-bold.ttf");
    ASSERT_TRUE(regular && bold);
    struct Case {
        const char* families;
        bool bold;
        std::shared_ptr<FontFace> expected;
    };
    const Case cases[] = {
        {"handwriting-regular", false, regular},                  // PostScript name, case ignored
        {"HandWriting-Regular", true, regular},                   // a PostScript name is that face
        {"hand writing", false, regular},                         // family name, weight asked
        {"Hand Writing", true, bold},
        {"Missing, 'Hand Writing', sans-serif", false, regular},  // the first listed name registered
        {"sans-serif, Hand Writing", false, regular},             // registered names come first
        {"Hand", false, fake.latin()},                            // no partial names
        {"Fake CJK", true, fake.cjk()},                           // not registered: the system's
    };
    for (const Case& c : cases)
        EXPECT_EQ(fonts.find(c.families, c.bold), c.expected) << c.families << (c.bold ? " bold" : "");
    // matches records each families string handed to the source. Only the two lists with no
    // registered name reach it, and each arrives unsplit.
    EXPECT_EQ(fake.matches, (std::vector<std::string>{"Hand", "Fake CJK"}))
        << "the source is asked only when no listed name is registered, with the whole list";
}

TEST_F(TextFontRegistry, TheLatestRegistrationOfANameWins) {
    // Same PostScript name as hand.ttf, but with an ascent scale of 1.
    fake.addFile("/game/hand-2.ttf", {"Hand Writing", "HandWriting-Regular", false, {{0x20, 0x7E}}, 1, 1, 0});
    fonts.registerFile("/game/hand.ttf");
    std::shared_ptr<FontFace> later = fonts.registerFile("/game/hand-2.ttf");
    EXPECT_EQ(fonts.find("HandWriting-Regular", false), later);
    fonts.unregisterFile("/game/hand-2.ttf");
    // Once hand-2 is gone, hand.ttf answers again: 10 × 0.75 = 7.5, where hand-2 would give 10.
    EXPECT_EQ(fonts.find("HandWriting-Regular", false)->metrics(10).ascent, 7.5f) << "the earlier one again";
}

// Reset first, so no source is installed whatever earlier tests left behind.
TEST(TextServicesInstall, UnavailableUntilASourceIsInstalledAndAfterReset) {
    TextServices::reset();
    {
        test::LogCapture log;
        EXPECT_EQ(TextServices::fonts().find("sans-serif", false), nullptr);
        EXPECT_EQ(TextServices::fonts().registerFile("/game/hand.ttf"), nullptr);
        EXPECT_EQ(TextServices::fonts().fallback(U'中', false), nullptr);
        EXPECT_TRUE(log.contains("no font source is installed; no font for \"sans-serif\""));
        EXPECT_TRUE(log.contains("no font source is installed; cannot load the font file /game/hand.ttf"));
        // With no face given and no source to find one, shaping reports NoFont with zero width.
        ShapedLine line = shapeLine(TextServices::fonts(), nullptr, "text", 16);
        EXPECT_EQ(line.status, ShapeStatus::NoFont);
        EXPECT_EQ(line.width, 0);
    }
    {
        // Scoped so that destroying services at the closing brace resets the text services, which
        // the checks below rely on.
        FakeTextServices services;
        services.source().addFile("/game/hand.ttf", {"Hand Writing", "HandWriting-Regular", false, {{0x20, 0x7E}}});
        EXPECT_EQ(TextServices::fonts().find("sans-serif", false), services.source().latin());
        EXPECT_TRUE(TextServices::fonts().registerFile("/game/hand.ttf"));
    }
    // Collects the log lines written by the look-ups made after the reset.
    test::LogCapture log;
    EXPECT_EQ(TextServices::fonts().registrations("/game/hand.ttf"), 0u) << "a reset leaves no registration";
    EXPECT_EQ(TextServices::fonts().find("HandWriting-Regular", false), nullptr);
}

}  // namespace
}  // namespace velmo::platform
