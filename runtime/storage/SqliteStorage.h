#pragma once
// The localStorage backend in a SQLite file of the game's choosing (the option "localStorageDb"):
// one row per item in the table data(key TEXT PRIMARY KEY, value TEXT), made when the file opens.
// Every game pointed at the same file shares it. Each write is its own commit (see
// platform/foundation/SqliteDatabase.h for what that keeps). A file that is not a database is left
// untouched: it is logged, reads find nothing and writes fail with their log line.
//
// Keys and values are texts, except one holding a lone surrogate (WTF-8, which is not UTF-8): it
// is kept as a blob of its bytes, so that the file's texts stay UTF-8 for every other reader.

#include <memory>
#include <string>
#include <string_view>

#include "runtime/storage/LocalStorage.h"

namespace velmo {

namespace platform {
class SqliteDatabase;
}

class SqliteStorage final : public LocalStorage {
public:
    // Opens (making) the file at path; logs "sqlite3_open fail,dbName:%s" at ERROR when it cannot.
    explicit SqliteStorage(std::string path);
    ~SqliteStorage() override;

    std::string getItemKeyList() override;
    void setItem(const std::string& key, const std::string& value) override;
    std::string getItem(const std::string& key, bool& absent) override;
    void removeItem(const std::string& key) override;
    void clear() override;
    uint64_t storedBytes() override;

    // Runs one statement with the texts bound in order (bindTextOrBlob). A failure logs
    // "SqliteStorage::execSql fail,errCode:%d, errMsg:%s, sql:%s" at ERROR; false.
    bool execSql(std::string_view sql, std::initializer_list<std::string_view> texts = {});

    const std::string& getPath() const { return path; }

private:
    std::string path;
    std::unique_ptr<platform::SqliteDatabase> database;
};

}  // namespace velmo
