#include "runtime/storage/SqliteStorage.h"

#include <sys/stat.h>

#include <vector>

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/Utf8.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TextCodecs.h"

namespace velmo {

namespace {

// What the key list reports as the size when the file cannot be measured (it was removed
// underneath, for example): the size games have always been told in that case.
constexpr int32_t kUnknownSizeKiB = 2;

// A key or value as the storage system takes it (WTF-8). A blob is one this store wrote for text
// with a lone surrogate and comes back whole. A text reads as it always has: one that is not
// well-formed UTF-8 (another program's) as the UTF-8 decoder takes it, so that none starts to
// read as lone surrogates.
std::string cellText(const platform::SqliteDatabase::Statement& statement, int column) {
    // The type first: reading a blob's bytes as text makes it report itself a text.
    const bool blob = statement.columnType(column) == SQLITE_BLOB;
    std::string_view bytes = statement.columnText(column);
    if (blob || platform::isValidUtf8(bytes))
        return std::string(bytes);
    return utf8AsDecoded(bytes);
}

}  // namespace

SqliteStorage::SqliteStorage(std::string filePath) : path(std::move(filePath)) {
    int rc = 0;
    std::string message;
    database = platform::SqliteDatabase::open(path, rc, message);
    if (!database) {
        Logger::log(LOG_ERROR, "sqlite3_open fail,dbName:%s", path.c_str());
        Logger::log(LOG_ERROR, "SqliteStorage: %s (%d)", message.c_str(), rc);
        return;
    }
    execSql("CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY, value TEXT);");
}

SqliteStorage::~SqliteStorage() = default;

bool SqliteStorage::execSql(std::string_view sql, std::initializer_list<std::string_view> texts) {
    auto fail = [&](int code, const char* message) {
        Logger::log(LOG_ERROR, "SqliteStorage::execSql fail,errCode:%d, errMsg:%s, sql:%.*s", code,
                    message, int(sql.size()), sql.data());
        return false;
    };
    if (!database)
        return fail(SQLITE_CANTOPEN, "the database is not open");
    platform::SqliteDatabase::Statement statement = database->prepare(sql);
    if (!statement)
        return fail(database->errorCode(), database->errorMessage());
    int index = 1;
    for (std::string_view text : texts) {
        if (!statement.bindTextOrBlob(index++, text))
            return fail(database->errorCode(), database->errorMessage());
    }
    if (!statement.run())
        return fail(database->errorCode(), database->errorMessage());
    return true;
}

void SqliteStorage::setItem(const std::string& key, const std::string& value) {
    execSql("INSERT OR REPLACE INTO data(key, value) VALUES (?1, ?2)", {key, value});
}

std::string SqliteStorage::getItem(const std::string& key, bool& absent) {
    absent = true;
    if (!database)
        return std::string();
    platform::SqliteDatabase::Statement statement = database->prepare("SELECT value FROM data WHERE key = ?1");
    if (!statement || !statement.bindTextOrBlob(1, key) || statement.step() != SQLITE_ROW)
        return std::string();
    absent = false;
    return cellText(statement, 0);
}

void SqliteStorage::removeItem(const std::string& key) {
    execSql("DELETE FROM data WHERE key = ?1", {key});
}

void SqliteStorage::clear() {
    if (execSql("DELETE FROM data") && !database->giveSpaceBack())
        Logger::log(LOG_ERROR, "SqliteStorage: the cleared store keeps its space: %s", database->errorMessage());
}

uint64_t SqliteStorage::storedBytes() {
    if (!database)
        return 0;
    // As blobs, lengths count bytes (a text's length counts characters, up to a NUL).
    platform::SqliteDatabase::Statement statement = database->prepare(
        "SELECT COALESCE(SUM(length(CAST(key AS BLOB)) + length(CAST(value AS BLOB))), 0) FROM data");
    return statement && statement.step() == SQLITE_ROW ? uint64_t(statement.columnInt64(0)) : 0;
}

std::string SqliteStorage::getItemKeyList() {
    // A store that did not open holds nothing the game can read: an empty list, which the
    // scripts take for a store without keys instead of a reply they cannot parse.
    if (!database)
        return makeLocalStorageKeyList(0, {});
    // The store's bytes: the file and its write-ahead log, where the newest items wait until
    // SQLite copies them into the file.
    struct stat info;
    int32_t sizeKiB = kUnknownSizeKiB;
    if (stat(path.c_str(), &info) == 0) {
        off_t bytes = info.st_size;
        if (stat((path + "-wal").c_str(), &info) == 0)
            bytes += info.st_size;
        sizeKiB = int32_t(bytes / 1024);
    }
    std::vector<std::string> keys;
    // In the order SQLite gives the rows; none is asked for.
    if (platform::SqliteDatabase::Statement statement = database->prepare("select key from data")) {
        while (statement.step() == SQLITE_ROW)
            keys.push_back(cellText(statement, 0));
    }
    return makeLocalStorageKeyList(sizeKiB, keys);
}

}  // namespace velmo
