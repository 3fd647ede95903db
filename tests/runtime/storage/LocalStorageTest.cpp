// localStorage's two backends, held to the same behaviour, and what each keeps on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/foundation/SqliteDatabase.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/storage/SqliteStorage.h"
#include "runtime/storage/UserDefaultsStorage.h"

namespace velmo {
namespace {

using test::LogCapture;
using test::TempDir;

// One localStorage backend under test. The name is only the suffix of the test instance, and make
// builds a storage in the given folder. Calling make again on the same folder opens the same file,
// which is how the tests reopen a store.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<LocalStorage>(const std::string& folder)> make;
    // The store file in the folder, its table, and a row of it written directly (key, value).
    const char* file;
    const char* table;
    const char* insertRow;
};

// The suite backend keeps its rows in a shared table keyed by suite, so its direct insert names
// "example.com", the same suite its factory passes. Without that, rows written directly would
// belong to no store the tests open.
const Backend kBackends[] = {
    {"sqlite", [](const std::string& folder) { return std::make_unique<SqliteStorage>(folder + "/ls.sqlite"); },
     "ls.sqlite", "data", "INSERT INTO data(key, value) VALUES (?1, ?2)"},
    {"suite",
     [](const std::string& folder) {
         return std::make_unique<UserDefaultsStorage>(folder + "/UserDefaults.sqlite", "example.com");
     },
     "UserDefaults.sqlite", "defaults", "INSERT INTO defaults(suite, key, value) VALUES ('example.com', ?1, ?2)"},
};

// Each test instance gets its own TempDir, so every store starts from a file that does not exist
// yet.
class LocalStorageBackends : public ::testing::TestWithParam<Backend> {
protected:
    std::unique_ptr<LocalStorage> open() { return GetParam().make(dir.path()); }
    // A plain connection to the backend's file, for looking at rows the way another program would.
    // The open's code and message are dropped, so callers check only for null.
    std::unique_ptr<platform::SqliteDatabase> openFile() {
        int rc = 0;
        std::string message;
        return platform::SqliteDatabase::open(dir / GetParam().file, rc, message);
    }
    TempDir dir;
};

// The getItem flag, not the returned text, tells a missing key from an empty value. This helper
// turns a missing key into "<absent>" so that a single string comparison checks both cases.
std::string itemOf(LocalStorage& storage, const std::string& key, bool* absentOut = nullptr) {
    bool absent = false;
    std::string value = storage.getItem(key, absent);
    if (absentOut)
        *absentOut = absent;
    return absent ? "<absent>" : value;
}

// The NUL texts are built with explicit lengths (10 and 15) so the bytes after the NUL stay in the
// string. The quote and SQL texts fail if keys or values are spliced into statements instead of
// bound.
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
    // The first storage was destroyed at the end of the block above, so these reads come from the
    // file alone.
    auto reopened = open();
    for (const auto& [key, value] : items)
        EXPECT_EQ(itemOf(*reopened, key), value) << "after reopening: " << key;
}

TEST_P(LocalStorageBackends, MissingRemovedAndClearedKeysAreAbsent) {
    auto storage = open();
    bool absent = false;
    // A key that was never set answers an empty text, and only the flag marks it absent.
    EXPECT_EQ(storage->getItem("never set", absent), "");
    EXPECT_TRUE(absent);
    storage->setItem("a", "1");
    storage->setItem("b", "2");
    storage->removeItem("a");
    // Removing a key that is not there must leave the other keys alone.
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
    // Only the head and the tail are compared, because currentSize depends on the file's size. The
    // tail shows "k" once after two writes, and the quote in q" escaped as JSON.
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
    // Worked: the NUL key and value take 3+3=6 bytes, the CJK key and emoji value take 3+4=7, and
    // "k" with "2nd" takes 1+3=4. The replaced "first" no longer counts.
    EXPECT_EQ(storage->storedBytes(), 6u + 7u + 4u);
    storage->removeItem("k");
    // Removing "k" subtracts its 4 bytes: 17-4=13.
    EXPECT_EQ(storage->storedBytes(), 13u);
    storage->clear();
    EXPECT_EQ(storage->storedBytes(), 0u);
}

// Texts as the storage system hands them over from scripts (WTF-8), the forms a browser keeps.
const std::string kScriptTexts[] = {
    "\xED\xA0\x80x",               // a lone high surrogate, then "x"
    "\xED\xB0\x80",                // a lone low one
    "\xED\xB8\x80\xED\xA0\xBD",    // a pair the wrong way round
    "\xF0\x9F\x98\x80",            // a pair
    std::string("a\0b", 3),
    "plain",
    "\xE4\xB8\xAD\xE6\x96\x87",
};
// The loops that skip index 0 to 2, and the expected row counts below, depend on the surrogate
// texts coming first in kScriptTexts.
constexpr size_t kLoneSurrogateTexts = 3;  // the first three

TEST_P(LocalStorageBackends, LoneSurrogatesComeBackWholeAndOnlyTheyAreKeptAsBlobs) {
    {
        auto storage = open();
        for (const std::string& text : kScriptTexts)
            storage->setItem(text, text + "#");
        for (const std::string& text : kScriptTexts)
            EXPECT_EQ(itemOf(*storage, text), text + "#") << text.size() << " bytes";
        // The key list reaches scripts as UTF-8: lone surrogates go as JSON escapes.
        const std::string list = storage->getItemKeyList();
        for (const char* key : {"\"\\uD800x\"", "\"\\uDC00\"", "\"\\uDE00\\uD83D\"", "\"\xF0\x9F\x98\x80\"",
                                "\"a\\u0000b\"", "\"plain\"", "\"\xE4\xB8\xAD\xE6\x96\x87\""})
            EXPECT_NE(list.find(key), std::string::npos) << key << " in " << list;
    }
    auto reopened = open();
    for (const std::string& text : kScriptTexts)
        EXPECT_EQ(itemOf(*reopened, text), text + "#") << "after reopening: " << text.size() << " bytes";

    // In the file, every text stays well-formed UTF-8 for other readers.
    auto file = openFile();
    ASSERT_TRUE(file);
    // Rows are grouped by SQLite's storage class of key and value. The table name comes from the
    // backend, so both layouts are checked with one query.
    auto rows = file->prepare(std::string("SELECT typeof(key) || ' ' || typeof(value), count(*) FROM ") +
                              GetParam().table + " GROUP BY 1 ORDER BY 1");
    std::vector<std::pair<std::string, int64_t>> kinds;
    while (rows.step() == SQLITE_ROW)
        kinds.emplace_back(rows.columnText(0), rows.columnInt64(1));
    // The list follows ORDER BY 1, so "blob blob" comes before "text text".
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"blob blob", int64_t(kLoneSurrogateTexts)},
        {"text text", int64_t(std::size(kScriptTexts) - kLoneSurrogateTexts)}};
    EXPECT_EQ(kinds, expected);
}

// A store written before lone surrogates were kept: every key and value a text of well-formed
// UTF-8, which reads back byte for byte.
TEST_P(LocalStorageBackends, AStoreWrittenInTheEarlierFormReadsAsItDid) {
    // Creating a store and destroying it at once leaves the file with its table, so the direct
    // inserts below have somewhere to go.
    open().reset();  // makes the table
    {
        auto file = openFile();
        ASSERT_TRUE(file);
        // Only the well-formed texts, from index kLoneSurrogateTexts on, are written as text rows,
        // in the layout used before blobs were kept.
        for (size_t i = kLoneSurrogateTexts; i < std::size(kScriptTexts); ++i) {
            auto insert = file->prepare(GetParam().insertRow);
            ASSERT_TRUE(insert.bindText(1, kScriptTexts[i]) && insert.bindText(2, kScriptTexts[i] + "#") && insert.run());
        }
    }
    auto storage = open();
    for (size_t i = kLoneSurrogateTexts; i < std::size(kScriptTexts); ++i)
        EXPECT_EQ(itemOf(*storage, kScriptTexts[i]), kScriptTexts[i] + "#");
    // The write must replace the text row inserted directly instead of adding a second row for
    // "plain".
    storage->setItem("plain", "replaced");
    EXPECT_EQ(itemOf(*storage, "plain"), "replaced") << "the earlier row is the one replaced";
    // Worked: emoji 4+5, "a\0b" 3+4, "plain" with "replaced" 5+8, CJK 6+7, which is 42 in all. A
    // leftover "plain#" row would add 5+6 more.
    EXPECT_EQ(storage->storedBytes(), (4u + 5u) + (3u + 4u) + (5u + 8u) + (6u + 7u)) << "and no second row was made";
}

// The instance name comes from Backend::name, so results read as .../sqlite and .../suite.
INSTANTIATE_TEST_SUITE_P(Storage, LocalStorageBackends, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- SqliteStorage ------------------------------------------------------------------------------

off_t storeBytes(const std::string& path) {
    // The sum of the store file and its "-wal" log, each counting zero when missing. The key
    // list's currentSize is compared with this sum divided by 1024, in whole KiB.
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
    // "b" is written before "a", yet the expected list gives "a" first.
    storage.setItem("b", std::string(3000, 'x'));
    storage.setItem("a", "1");
    std::string expectedSize = std::to_string(storeBytes(path) / 1024);
    EXPECT_EQ(storage.getItemKeyList(),
              "{\"limitSize\":10240,\"currentSize\":" + expectedSize + ",\"keys\":[\"a\",\"b\"]}");
    // The 3000 bytes sit in the file or its log, which makes at least 2 KiB.
    EXPECT_GE(std::stoi(expectedSize), 2) << "the store's log holds the 3000 bytes";

    // With both files deleted under the open storage, the size reads as 2 while both keys are
    // still listed.
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    EXPECT_EQ(storage.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":2,\"keys\":[\"a\",\"b\"]}");
}

TEST(SqliteStorage, AFileThatIsNotADatabaseStaysUntouchedAndEveryCallFailsQuietly) {
    TempDir dir;
    std::string path = dir / "ls.sqlite";
    // Text that SQLite cannot open as a database, checked byte for byte at the end.
    const std::string garbage = "this is a text file, not a database\n" + std::string(5000, 'g');
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(garbage.data(), 1, garbage.size(), f);
    fclose(f);
    // The capture starts before the constructor so that the failed open is recorded.
    LogCapture log;
    {
        SqliteStorage storage(path);
        EXPECT_TRUE(log.contains("sqlite3_open fail,dbName:" + path));
        storage.setItem("k", "v");
        EXPECT_TRUE(log.contains("SqliteStorage::execSql fail,errCode:"));
        // After the failed write, reads find nothing, the key list reports size 0 with no keys,
        // and clear() must not throw.
        EXPECT_EQ(itemOf(storage, "k"), "<absent>");
        EXPECT_EQ(storage.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":0,\"keys\":[]}");
        storage.clear();
    }
    // The file is unchanged after the storage is gone, so nothing overwrote or recreated it.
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
    // The refused remove and clear left the earlier row readable.
    EXPECT_EQ(itemOf(storage, "kept"), "value");
    EXPECT_EQ(itemOf(storage, "new"), "<absent>");
}

// The shared file may hold texts another program wrote that are not well-formed UTF-8: they read
// as the UTF-8 decoder has always read them, and a surrogate's bytes among them stay dropped.
TEST(SqliteStorage, AnotherWritersIllFormedTextReadsAsItAlwaysDid) {
    TempDir dir;
    std::string path = dir / "ls.sqlite";
    SqliteStorage storage(path);
    const std::string illFormed = "a\xED\xA0\x80" "b\xC0\xAF\xFF";
    // CAST makes SQLite store the bytes as a text row, as another writer would, which bypasses the
    // storage's own handling of lone surrogates. The second insert uses the same bytes as a key.
    ASSERT_TRUE(storage.execSql("INSERT INTO data(key, value) VALUES ('k', CAST(?1 AS TEXT))", {illFormed}));
    ASSERT_TRUE(storage.execSql("INSERT INTO data(key, value) VALUES (CAST(?1 AS TEXT), 'v')", {illFormed}));
    const std::string value = itemOf(storage, "k");
    size_t count = 0;
    // wtf8ToUtf16 hands back a new[] array that the caller frees, and sets count to the number of
    // units.
    uint16_t* units = wtf8ToUtf16(value.data(), value.size(), &count);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(units), count), u"ab/\u007F");
    delete[] units;
    EXPECT_EQ(value, utf8AsDecoded(illFormed));
    const std::string list = storage.getItemKeyList();
    // The key list shows the key in the same decoded form, with byte 0x7F written raw.
    EXPECT_NE(list.find("\"ab/\x7F\""), std::string::npos) << list;
}

// ---- UserDefaultsStorage ------------------------------------------------------------------------

TEST(UserDefaultsStorage, KeyListsTheSuiteWithItsKeysAndValuesInKiB) {
    TempDir dir;
    std::string store = dir / "UserDefaults.sqlite";
    // Two stores share one file under different suites.
    UserDefaultsStorage game(store, "game.example");
    UserDefaultsStorage other(store, "other.example");
    EXPECT_EQ(game.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":0,\"keys\":[]}");
    game.setItem("a", std::string(1023, 'x'));  // 1 + 1023 bytes
    game.setItem("bb", std::string(2046, 'y'));  // 2 + 2046 bytes
    other.setItem("not mine", std::string(10000, 'z'));
    // Worked: 1+1023=1024 plus 2+2046=2048 makes 3072 bytes, which is 3 KiB. The other suite's
    // 10008 bytes and its key are not counted, so currentSize here follows this suite's items, not
    // the file's size.
    EXPECT_EQ(game.getItemKeyList(), "{\"limitSize\":10240,\"currentSize\":3,\"keys\":[\"a\",\"bb\"]}");
    // Clearing one suite removes only that suite's rows.
    other.clear();
    EXPECT_EQ(itemOf(game, "a"), std::string(1023, 'x')) << "clearing one suite leaves the others";
}

}  // namespace
}  // namespace velmo
