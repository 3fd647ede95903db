/*
 * Tests where AppFolders places the app's home and the folders under it, how the home is chosen
 * from VELMO_HOME, XDG_DATA_HOME and HOME, the environment rewritten for libraries and handed back
 * to user programs, pathInside's confinement of paths, and Settings' bundle values and overrides.
 * These tests change process-wide state, so each restores its environment variables and overrides
 * at the end, and HomeGuard restores the home.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestTempDir.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Settings.h"
#include "runtime/core/FileHelpers.h"

using namespace velmo;
using platform::AppFolders;
using platform::Settings;

namespace {

// Restores the test environment's home when a test has moved it.
struct HomeGuard {
    // An empty home drops the override, so the home is chosen from the environment again, as the
    // environment test shows.
    ~HomeGuard() { AppFolders::useHome(""); }
};

TEST(AppFolders, AllFoldersLieUnderTheHomeAndAreMadeOnUse) {
    test::TempDir tmp;
    HomeGuard guard;
    AppFolders::useHome(tmp / "home");
    std::string home = AppFolders::home();
    EXPECT_EQ(home, tmp / "home");
    struct Case {
        std::string (*folder)();
        const char* relative;
    } cases[] = {{AppFolders::library, "/Library"},
                 {AppFolders::caches, "/Library/Caches"},
                 {AppFolders::documents, "/Documents"},
                 {AppFolders::temporary, "/tmp"}};
    for (const Case& c : cases) {
        // Folders are made lazily by their getters. Library is checked before Caches because
        // making Caches makes Library as well, which would fail Library's "not before first use"
        // check.
        EXPECT_FALSE(isDirectoryPath(home + c.relative)) << "not before first use";
        EXPECT_EQ(c.folder(), home + c.relative);
        EXPECT_TRUE(isDirectoryPath(home + c.relative));
    }
}

TEST(AppFolders, AnUnwritableHomeIsReportedNotFatal) {
    HomeGuard guard;
    // A home under /proc cannot be created, yet the getter still returns the path and the run
    // continues without a folder.
    AppFolders::useHome("/proc/velmo-no-such/home");
    EXPECT_EQ(AppFolders::documents(), "/proc/velmo-no-such/home/Documents");
    EXPECT_FALSE(isDirectoryPath(AppFolders::documents()));
}

TEST(AppFolders, HomeComesFromTheEnvironment) {
    test::TempDir tmp;
    HomeGuard guard;
    std::string savedHome = getenv("VELMO_HOME");
    const char* userHome = getenv("HOME");
    std::string savedUserHome = userHome ? userHome : "";
    unsetenv("VELMO_HOME");
    // With VELMO_HOME unset, the home is the absolute XDG_DATA_HOME plus "velmo" and the bundle
    // identifier.
    setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
    AppFolders::useHome("");
    EXPECT_EQ(AppFolders::home(), tmp / "data/velmo/com.velmo.test") << "named by the bundle identifier";

    setenv("XDG_DATA_HOME", "relative/data", 1);  // ignored, as the XDG rules say
    setenv("HOME", tmp.path().c_str(), 1);
    AppFolders::useHome("");
    // The relative XDG_DATA_HOME is skipped, so the fallback is HOME with ".local/share" added.
    EXPECT_EQ(AppFolders::home(), tmp / ".local/share/velmo/com.velmo.test");

    setenv("VELMO_HOME", (tmp / "explicit/").c_str(), 1);
    AppFolders::useHome("");
    // VELMO_HOME takes priority over both, and its trailing slash is dropped.
    EXPECT_EQ(AppFolders::home(), tmp / "explicit");
    setenv("VELMO_HOME", savedHome.c_str(), 1);
    setenv("HOME", savedUserHome.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
}

// GTK, WebKit and the other libraries keep their files under the home; a program started for the
// user gets the user's own folders back. Once a process (the environment is the process's).
TEST(AppFolders, TheLibrariesFilesStayInTheHomeAndTheUsersProgramsGetTheirOwn) {
    test::TempDir tmp;
    HomeGuard guard;
    AppFolders::useHome(tmp / "home");
    // The user's own values are set here so the test can check that they are replaced for this
    // process but handed back unchanged in userEnvironment.
    setenv("XDG_CACHE_HOME", "/user/cache", 1);
    setenv("GSETTINGS_BACKEND", "dconf", 1);
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string savedRuntime = runtime ? runtime : "";
    // With no runtime folder set, one is made as "run" under the app's temporary folder.
    unsetenv("XDG_RUNTIME_DIR");
    std::string run = AppFolders::temporary() + "/run";
    // A file left by an earlier run, which the setup below must remove.
    ASSERT_TRUE(writeFileMakingFolder(run + "/webkit-1/bwrapinfo.json", "{}", 2));

    unsetenv("MESA_SHADER_CACHE_DIR");
    unsetenv("MESA_GLSL_CACHE_DIR");
    AppFolders::keepLibraryFilesInHome();
    EXPECT_EQ(std::string(getenv("XDG_CACHE_HOME")), tmp / "home/Library/Caches");
    EXPECT_EQ(std::string(getenv("MESA_SHADER_CACHE_DIR")), tmp / "home/Library/Caches/mesa");
    EXPECT_EQ(std::string(getenv("XDG_RUNTIME_DIR")), run);
    EXPECT_EQ(std::string(getenv("GSETTINGS_BACKEND")), "memory");
    EXPECT_FALSE(isDirectoryPath(run + "/webkit-1")) << "a run's files are the run's";
    struct stat info {};
    ASSERT_EQ(stat(run.c_str(), &info), 0);
    // The run folder is private to its owner: mode 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Entries are "NAME=value" strings holding the user's original values; XDG_RUNTIME_DIR is left
    // out because the user had none, and no cache entry points into the app's home.
    std::vector<std::string> user = AppFolders::userEnvironment();
    EXPECT_EQ(std::count(user.begin(), user.end(), "XDG_CACHE_HOME=/user/cache"), 1);
    EXPECT_EQ(std::count(user.begin(), user.end(), "GSETTINGS_BACKEND=dconf"), 1);
    for (const std::string& entry : user) {
        EXPECT_NE(entry.rfind("XDG_RUNTIME_DIR=", 0), 0u) << "it had none";
        EXPECT_NE(entry.rfind("XDG_CACHE_HOME=" + tmp.path(), 0), 0u);
    }
    EXPECT_NE(std::find(user.begin(), user.end(), "VELMO_HOME=" + std::string(getenv("VELMO_HOME"))), user.end())
        << "the rest stays";

    unsetenv("XDG_CACHE_HOME");
    unsetenv("MESA_SHADER_CACHE_DIR");
    unsetenv("GSETTINGS_BACKEND");
    if (savedRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

TEST(AppFolders, UnsafeIdentifiersNeverLeaveTheDataFolder) {
    // A path climb, empty, "..", a slash or a newline each fall back to "velmo".
    for (const char* id : {"../../etc", "", "..", "a/b", "x\ny"}) {
        Settings::override("CFBundleIdentifier", id);
        EXPECT_EQ(Settings::appIdentifier(), "velmo") << id;
    }
    Settings::override("CFBundleIdentifier", "com.example.game");
    EXPECT_EQ(Settings::appIdentifier(), "com.example.game");
    Settings::clearOverrides();
}

// A path that must stay inside a folder: resolved by the name alone, refused when it leads out.
TEST(PathInside, StaysInsideItsRootOrIsRefused) {
    // Paths are resolved by name from `from`, and absolute ones as given; the result must be the
    // root or below it. For example, "../../apple" from /app/Library reaches /apple, which starts
    // with "/app" but is outside, so it is refused. A root of "/" lets any path through.
    const struct {
        const char* root;
        const char* from;
        const char* path;
        const char* expected;  // "" for refused
    } cases[] = {
        {"/app", "/app/Library", "", "/app/Library"},
        {"/app", "/app/Library", "games", "/app/Library/games"},
        {"/app", "/app/Library", "./a/../b/", "/app/Library/b"},
        {"/app", "/app/Library", "..", "/app"},
        {"/app", "/app/Library", "../..", ""},
        {"/app", "/app/Library", "../../app/x", "/app/x"},
        {"/app", "/app/Library", "../../apple", ""},  // a sibling with the same first letters
        {"/app/", "/app/Library/", "/app/Caches", "/app/Caches"},
        {"/app", "/app", "/", ""},
        {"/app", "/app", "/etc/passwd", ""},
        {"/", "/tmp", "../x", "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::pathInside(c.root, c.from, c.path), c.expected)
            << c.path << " from " << c.from << " in " << c.root;
    // The 9-character string holds a NUL after "a"; such a path is refused.
    EXPECT_EQ(platform::pathInside("/app", "/app", std::string("a\0/../../x", 9)), "")
        << "a NUL cuts the name the system would see";
}

TEST(Settings, ReadFromTheBundleAndOverridable) {
    // These values come from the test bundle's settings file.
    EXPECT_EQ(Settings::getString("CFBundleName"), "VelmoTest");
    EXPECT_EQ(Settings::getString("CFBundleShortVersionString"), "2.5.1");
    EXPECT_EQ(Settings::getString("CFBundleVersion"), "42");
    EXPECT_EQ(Settings::getInteger("count", 0), 7);
    EXPECT_EQ(Settings::getString("ratio"), "0.5");
    EXPECT_TRUE(Settings::getBool("developmentBuild", false));
    EXPECT_EQ(Settings::getString("absent", "fallback"), "fallback");
    EXPECT_FALSE(Settings::has("absent"));

    Settings::override("CFBundleName", "Overridden");
    Settings::override("newKey", "12");
    EXPECT_EQ(Settings::getString("CFBundleName"), "Overridden");
    EXPECT_EQ(Settings::getInteger("newKey", 0), 12);
    // Reloading rereads the files but keeps overrides; only clearOverrides brings the bundle value
    // back.
    Settings::reload();
    EXPECT_EQ(Settings::getString("CFBundleName"), "Overridden") << "overrides survive a reload";
    Settings::clearOverrides();
    EXPECT_EQ(Settings::getString("CFBundleName"), "VelmoTest");
}

TEST(Settings, MissingOrMalformedFilesGiveNoSettings) {
    test::TempDir tmp;
    std::string saved = getenv("VELMO_BUNDLE");
    struct Case {
        const char* content;  // null: no file
    } cases[] = {{nullptr}, {"not json"}, {"[1, 2]"}, {"{\"CFBundleName\": "}};
    for (const Case& c : cases) {
        // The file is removed before each case, so the no-file case cannot read content left by
        // another case.
        removeFile(tmp / "settings.json");
        if (c.content) {
            ASSERT_TRUE(writeFileBytes(tmp / "settings.json", c.content, strlen(c.content)));
        }
        setenv("VELMO_BUNDLE", tmp.path().c_str(), 1);
        // The bundle is reloaded before the settings, so the new VELMO_BUNDLE folder is read.
        platform::Bundle::reload();
        Settings::reload();
        EXPECT_FALSE(Settings::has("CFBundleName")) << (c.content ? c.content : "(no file)");
    }
    // Restores the saved bundle folder and reloads, so later tests see the test bundle's settings
    // again.
    setenv("VELMO_BUNDLE", saved.c_str(), 1);
    platform::Bundle::reload();
    Settings::reload();
    EXPECT_EQ(Settings::getString("CFBundleName"), "VelmoTest");
}

}  // namespace
