#pragma once
// Stands for a user-defaults suite (NSUserDefaults initWithSuiteName:) as the runtime's
// localStorage uses one: a named set of string entries that outlives the process. The shell's
// own settings stay in UserDefaults (one JSON file per store); this is the store for many small
// writes, where rewriting a whole file for each one would not do.
//
// Every suite lives in one SQLite file chosen by the caller, in the table
// defaults(suite, key, value) with the primary key (suite, key): a suite name is a value in that
// table and never part of a file name, so no name can reach another file. Each write is its own
// commit and is kept when it returns, so synchronize has nothing left to do (iOS writes in the
// background and synchronize waits for it). Keys and values are texts of any bytes, NUL included;
// those that are not well-formed UTF-8 (the runtime's WTF-8 with a lone surrogate) are kept as
// blobs, so the texts of the table stay UTF-8 for any reader of the file.
//
// A store file that is not a database is moved aside as "<file>.corrupt" (with its log, if any),
// logged, and a new store begins. A store that cannot be opened at all (an unwritable folder)
// finds nothing, and each write fails with a log line; nothing is faked.
//
// One suite object is used by one thread at a time; two objects on one file (the same suite or
// not) are separate connections and see each other's writes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::platform {

class SqliteDatabase;

class UserDefaultsSuite {
public:
    UserDefaultsSuite(const std::string& storePath, std::string suiteName);
    ~UserDefaultsSuite();
    UserDefaultsSuite(const UserDefaultsSuite&) = delete;
    UserDefaultsSuite& operator=(const UserDefaultsSuite&) = delete;

    // setObject:forKey: with a string. True when the entry is stored.
    bool setString(const std::string& key, const std::string& value);
    // stringForKey:; nothing when the key has no entry.
    std::optional<std::string> stringForKey(const std::string& key) const;
    // Whether objectForKey: finds an entry.
    bool hasObjectForKey(const std::string& key) const;
    // removeObjectForKey:. True when the key has no entry afterwards.
    bool removeObjectForKey(const std::string& key);
    // dictionaryRepresentation: every entry of the suite, ordered by key.
    std::vector<std::pair<std::string, std::string>> dictionaryRepresentation() const;
    // removePersistentDomainForName: every entry of the suite at once, the space they took given
    // back to the disk. True on success.
    bool removePersistentDomain();
    // Every write is already kept; true while the store is open.
    bool synchronize() const { return database != nullptr; }

    const std::string& suiteName() const { return suite; }
    // Whether the store file could be opened.
    bool isOpen() const { return database != nullptr; }

private:
    void openStore(const std::string& storePath);
    bool write(const char* sql, const std::string* key, const std::string* value);

    std::string suite;
    std::unique_ptr<SqliteDatabase> database;
};

}  // namespace velmo::platform
