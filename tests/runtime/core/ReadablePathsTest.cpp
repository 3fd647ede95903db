// Which script-given paths the runtime reads: relative entries without "..", and absolute paths
// that resolve (links followed) inside the game's and the application's folders.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestTempDir.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Options.h"
#include "runtime/core/ReadablePaths.h"

namespace velmo::test {
namespace {

// Uses three temporary folders: work is the game's working directory, preload is registered
// through the "preloadPath" option, and outside belongs to neither and holds a file that must stay
// unreadable.
class ReadablePathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(work / "cache");
        std::ofstream(work / "cache/a.png") << "x";
        std::ofstream(outside / "secret.png") << "x";
        std::filesystem::create_directories(preload / "res");
        std::ofstream(preload / "res/p.png") << "x";
        // These two calls make work and preload readable roots alongside the documents and bundle
        // folders.
        FileUtils::shared().setWorkDirectory(work.path());
        Options::shared().set("preloadPath", preload.path());
    }
    void TearDown() override {
        // Removes both roots so that later tests start with no game folders.
        FileUtils::shared().reset();
        Options::shared().remove("preloadPath");
    }
    // Returns whether the path may be read and, when asked, the form it resolved to.
    bool allowed(const std::string& path, std::string* resolved = nullptr) {
        std::string out;
        bool ok = resolveReadablePath(path, out);
        if (resolved)
            *resolved = out;
        return ok;
    }
    TempDir work, outside, preload;
};

TEST_F(ReadablePathsTest, PathsInsideTheRootsAreReadAndOthersAreNot) {
    // A link inside a root that points out of it: links are followed, so it is refused.
    std::filesystem::create_symlink(outside / "secret.png", work / "cache/link.png");
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {"images/a.png", true},  // a package or bundle entry
        {"a/../b.png", false},
        {"..", false},
        {"../x.png", false},
        {"", false},
        {work / "cache/a.png", true},
        {work / "cache/not-yet.png", true},  // nothing there yet: checked lexically
        {work / "cache/../cache/a.png", true},
        {work / "../" + std::filesystem::path(outside.path()).filename().string() + "/secret.png",
         false},
        {outside / "secret.png", false},
        {work / "cache/link.png", false},  // a link out of the root
        {preload / "res/p.png", true},
        {platform::AppFolders::documents() + "/pic.png", true},
        {platform::Bundle::resourcePath() + "/settings.json", true},
        {"/etc/passwd", false},
        {std::string("a\0b", 3), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowed(c.path), c.allowed) << c.path;
}

TEST_F(ReadablePathsTest, AbsolutePathsResolveToTheirCanonicalForm) {
    std::string resolved;
    ASSERT_TRUE(allowed(work / "cache/./../cache/a.png", &resolved));
    // Compares against the canonical form of the real file, so "." and ".." are removed and the
    // temp folder's own links are resolved.
    EXPECT_EQ(resolved, std::filesystem::canonical(work / "cache/a.png").string());
    ASSERT_TRUE(allowed("pics/a.png", &resolved));
    // Relative entries come back unchanged because they name package or bundle entries, not disk
    // files.
    EXPECT_EQ(resolved, "pics/a.png");
}

TEST_F(ReadablePathsTest, TheDiskRootIsNeverAFolderOfTheGame) {
    // Even when both configurable roots are set to "/", the disk root is not accepted as a game
    // folder.
    FileUtils::shared().setWorkDirectory("/");
    Options::shared().set("preloadPath", "/");
    EXPECT_FALSE(allowed("/etc/passwd"));
    EXPECT_FALSE(allowed(outside / "secret.png"));
}

}  // namespace
}  // namespace velmo::test
