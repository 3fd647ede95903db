#pragma once
// indexedDB's connections: one open SQLite file per opened database (the same database opened
// twice is two connections to one file), kept in a process-wide registry until they are closed,
// the database is deleted, or the native context stops.
//
// Turns. Games write indexedDB in bursts (a loop of puts), and a commit per statement costs many
// times the statement itself. So a connection runs all its statements of one script turn in one
// transaction: the first statement begins it and posts a commit task to the main-thread completion
// list, ahead of the reports of that turn's operations, so each report is delivered only after
// what it reports is committed. At most one connection has an open turn: a statement on another
// connection, a close, a deleteDatabase and the context's stop commit it first. When a commit
// fails, or SQLite gives up a transaction after a failed statement (a full disk), the turn has
// failed and every report of it turns into an error; a failed commit is rolled back whole, so no
// partial row stays. Nothing else rolls back: a statement that fails on its own (a duplicate key)
// leaves the others of its turn standing.
//
// Without a completion list (no task pool) nobody would run the commit, so statements then commit
// on their own.
//
// Each connection also keeps its tables' column lists, and drops them (with its kept statements)
// when the file's schema changes: when its own statements change it, and when the schema version
// it finds at the start of a turn (or at each look outside a turn) is not the one it knew. Within
// a turn no other connection can change the schema under it. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/SqliteDatabase.h"

namespace velmo {

// The outcome of one turn's transaction, shared by the reports of its operations.
struct IndexedDbTurn {
    // The turn's statements are not on disk: no report of the turn may say success.
    bool failed = false;
};

class IndexedDbConnection : public std::enable_shared_from_this<IndexedDbConnection> {
public:
    // A table's columns as SQLite lists them, and its primary-key column ("" when it has none).
    struct TableInfo {
        std::vector<std::string> columns;
        std::string primaryKey;
        bool hasColumn(const std::string& name) const;
    };

    // Opens (making) the file and registers the connection. Null, with SQLite's result code and
    // message, when it cannot be opened or is not a database (left untouched).
    static std::shared_ptr<IndexedDbConnection> open(const std::string& path, int& resultCode,
                                                     std::string& message);
    ~IndexedDbConnection();
    IndexedDbConnection(const IndexedDbConnection&) = delete;
    IndexedDbConnection& operator=(const IndexedDbConnection&) = delete;

    // The file's connection; null once closed.
    platform::SqliteDatabase* database() const { return db.get(); }
    const std::string& path() const { return filePath; }
    bool isOpen() const { return db != nullptr; }

    // Makes sure this connection's turn transaction is open before a statement: commits another
    // connection's open turn, then begins one here and (with postCommit) posts its commit task.
    // The open turn, or null when statements commit on their own (closed, no completion list, or
    // BEGIN failed). A turn begun without its commit task is committed by whoever needs it next.
    std::shared_ptr<IndexedDbTurn> beginTurn(bool postCommit = true);
    // After a failed statement: when SQLite gave the transaction up, the turn has failed.
    void noteFailedStatement();
    // Commits the open turn, if any. False when it was lost or its commit failed.
    bool commitTurn();
    bool hasOpenTurn() const { return turn != nullptr; }

    // The table's columns, or null when there is no such table. Cached until the schema changes.
    const TableInfo* tableInfo(const std::string& table);
    // This connection changed the schema (or tried to): the cached tables go.
    void forgetSchema();

    // The text of the INSERT of these columns into the table. The last one is kept: a burst of adds
    // repeats one table and one shape, and building the text anew cost about as much as SQLite's
    // own work for the row.
    const std::string& insertStatement(const std::string& table, const std::vector<std::string>& columns);
    // The kept INSERT's text when it is of these columns into the table and, in this turn since the
    // schema last changed, the table was found to have them with its key among them: the next add
    // of a burst of one shape needs no other look at the table. Null otherwise.
    const std::string* checkedInsert(const std::string& table, const std::vector<std::string>& columns) const;
    // The kept INSERT (insertStatement) was checked so.
    void noteInsertChecked();

    // Commits, leaves the registry and closes. Later operations find no database.
    void close();

    // Closes every registered connection (the native context's stop).
    static void closeAll();
    // Closes the registered connections on the file (before the file is deleted).
    static void closeFile(const std::string& path);
    // Commits the one open turn of any connection.
    static void commitOpenTurn();
    static size_t openCount();

private:
    IndexedDbConnection(std::unique_ptr<platform::SqliteDatabase> database, std::string path);
    void commitTurnOf(const std::shared_ptr<IndexedDbTurn>& which);
    void leaveTurn();

    std::unique_ptr<platform::SqliteDatabase> db;
    std::string filePath;
    std::shared_ptr<IndexedDbTurn> turn;
    int64_t schemaVersion = -1;
    bool schemaCheckedInTurn = false;
    std::unordered_map<std::string, TableInfo> tables;
    struct KeptInsert {
        std::string table;
        std::vector<std::string> columns;
        std::string text;
        bool checked = false;
    } lastInsert;
};

}  // namespace velmo
