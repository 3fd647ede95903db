// localStorage's two backends, held to the same behaviour, and what each keeps on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "runtime/core/Logger.h"
#include "runtime/storage/SqliteStorage.h"
#include "runtime/storage/UserDefaultsStorage.h"

namespace velmo {
namespace {

using test::LogCapture;
using test::TempDir;

struct Backend {
    const char* name;
    std::function<std::unique_ptr<LocalStorage>(const std::string& folder)> make;
};

const Backend kBackends[] = {
    {"sqlite", [](const std::string& folder) { return std::make_unique<SqliteStorage>(folder + "/ls.sqlite"); }},
    {"suite", [](const std::string& folder) {
         return std::make_unique<UserDefaultsStorage>(folder + "/UserDefaults.sqlite", "example.com");
     }},
};

class LocalStorageBackends : public ::testing::TestWithParam<Backend> {
protected:
    std::unique_ptr<LocalStorage> open() { return GetParam().make(dir.path()); }
    TempDir dir;
};

std::string itemOf(LocalStorage& storage, const std::string& key, bool* absentOut = nullptr) {
    bool absent = false;
    std::string value = storage.getItem(key, absent);
    if (absentOut)
        *absentOut = absent;
    return absent ? "<absent>" : value;
}

TEST_P(LocalStorageBackends, TextsOfAnyBytesRoundTripAndSurviveReopening) {
    const std::pair<std::string, std::string> items[] = {
        {"plain", "value"},
        {"quote\"s and 'apostrophes'", "value with \"quotes\" and \\backslashes\\"},
        {"'; DROP TABLE data; --", "SELECT * FROM data WHERE 1=1"},
        {std::string("nul\0inside", 10), std::string("value\0after nul", 15)},
        {"", "an empty key"},
        {"empty value", ""},
        {"\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80"},
    };
    {
        auto storage = open();
        for (const auto& [key, value] : items)
            storage->setItem(key, value);
        for (const auto& [key, value] : items)
            EXPECT_EQ(itemOf(*storage, key), value) << key;
    }
    auto reopened = open();
    for (const auto& [key, value] : items)
        EXPECT_EQ(itemOf(*reopened, key), value) << "after reopening: " << key;
}

TEST_P(LocalStorageBackends, MissingRemovedAndClearedKeysAreAbsent) {
    auto storage = open();
    bool absent = false;
    EXPECT_EQ(storage->getItem("never set", absent), "");
    EXPECT_TRUE(absent);
    storage->setItem("a", "1");
    storage->setItem("b", "2");
    storage->removeItem("a");
    storage->removeItem("not there");
    EXPECT_EQ(itemOf(*storage, "a"), "<absent>");
    EXPECT_EQ(itemOf(*storage, "b"), "2");
    storage->clear();
    EXPECT_EQ(itemOf(*storage, "b"), "<absent>");
    storage->setItem("after clear", "ok");
    EXPECT_EQ(itemOf(*storage, "after clear"), "ok");
}

TEST_P(LocalStorageBackends, ReplacingAValueKeepsTheKeyOnceInTheKeyList) {
    auto storage = open();
    storage->setItem("k", "first");
    storage->setItem("k", "second");
    storage->setItem("q\"", "x");
    EXPECT_EQ(itemOf(*storage, "k"), "second");
    std::string list = storage->getItemKeyList();
    const std::string head = "{\"limitSize\":10240,\"currentSize\":";
    const std::string tail = ",\"keys\":[\"k\",\"q\\\"\"]}";
    EXPECT_EQ(list.compare(0, head.size(), head), 0) << list;
    ASSERT_GE(list.size(), tail.size());
    EXPECT_EQ(list.substr(list.size() - tail.size()), tail) << list;
}

// What the storage system holds against the limit: every byte of keys and values, NULs and
// characters of several bytes included, replaced and removed items no longer counted.
TEST_P(LocalStorageBackends, StoredBytesCountEveryByteOfKeysAndValues) {
    auto storage = open();
    EXPECT_EQ(storage->storedBytes(), 0u);
    storage->setItem(std::string("n\0l", 3), std::string("v\0\0", 3));
    storage->setItem("\xe4\xb8\xad", "\xf0\x9f\x98\x80");
    storage->setItem("k", "first");
    storage->setItem("k", "2nd");
    EXPECT_EQ(storage->storedBytes(), 6u + 7u + 4u);
    storage->removeItem("k");
    EXPECT_EQ(storage->storedBytes(), 13u);
    storage->clear();
    EXPECT_EQ(storage->storedBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Storage, LocalStorageBackends, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- SqliteStorage ------------------------------------------------------------------------------

off_t storeBytes(const std::string& path) {
    struct stat info;
    off_t bytes = stat(path.c_str(), &info) == 0 ? info.st_size : 0;
    if (stat((path + "-wal").c_str(), &info) == 0)
        bytes += info.st_size;
    return bytes;
}

TEST(SqliteStorage, KeyListIsTheExactDocumentAndReportsTwoKiBOnceTheFileIsGone) {
    TempDir dir;
    std::string path = dir / "ls.sqlite";
    SqliteStorage storage(path);
    EXPECT_EQ(storage.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":" +
                                            std::to_string(storeBytes(path) / 1024) + ",\"keys\":[]}");
    storage.setItem("b", std::string(3000, 'x'));
    storage.setItem("a", "1");
    std::string expectedSize = std::to_string(storeBytes(path) / 1024);
    EXPECT_EQ(storage.getItemKeyList(),
              "{\"limitSize\":10240,\"currentSize\":" + expectedSize + ",\"keys\":[\"a\",\"b\"]}");
    EXPECT_GE(std::stoi(expectedSize), 2) << "the store's log holds the 3000 bytes";

    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    EXPECT_EQ(storage.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":2,\"keys\":[\"a\",\"b\"]}");
}

TEST(SqliteStorage, AFileThatIsNotADatabaseStaysUntouchedAndEveryCallFailsQuietly) {
    TempDir dir;
    std::string path = dir / "ls.sqlite";
    const std::string garbage = "this is a text file, not a database\n" + std::string(5000, 'g');
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(garbage.data(), 1, garbage.size(), f);
    fclose(f);
    LogCapture log;
    {
        SqliteStorage storage(path);
        EXPECT_TRUE(log.contains("sqlite3_open fail,dbName:" + path));
        storage.setItem("k", "v");
        EXPECT_TRUE(log.contains("SqliteStorage::execSql fail,errCode:"));
        EXPECT_EQ(itemOf(storage, "k"), "<absent>");
        EXPECT_EQ(storage.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":0,\"keys\":[]}");
        storage.clear();
    }
    EXPECT_EQ(test::fileContents(path), garbage);
}

TEST(SqliteStorage, WritesToAFullStoreFailWithTheLogLineAndKeepWhatWasThere) {
    TempDir dir;
    std::string path = dir / "ls.sqlite";
    {
        SqliteStorage storage(path);
        storage.setItem("kept", "value");
    }
    // The connection refuses writes from here on, as a full or read-only disk would.
    SqliteStorage storage(path);
    ASSERT_TRUE(storage.execSql("PRAGMA query_only = 1"));
    LogCapture log;
    storage.setItem("new", "value");
    storage.removeItem("kept");
    storage.clear();
    EXPECT_EQ(log.count("SqliteStorage::execSql fail,errCode:8"), 3u) << "SQLITE_READONLY each time";
    EXPECT_EQ(itemOf(storage, "kept"), "value");
    EXPECT_EQ(itemOf(storage, "new"), "<absent>");
}

// ---- UserDefaultsStorage ------------------------------------------------------------------------

TEST(UserDefaultsStorage, KeyListsTheSuiteWithItsKeysAndValuesInKiB) {
    TempDir dir;
    std::string store = dir / "UserDefaults.sqlite";
    UserDefaultsStorage game(store, "game.example");
    UserDefaultsStorage other(store, "other.example");
    EXPECT_EQ(game.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":0,\"keys\":[]}");
    game.setItem("a", std::string(1023, 'x'));  // 1 + 1023 bytes
    game.setItem("bb", std::string(2046, 'y'));  // 2 + 2046 bytes
    other.setItem("not mine", std::string(10000, 'z'));
    EXPECT_EQ(game.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":3,\"keys\":[\"a\",\"bb\"]}");
    other.clear();
    EXPECT_EQ(itemOf(game, "a"), std::string(1023, 'x')) << "clearing one suite leaves the others";
}

}  // namespace
}  // namespace velmo
