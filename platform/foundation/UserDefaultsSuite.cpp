/*
 * Keeps the string entries of one named suite in a shared SQLite table, reached through one
 * SqliteDatabase connection that the constructor opens and owns. openStore runs once, moves an
 * unreadable file aside and creates the table. A null connection makes every read return empty and
 * every write log and return false. Each write goes through write, which binds the suite as
 * parameter 1, the key as 2 and the value as 3, so every SQL text numbers its placeholders that
 * way; reads filter by the same suite value.
 */
#include "platform/foundation/UserDefaultsSuite.h"

#include <cstdio>

#include "platform/foundation/SqliteDatabase.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS defaults(suite TEXT NOT NULL, key TEXT NOT NULL, "
    "value TEXT NOT NULL, PRIMARY KEY (suite, key))";

// Both codes mean the file's contents cannot be read as a database, the only case in which
// openStore moves the file aside; any other open failure leaves the file where it is.
bool isNotADatabase(int resultCode) {
    return resultCode == SQLITE_NOTADB || resultCode == SQLITE_CORRUPT;
}

}  // namespace

UserDefaultsSuite::UserDefaultsSuite(const std::string& storePath, std::string suiteName)
    : suite(std::move(suiteName)) {
    openStore(storePath);
}

UserDefaultsSuite::~UserDefaultsSuite() = default;

void UserDefaultsSuite::openStore(const std::string& storePath) {
    int rc = SQLITE_OK;
    std::string message;
    database = SqliteDatabase::open(storePath, rc, message);
    if (!database && isNotADatabase(rc)) {
        // Keep the unreadable file (and the log that belongs to it) for whoever wants to look at
        // it, instead of writing over it.
        std::string aside = storePath + ".corrupt";
        systemLog("UserDefaultsSuite: %s is not a database (%s); moved to %s, starting empty",
                  storePath.c_str(), message.c_str(), aside.c_str());
        std::rename(storePath.c_str(), aside.c_str());
        // The -wal file belongs to the database it sits beside, so it moves with it, while the
        // -shm index is deleted because SQLite rebuilds it.
        std::rename((storePath + "-wal").c_str(), (aside + "-wal").c_str());
        std::remove((storePath + "-shm").c_str());
        // Opening the same path again starts an empty store; if this open fails too, the check
        // below logs it and leaves database null.
        database = SqliteDatabase::open(storePath, rc, message);
    }
    if (!database) {
        systemLog("UserDefaultsSuite: cannot open %s (%d: %s)", storePath.c_str(), rc, message.c_str());
        return;
    }
    // A failed CREATE leaves the connection set, so isOpen still reports true while the statements
    // that follow fail and log.
    if (!database->exec(kCreateTable))
        systemLog("UserDefaultsSuite: cannot make the table in %s (%d: %s)", storePath.c_str(),
                  database->errorCode(), database->errorMessage());
}

bool UserDefaultsSuite::write(const char* sql, const std::string* key, const std::string* value) {
    if (!database) {
        systemLog("UserDefaultsSuite: the store of suite %s is not open; nothing written", suite.c_str());
        return false;
    }
    SqliteDatabase::Statement statement = database->prepare(sql);
    // Stops at the first step that fails; a null key or value skips its binding, as
    // removeObjectForKey passes no value and removePersistentDomain passes neither.
    bool ok = statement && statement.bindText(1, suite) && (!key || statement.bindTextOrBlob(2, *key)) &&
              (!value || statement.bindTextOrBlob(3, *value)) && statement.run();
    if (!ok)
        systemLog("UserDefaultsSuite: a write to suite %s failed (%d: %s)", suite.c_str(),
                  database->errorCode(), database->errorMessage());
    return ok;
}

bool UserDefaultsSuite::setString(const std::string& key, const std::string& value) {
    return write("INSERT OR REPLACE INTO defaults(suite, key, value) VALUES (?1, ?2, ?3)", &key, &value);
}

std::optional<std::string> UserDefaultsSuite::stringForKey(const std::string& key) const {
    if (!database)
        return std::nullopt;
    SqliteDatabase::Statement statement =
        database->prepare("SELECT value FROM defaults WHERE suite = ?1 AND key = ?2");
    // Any step result other than a row, whether no match or an error, gives nullopt; the primary
    // key (suite, key) allows at most one row.
    if (!statement || !statement.bindText(1, suite) || !statement.bindTextOrBlob(2, key) ||
        statement.step() != SQLITE_ROW)
        return std::nullopt;
    return std::string(statement.columnText(0));
}

bool UserDefaultsSuite::hasObjectForKey(const std::string& key) const {
    return stringForKey(key).has_value();
}

bool UserDefaultsSuite::removeObjectForKey(const std::string& key) {
    // Deleting a key that has no entry still runs and returns true, since the key has none
    // afterwards.
    return write("DELETE FROM defaults WHERE suite = ?1 AND key = ?2", &key, nullptr);
}

std::vector<std::pair<std::string, std::string>> UserDefaultsSuite::dictionaryRepresentation() const {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!database)
        return entries;
    SqliteDatabase::Statement statement =
        database->prepare("SELECT key, value FROM defaults WHERE suite = ?1 ORDER BY key");
    if (!statement || !statement.bindText(1, suite))
        return entries;
    // Stops at the first step that is not a row, so an error partway returns the entries read so
    // far.
    while (statement.step() == SQLITE_ROW)
        entries.emplace_back(statement.columnText(0), statement.columnText(1));
    return entries;
}

// write returns false when the store is not open, so the && keeps giveSpaceBack from running on a
// null connection.
bool UserDefaultsSuite::removePersistentDomain() {
    // The suite's rows go in one commit; the file then shrinks, which is worth its rewrite only
    // here, where a whole suite may have gone.
    return write("DELETE FROM defaults WHERE suite = ?1", nullptr, nullptr) && database->giveSpaceBack();
}

}  // namespace velmo::platform
