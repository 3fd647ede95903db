// [Text] The fonts system inside a native context: gameLoadFont registers the file the game's
// file system resolves the script's path to and answers its PostScript name and local path as
// JSON; getTextHeight reads the line height of a family or of a game's font file; the context's
// stop clears the font cache.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SystemFonts.h"
#include "TestTempDir.h"
#include "platform/foundation/Clock.h"
#include "platform/text/TextServices.h"
#include "runtime/context/NativeContext.h"
#include "runtime/context/Seams.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/graphics/text/system/FontsSystem.h"
#include "runtime/graphics/text/FontCache.h"

namespace velmo {
namespace {

// Script paths "user://name" are files in the game's folder.
class GameFiles final : public ContextFileSystem {
public:
    explicit GameFiles(std::string root) : root(std::move(root)) {}
    std::string resolveLocalPath(const std::string& src) override {
        const std::string scheme = "user://";
        return src.compare(0, scheme.size(), scheme) == 0 ? root + "/" + src.substr(scheme.size()) : std::string();
    }

private:
    std::string root;
};

class FontsSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Clock::setCurrent(&clock);
        Options::shared().clear();
        FileUtils::shared().setWorkDirectory(game.path());
        NativeContextFactories& factories = NativeContextFactories::shared();
        useFonts(factories);
        factories.fileSystem = [this](NativeContext&) { return std::make_unique<GameFiles>(game.path()); };
        context = std::make_unique<NativeContext>();
        context->init();
    }
    void TearDown() override {
        if (context)
            context->stop(true);
        context.reset();
        NativeContextFactories::shared() = NativeContextFactories();
        platform::TextServices::reset();
        FileUtils::shared().reset();
        platform::Clock::setCurrent(nullptr);
    }

    test::TempDir game;
    platform::SteppedClock clock;
    std::unique_ptr<NativeContext> context;
};

TEST_F(FontsSystemTest, GameLoadFontAnswersTheNameAndTheLocalPath) {
    std::filesystem::copy_file(test::kLiberationSans, game / "title.ttf");
    std::ofstream(game / "notes.ttf") << "not a font";
    struct Case {
        const char* path;
        std::string answer;
    };
    const Case cases[] = {
        {"user://title.ttf", "{\"name\":\"LiberationSans\",\"path\":\"" + (game / "title.ttf") + "\"}"},
        {"user://notes.ttf", "{\"name\":\"\",\"path\":\"" + (game / "notes.ttf") + "\"}"},
        {"user://missing.ttf", "{\"name\":\"\",\"path\":\"" + (game / "missing.ttf") + "\"}"},
        {"http://elsewhere/title.ttf", "{\"name\":\"\",\"path\":\"\"}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seams::fonts().gameLoadFont(c.path), c.answer) << c.path;

    // The loaded file's names find it, and its line height is its own.
    float loaded = seams::fonts().getTextHeight("LiberationSans", "x", 100, false, false);
    float byFamily = seams::fonts().getTextHeight("Liberation Sans", "x", 100, false, false);
    EXPECT_FLOAT_EQ(loaded, byFamily);
    EXPECT_NEAR(loaded, 100 * (1854 + 434) / 2048.0, 0.01) << "hhea of Liberation Sans";
    EXPECT_NE(loaded, seams::fonts().getTextHeight("sans-serif", "x", 100, false, false));

    EXPECT_GT(FontCache::shared().fontCount(), 0u);
    context->stop(true);
    context.reset();
    EXPECT_EQ(FontCache::shared().fontCount(), 0u) << "the context's stop clears the cache";
}

}  // namespace
}  // namespace velmo
