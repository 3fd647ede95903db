#pragma once
// One SQLite database file as the runtime keeps its stores (the user-defaults suites here, and the
// runtime's localStorage and indexedDB files above): SQLite itself is a dependency the system
// names and calls directly; this is the one place that says how a file is opened and how texts
// cross into and out of statements.
//
// - A file opens read-write (made when missing) in write-ahead-log mode with synchronous=NORMAL:
//   a commit appends to the log without flushing it to the disk, so many small commits stay
//   cheap, and a process that dies (even by SIGKILL) keeps every commit that returned. Only a
//   power loss can drop the newest ones.
// - A file that is not a database is refused before anything is written to it (its bytes stay as
//   they were) and the caller decides what to do with it.
// - Every text is bound with its byte length and read back with its byte length, so texts holding
//   NUL bytes come back whole.
// - Prepared statements are kept per connection by their text and handed out reset, with their
//   bindings cleared; a statement in use is reset again when its lease ends, so no read stays
//   open (in write-ahead-log mode an open read would keep seeing an old snapshot). Callers that
//   change the schema may drop them; SQLite also prepares a kept statement again by itself when
//   the schema changed under it.
//
// One connection is used by one thread at a time (the runtime's stores: the main thread).

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmo::platform {

class SqliteDatabase {
public:
    // A prepared statement on loan from the connection; reset (and finalized when it was not
    // kept) when the lease ends. Empty when the statement did not prepare.
    class Statement {
    public:
        Statement() = default;
        Statement(Statement&& other) noexcept : stmt(other.stmt), loan(other.loan) {
            other.stmt = nullptr;
            other.loan = nullptr;
        }
        Statement& operator=(Statement&& other) noexcept;
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement() { end(); }

        explicit operator bool() const { return stmt != nullptr; }
        sqlite3_stmt* get() const { return stmt; }

        // Parameters count from 1. Texts keep their NUL bytes.
        bool bindText(int index, std::string_view text);
        // bindText without a copy: the bytes must stay as they are until the lease ends (which
        // clears the bindings).
        bool bindTextInPlace(int index, std::string_view text);
        // Bytes that are well-formed UTF-8 as a text, any others as a blob of the same bytes:
        // readers that take every text for UTF-8 (the sqlite3 shell, most language bindings)
        // never meet one that is not. A blob never equals a text, so a lookup binds its key the
        // same way. columnText gives a blob's bytes back as they were.
        bool bindTextOrBlob(int index, std::string_view bytes);
        bool bindDouble(int index, double value);
        bool bindInt64(int index, int64_t value);
        bool bindNull(int index);
        // SQLITE_ROW, SQLITE_DONE or the error code.
        int step();
        // Steps to the end; true when every step succeeded.
        bool run();

        int columnCount() const;
        int columnType(int column) const;
        const char* columnName(int column) const;
        // The column's text with its byte length (NULL gives ""); valid until the next step.
        std::string_view columnText(int column) const;
        int64_t columnInt64(int column) const;
        double columnDouble(int column) const;

    private:
        friend class SqliteDatabase;
        // `onLoan` is the kept statement's flag, or null for a statement of this lease alone.
        Statement(sqlite3_stmt* s, bool* onLoan) : stmt(s), loan(onLoan) {}
        void end();

        sqlite3_stmt* stmt = nullptr;
        bool* loan = nullptr;
    };

    // Opens (making when missing) the file at `path`. Null, with SQLite's result code and message,
    // when it cannot be opened or holds something other than a database (SQLITE_NOTADB; the file is
    // left untouched). A file that can only be read opens, and its writes fail. A connection that
    // only one thread at a time ever uses may go without SQLite's lock around each call (oneThread).
    static std::unique_ptr<SqliteDatabase> open(const std::string& path, int& resultCode,
                                                std::string& message, bool oneThread = false);
    // Finalizes the kept statements and closes the connection. No lease may outlive it.
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* handle() const { return db; }
    const std::string& path() const { return filePath; }

    // The statement for `sql`, kept for the next call with the same text. A statement already on
    // loan (a nested use) is prepared afresh and not kept.
    Statement prepare(std::string_view sql);
    // Runs a statement without parameters to its end; false on failure (see errorCode).
    bool exec(std::string_view sql);
    // Rebuilds the file without its free pages and empties the write-ahead log into it, so that
    // space freed by deletions leaves the disk; false on failure.
    bool giveSpaceBack();
    // Finalizes every kept statement that is not on loan (after a schema change, or to save
    // memory); one on loan stays kept.
    void dropStatements();
    size_t keptStatementCount() const { return statements.size(); }

    // The result code and message of the connection's last failure.
    int errorCode() const { return sqlite3_errcode(db); }
    const char* errorMessage() const { return sqlite3_errmsg(db); }

    // How many statements a connection keeps before it lets them all go: the stores use a handful
    // of statement texts per table.
    static constexpr size_t kMaxKeptStatements = 128;
    // How long a statement waits for another connection's lock before it fails (SQLITE_BUSY): the
    // stores run on the main thread, which must not stall for long.
    static constexpr int kBusyTimeoutMs = 250;

private:
    SqliteDatabase(sqlite3* handle, std::string path) : db(handle), filePath(std::move(path)) {}

    sqlite3* db;
    std::string filePath;
    struct Kept {
        sqlite3_stmt* stmt;
        bool onLoan;
    };
    // Node-based, so a lease's pointer to its entry's flag stays valid while other entries come
    // and go.
    std::unordered_map<std::string, Kept> statements;
};

}  // namespace velmo::platform
