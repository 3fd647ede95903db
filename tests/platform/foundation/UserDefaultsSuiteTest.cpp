// The user-defaults suites on SQLite: entries per suite in one store file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/foundation/UserDefaultsSuite.h"

namespace velmo::platform {
namespace {

using test::LogCapture;
using test::TempDir;

TEST(UserDefaultsSuite, EntriesBelongToTheirSuiteAndSurviveReopening) {
    TempDir dir;
    std::string store = dir / "UserDefaults.sqlite";
    const std::string names[] = {"game.example", "../../escape", "a/b", "", std::string("n\0ul", 4)};
    for (const std::string& name : names) {
        UserDefaultsSuite suite(store, name);
        EXPECT_TRUE(suite.setString("who", name));
        EXPECT_TRUE(suite.setString(std::string("k\0ey", 4), "v"));
    }
    for (const std::string& name : names) {
        UserDefaultsSuite suite(store, name);
        EXPECT_EQ(suite.stringForKey("who").value_or("<none>"), name);
        EXPECT_TRUE(suite.hasObjectForKey(std::string("k\0ey", 4)));
        EXPECT_FALSE(suite.hasObjectForKey("k"));
        EXPECT_EQ(suite.dictionaryRepresentation().size(), 2u);
    }
    // The names are values in a table: nothing but the store (and its log) was made.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("UserDefaults.sqlite", 0), 0u) << entry.path();
}

TEST(UserDefaultsSuite, RemovingEntriesAndWholeSuites) {
    TempDir dir;
    UserDefaultsSuite suite(dir / "s.sqlite", "one");
    UserDefaultsSuite other(dir / "s.sqlite", "two");
    suite.setString("a", "1");
    suite.setString("b", "2");
    other.setString("a", "other");
    EXPECT_TRUE(suite.removeObjectForKey("a"));
    EXPECT_TRUE(suite.removeObjectForKey("never there"));
    EXPECT_FALSE(suite.stringForKey("a"));
    EXPECT_TRUE(suite.removePersistentDomain());
    EXPECT_TRUE(suite.dictionaryRepresentation().empty());
    EXPECT_EQ(other.stringForKey("a").value_or("<none>"), "other");
}

TEST(UserDefaultsSuite, ACorruptStoreIsMovedAsideAndANewOneBegins) {
    TempDir dir;
    std::string store = dir / "UserDefaults.sqlite";
    const std::string garbage = "garbage where a store should be, long enough to be read as one\n";
    std::ofstream(store) << garbage;
    LogCapture log;
    UserDefaultsSuite suite(store, "game");
    EXPECT_TRUE(log.contains("moved to " + store + ".corrupt"));
    EXPECT_EQ(test::fileContents(store + ".corrupt"), garbage);
    EXPECT_TRUE(suite.setString("k", "v"));
    EXPECT_EQ(suite.stringForKey("k").value_or("<none>"), "v");
}

TEST(UserDefaultsSuite, AStoreThatCannotOpenFindsNothingAndRefusesWrites) {
    TempDir dir;
    LogCapture log;
    UserDefaultsSuite suite(dir / "missing/folder/UserDefaults.sqlite", "game");
    EXPECT_FALSE(suite.isOpen());
    EXPECT_FALSE(suite.setString("k", "v"));
    EXPECT_FALSE(suite.stringForKey("k"));
    EXPECT_TRUE(suite.dictionaryRepresentation().empty());
    EXPECT_FALSE(suite.synchronize());
    EXPECT_TRUE(log.contains("UserDefaultsSuite: cannot open"));
    EXPECT_TRUE(log.contains("nothing written"));
}

}  // namespace
}  // namespace velmo::platform
