// How the stores open SQLite files and move texts in and out of statements.

#include <gtest/gtest.h>

#include <fstream>

#include "TestTempDir.h"
#include "platform/foundation/SqliteDatabase.h"

namespace velmo::platform {
namespace {

using test::TempDir;

std::unique_ptr<SqliteDatabase> openAt(const std::string& path) {
    int rc = 0;
    std::string message;
    return SqliteDatabase::open(path, rc, message);
}

TEST(SqliteDatabase, OpensInWriteAheadLogModeWithNormalSync) {
    TempDir dir;
    auto db = openAt(dir / "a.sqlite");
    ASSERT_TRUE(db);
    SqliteDatabase::Statement mode = db->prepare("PRAGMA journal_mode");
    ASSERT_EQ(mode.step(), SQLITE_ROW);
    EXPECT_EQ(mode.columnText(0), "wal");
    SqliteDatabase::Statement sync = db->prepare("PRAGMA synchronous");
    ASSERT_EQ(sync.step(), SQLITE_ROW);
    EXPECT_EQ(sync.columnInt64(0), 1) << "NORMAL";
}

TEST(SqliteDatabase, RefusesAFileThatIsNotADatabaseWithoutWritingToIt) {
    TempDir dir;
    const std::string bytes = "not a database, just text that is long enough to have a header\n";
    std::ofstream(dir / "text.sqlite") << bytes;
    int rc = 0;
    std::string message;
    EXPECT_EQ(SqliteDatabase::open(dir / "text.sqlite", rc, message), nullptr);
    EXPECT_EQ(rc, SQLITE_NOTADB);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(test::fileContents(dir / "text.sqlite"), bytes);
    EXPECT_EQ(SqliteDatabase::open(dir / "no/such/folder/x.sqlite", rc, message), nullptr);
    EXPECT_EQ(rc, SQLITE_CANTOPEN);
}

TEST(SqliteDatabase, TextsKeepTheirNulBytes) {
    TempDir dir;
    auto db = openAt(dir / "a.sqlite");
    ASSERT_TRUE(db->exec("CREATE TABLE t(v)"));
    const std::string texts[] = {std::string("a\0b", 3), std::string(1, '\0'), "", "\xf0\x9f\x98\x80"};
    for (const std::string& text : texts) {
        SqliteDatabase::Statement insert = db->prepare("INSERT INTO t VALUES (?1)");
        ASSERT_TRUE(insert.bindText(1, text));
        ASSERT_TRUE(insert.run());
    }
    SqliteDatabase::Statement select = db->prepare("SELECT v, typeof(v) FROM t ORDER BY rowid");
    for (const std::string& text : texts) {
        ASSERT_EQ(select.step(), SQLITE_ROW);
        EXPECT_EQ(select.columnText(0), text);
        EXPECT_EQ(select.columnText(1), "text") << "an empty text is a text, not NULL";
    }
}

TEST(SqliteDatabase, KeptStatementsAreLentOnceAndResetWhenTheLeaseEnds) {
    TempDir dir;
    auto db = openAt(dir / "a.sqlite");
    ASSERT_TRUE(db->exec("CREATE TABLE t(v)"));
    ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1)"));
    ASSERT_TRUE(db->exec("INSERT INTO t VALUES (2)"));
    sqlite3_stmt* kept = nullptr;
    {
        SqliteDatabase::Statement outer = db->prepare("SELECT v FROM t");
        kept = outer.get();
        ASSERT_EQ(outer.step(), SQLITE_ROW);
        // The same text while the first is on loan (a nested use): a statement of its own.
        SqliteDatabase::Statement inner = db->prepare("SELECT v FROM t");
        EXPECT_NE(inner.get(), kept);
        ASSERT_EQ(inner.step(), SQLITE_ROW);
        EXPECT_EQ(inner.columnInt64(0), 1);
        db->dropStatements();  // the one on loan stays
        ASSERT_EQ(outer.step(), SQLITE_ROW);
        EXPECT_EQ(outer.columnInt64(0), 2);
    }
    EXPECT_FALSE(sqlite3_stmt_busy(kept)) << "reset when the lease ended";
    SqliteDatabase::Statement again = db->prepare("SELECT v FROM t");
    EXPECT_EQ(again.get(), kept);
    ASSERT_EQ(again.step(), SQLITE_ROW);
    EXPECT_EQ(again.columnInt64(0), 1) << "from the first row again";
}

}  // namespace
}  // namespace velmo::platform
