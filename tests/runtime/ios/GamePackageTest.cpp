// A mini-game package at start-up, with packages python3's zipfile makes for the test run: the
// orientation game.json asks for, the subpackage address template's tokens, and the plug-in
// script from a package of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ZipTestData.h"
#include "platform/uikit/UIApplication.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/ios/GamePackage.h"

namespace velmo::test {
namespace {

// Each test starts and ends with no archives open, no options set and the status bar orientation
// at 0. The captured log lets a test count the messages a load writes.
class GamePackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The zip packages are built for the run before any case. If building them failed, no case
        // can mean anything, so the test stops here.
        ASSERT_TRUE(ZipTestData::get().ok());
        reset();
    }
    void TearDown() override { reset(); }
    // Static so the case loops can call it between cases. Closing the archives keeps a package
    // opened by one case from being read by the next.
    static void reset() {
        FileUtils::shared().closeArchives();
        Options::shared().clear();
        platform::UIApplication::shared().setStatusBarOrientation(0);
    }
    // Gives the generated path for a package name. "missing.zip" names a package that is not
    // expected to exist there.
    static std::string zip(const char* name) { return ZipTestData::get().path(name); }
    static int orientation() { return platform::UIApplication::shared().getStatusBarOrientation(); }

    LogCapture log;
};

// replaceAll edits the text in place and returns how many replacements it made. Each search
// resumes after the text just inserted. For example, "aaa" with "a" → "aa" gives "aaaaaa" and 3,
// not an endless loop. An empty token replaces nothing and returns 0.
TEST(ReplaceAllTest, ReplacesEveryTokenOnceAndCounts) {
    struct Case {
        const char* text;
        const char* token;
        const char* replacement;
        const char* result;
        int count;
    } cases[] = {
        {"a{{X}}b{{X}}", "{{X}}", "1", "a1b1", 2},
        {"none here", "{{X}}", "1", "none here", 0},
        // The search goes on after the replacement: one holding the token is not replaced again.
        {"{{X}}", "{{X}}", "<{{X}}>", "<{{X}}>", 1},
        {"aaa", "a", "aa", "aaaaaa", 3},
        {"{{X}}{{X}}", "{{X}}", "", "", 2},
        {"abc", "", "z", "abc", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The case's text is streamed with each failure so the failing row is named.
        EXPECT_EQ(replaceAll(text, c.token, c.replacement), c.count) << c.text;
        EXPECT_EQ(text, c.result) << c.text;
    }
}

// The orientation values are the ones the table lists for each package. A case expecting 0 means
// the status bar kept the 0 that reset() set. A defaultOrientation of "1" keeps game.json from
// being applied, while "2" lets the package's value through.
TEST_F(GamePackageTest, OrientationComesFromGameJsonByExactName) {
    struct Case {
        const char* package;
        const char* defaultOrientation;  // null: the option is absent
        int orientation;                 // 0: left unchanged
    } cases[] = {
        {"game-landscape.zip", nullptr, 3},
        {"game-left.zip", nullptr, 4},
        {"game-portrait.zip", nullptr, 1},
        {"game-capitals.zip", nullptr, 0},   // names are case-sensitive
        {"game-landscape.zip", "1", 0},      // the member is not read at all
        {"game-landscape.zip", "2", 3},
        {"game-number.zip", nullptr, 0},     // not a string
        {"game-array.zip", nullptr, 0},      // not an object
        {"game-malformed.zip", nullptr, 0},
        {"game-empty.zip", nullptr, 0},
        {"game-deep.zip", nullptr, 0},       // nested past the reader's limit
        {"game-nojson.zip", nullptr, 0},
        {"missing.zip", nullptr, 0},
        {"not-a-zip.zip", nullptr, 0},
    };
    for (const Case& c : cases) {
        // Resetting per case stops an orientation or archive left by the previous row from passing
        // for this one.
        reset();
        log.clear();
        Options::shared().set("Entry", zip(c.package));
        if (c.defaultOrientation)
            Options::shared().set("defaultOrientation", c.defaultOrientation);
        loadGamePackageConfig();
        EXPECT_EQ(orientation(), c.orientation) << c.package;
        // Only the absent file and the non-zip fail to open. Every other package opens, even with
        // game.json missing, malformed or too deep, so only those two log the "load package("
        // line.
        bool opens = std::string(c.package) != "missing.zip" && std::string(c.package) != "not-a-zip.zip";
        EXPECT_EQ(log.count("load package("), opens ? 0u : 1u) << c.package;
        if (std::string(c.package) == "game-deep.zip") {
            EXPECT_EQ(log.count("game.json cannot be read: nests deeper than 256 levels"), 1u);
        }
    }
    // With no "Entry" option at all, the load still writes exactly one failure line.
    reset();
    loadGamePackageConfig();
    EXPECT_EQ(log.count("load package() failed"), 1u) << "without \"Entry\"";
}

TEST_F(GamePackageTest, PackHostTokensAreFilledFromGameJsonAndTheGameId) {
    // {{GAME_ID}} appears twice so the test checks that every occurrence is filled, not just the
    // first.
    const std::string tmpl = "https://cdn/{{GAME_ID}}/{{JSON_SUBPACK_URL}}/{{GAME_ID}}";
    struct Case {
        const char* package;
        const char* gameId;  // null: absent
        const char* result;
    } cases[] = {
        {"game-landscape.zip", "g7", "https://cdn/g7/sub/v2/g7"},
        {"game-landscape.zip", nullptr, "https://cdn/{{GAME_ID}}/sub/v2/{{GAME_ID}}"},
        {"game-nojson.zip", "g7", "https://cdn/g7/{{JSON_SUBPACK_URL}}/g7"},
        {"game-number.zip", "g7", "https://cdn/g7/{{JSON_SUBPACK_URL}}/g7"},
    };
    for (const Case& c : cases) {
        reset();
        Options::shared().set("Entry", zip(c.package));
        Options::shared().set("wx.packHost", tmpl);
        if (c.gameId)
            Options::shared().set("wx.gameId", c.gameId);
        loadGamePackageConfig();
        // The empty default makes an absent option fail the comparison instead of passing
        // silently.
        EXPECT_EQ(Options::shared().getString("wx.packHost", ""), c.result) << c.package;
    }
    // No template: none is made up.
    reset();
    Options::shared().set("Entry", zip("game-landscape.zip"));
    Options::shared().set("wx.gameId", "g7");
    loadGamePackageConfig();
    EXPECT_FALSE(Options::shared().has("wx.packHost"));
    // An unopened package leaves the template as it was.
    reset();
    Options::shared().set("Entry", zip("missing.zip"));
    Options::shared().set("wx.packHost", tmpl);
    Options::shared().set("wx.gameId", "g7");
    loadGamePackageConfig();
    EXPECT_EQ(Options::shared().getString("wx.packHost", ""), tmpl);
}

TEST_F(GamePackageTest, PluginIsEvaluatedFromItsOwnPackageOnly) {
    std::vector<std::string> evaluated;
    // Source name and code are joined into one string so the later prefix check can test the
    // source name.
    auto evaluate = [&](std::string_view code, const std::string& sourceName) {
        evaluated.push_back(sourceName + " " + std::string(code));
    };
    struct Case {
        const char* path;  // null: the option is absent
        const char* line;  // the one plug-in line logged; null: none
        bool runs;
    } cases[] = {
        {nullptr, nullptr, false},
        {"", nullptr, false},
        {"plugin.zip", "load plugin cost ", true},
        {"plugin-throws.zip", "load plugin cost ", true},
        {"plugin-none.zip", "load plugin(", false},
        {"missing.zip", "load plugin package(", false},
    };
    for (const Case& c : cases) {
        reset();
        log.clear();
        evaluated.clear();
        if (c.path)
            Options::shared().set("wx.pluginPath", *c.path ? zip(c.path) : std::string());
        loadPlugin(evaluate);
        // Each case writes either exactly one line starting "load plugin" or none.
        EXPECT_EQ(log.count("load plugin"), c.line ? 1u : 0u) << (c.path ? c.path : "(absent)");
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << c.path;
        }
        // ASSERT rather than EXPECT, so evaluated[0] is never read when nothing ran.
        ASSERT_EQ(evaluated.size(), c.runs ? 1u : 0u) << (c.path ? c.path : "(absent)");
        if (c.runs) {
            // rfind with start position 0 can only match at index 0, so this is a prefix test on
            // the source name.
            EXPECT_EQ(evaluated[0].rfind("velmo://native/plugin.js ", 0), 0u);
        }
    }
    // The plug-in package never joins the game's packages.
    EXPECT_FALSE(FileUtils::shared().exists("secret.txt"));
    // After every case, including the ones that evaluated the plug-in, FileUtils still has no
    // package open.
    EXPECT_EQ(FileUtils::shared().archives().packageCount(), 0u);
}

}  // namespace
}  // namespace velmo::test
