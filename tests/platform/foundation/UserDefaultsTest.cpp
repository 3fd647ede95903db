#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "TestTempDir.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/UserDefaults.h"
#include "runtime/core/FileHelpers.h"

using namespace velmo;
using platform::UserDefaults;
using platform::Value;

namespace {

size_t filesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

TEST(UserDefaults, ValuesSurviveAReload) {
    test::TempDir tmp;
    std::string path = tmp / "prefs.json";
    {
        UserDefaults d(path);
        d.setObject("UUID", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        d.setObject("count", 3);
        d.setObject("ratio", 0.25);
        d.setObject("flag", true);
        d.setObject("dict", Value::Dictionary{{"user", Value("ann")}, {"level", Value(7)}});
        d.setObject("gone", "x");
        d.removeObjectForKey("gone");
        d.setObject("alsoGone", "y");
        d.setObject("alsoGone", Value());  // a null value removes
        EXPECT_FALSE(isRegularFile(path)) << "nothing is written before synchronize";
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults d(path);
    EXPECT_EQ(d.stringForKey("UUID"), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(d.integerForKey("count"), 3);
    EXPECT_EQ(d.stringForKey("count"), "3") << "numbers read as text";
    EXPECT_DOUBLE_EQ(d.doubleForKey("ratio"), 0.25);
    EXPECT_TRUE(d.boolForKey("flag"));
    auto dict = d.dictionaryForKey("dict");
    ASSERT_TRUE(dict.has_value());
    EXPECT_EQ(dict->at("user"), Value("ann"));
    EXPECT_EQ(dict->at("level").asInteger(), 7);
    EXPECT_FALSE(d.stringForKey("gone").has_value());
    EXPECT_FALSE(d.stringForKey("alsoGone").has_value());
    EXPECT_FALSE(d.stringForKey("dict").has_value()) << "a dictionary is no string";
    EXPECT_FALSE(d.dictionaryForKey("UUID").has_value());
    EXPECT_FALSE(d.boolForKey("absent"));
    EXPECT_EQ(d.integerForKey("absent"), 0);
    EXPECT_EQ(d.dictionaryRepresentation().size(), 5u);
}

TEST(UserDefaults, AFailedWriteLeavesThePreviousFileWhole) {
    test::TempDir tmp;
    std::string path = tmp / "prefs.json";
    UserDefaults d(path);
    d.setObject("saved", "before");
    ASSERT_TRUE(d.synchronize());
    const std::string before = test::fileContents(path);

    // The kernel refuses to grow any file past 64 bytes, so the new content cannot be written
    // whole: the same failure as a full disk in the middle of a write.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    d.setObject("big", std::string(1000, 'x'));
    bool wrote = d.synchronize();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(wrote);
    EXPECT_EQ(test::fileContents(path), before);
    EXPECT_EQ(filesIn(tmp.path()), 1u) << "no temporary file is left behind";
    EXPECT_EQ(UserDefaults(path).stringForKey("big"), std::nullopt);
    EXPECT_TRUE(d.synchronize()) << "the change is still pending and written once the disk allows";
    EXPECT_EQ(UserDefaults(path).stringForKey("big"), std::string(1000, 'x'));
}

TEST(UserDefaults, AnUnreadableFileIsSetAsideNotOverwritten) {
    test::TempDir tmp;
    std::string path = tmp / "prefs.json";
    for (const char* bad : {"{\"a\": ", "[1,2]", "\"text\"", "\xFF\xFE"}) {
        ASSERT_TRUE(writeFileBytes(path, bad, strlen(bad)));
        UserDefaults d(path);
        EXPECT_TRUE(d.dictionaryRepresentation().empty()) << bad;
        EXPECT_EQ(test::fileContents(path + ".corrupt"), bad);
        d.setObject("fresh", 1);
        EXPECT_TRUE(d.synchronize());
        EXPECT_EQ(UserDefaults(path).integerForKey("fresh"), 1);
        removeFile(path + ".corrupt");
    }
}

TEST(UserDefaults, SuitesAreFilesInThePreferencesFolder) {
    const std::string prefs = platform::AppFolders::library() + "/Preferences/";
    EXPECT_EQ(UserDefaults::standard().filePath(), prefs + "com.velmo.test.json");
    EXPECT_EQ(&UserDefaults::suite(""), &UserDefaults::standard());
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"game.store", "game.store.json"},
        {"../../escape", "%2E.%2F..%2Fescape.json"},
        {"a/b", "a%2Fb.json"},
        {".hidden", "%2Ehidden.json"},
        {"\xE4\xB8\xAD", "%E4%B8%AD.json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDefaults::filePathForSuite(c.name), prefs + c.file) << c.name;

    UserDefaults& suite = UserDefaults::suite("../../escape");
    EXPECT_EQ(&suite, &UserDefaults::suite("../../escape")) << "one object per name";
    suite.setObject("k", "v");
    UserDefaults::standard().setObject("s", "t");
    EXPECT_TRUE(UserDefaults::synchronizeAll());
    EXPECT_TRUE(isRegularFile(prefs + "%2E.%2F..%2Fescape.json"));
    EXPECT_EQ(UserDefaults(prefs + "com.velmo.test.json").stringForKey("s"), "t");
    EXPECT_FALSE(UserDefaults::standard().stringForKey("k").has_value()) << "suites are separate";
}

}  // namespace
