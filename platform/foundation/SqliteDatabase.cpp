/*
 * Wraps one SQLite connection with a cache of prepared statements keyed by their SQL text. prepare
 * either lends a cached statement, marking its entry's onLoan flag, or returns one the Statement
 * owns outright. Statement::end resets a lent statement and clears the flag, or finalizes an owned
 * one. open refuses files that are not databases and switches the connection to WAL with NORMAL
 * syncing.
 */
#include "platform/foundation/SqliteDatabase.h"

#include "platform/foundation/Utf8.h"

namespace velmo::platform {

// ---- Statement ----------------------------------------------------------------------------------

SqliteDatabase::Statement& SqliteDatabase::Statement::operator=(Statement&& other) noexcept {
    // The guard keeps a self-move from ending the statement it would then copy.
    if (this != &other) {
        end();
        stmt = other.stmt;
        loan = other.loan;
        other.stmt = nullptr;
        other.loan = nullptr;
    }
    return *this;
}

// loan points at a cache entry's onLoan flag. Resetting and clearing bindings lets the next
// borrower start fresh, and clearing the flag lets prepare lend the statement again.
void SqliteDatabase::Statement::end() {
    if (!stmt)
        return;
    if (loan) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        *loan = false;
    } else {
        sqlite3_finalize(stmt);
    }
    stmt = nullptr;
    loan = nullptr;
}

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes. With SQLITE_STATIC, bindTextInPlace's caller must
// keep the text alive until the statement is reset or rebound.
bool bindTextAs(sqlite3_stmt* stmt, int index, std::string_view text, sqlite3_destructor_type kind) {
    // A zero-length text still needs a non-null pointer, or SQLite binds NULL.
    return sqlite3_bind_text64(stmt, index, text.data() ? text.data() : "", text.size(), kind, SQLITE_UTF8) ==
           SQLITE_OK;
}

}  // namespace

bool SqliteDatabase::Statement::bindText(int index, std::string_view text) {
    return bindTextAs(stmt, index, text, SQLITE_TRANSIENT);
}

bool SqliteDatabase::Statement::bindTextInPlace(int index, std::string_view text) {
    return bindTextAs(stmt, index, text, SQLITE_STATIC);
}

bool SqliteDatabase::Statement::bindTextOrBlob(int index, std::string_view bytes) {
    // Bytes that are not valid UTF-8 are bound as a blob, so they are stored unchanged rather than
    // as malformed text.
    if (isValidUtf8(bytes))
        return bindText(index, bytes);
    return sqlite3_bind_blob64(stmt, index, bytes.data() ? bytes.data() : "", bytes.size(), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool SqliteDatabase::Statement::bindDouble(int index, double value) {
    return sqlite3_bind_double(stmt, index, value) == SQLITE_OK;
}

bool SqliteDatabase::Statement::bindInt64(int index, int64_t value) {
    return sqlite3_bind_int64(stmt, index, value) == SQLITE_OK;
}

bool SqliteDatabase::Statement::bindNull(int index) {
    return sqlite3_bind_null(stmt, index) == SQLITE_OK;
}

int SqliteDatabase::Statement::step() {
    return sqlite3_step(stmt);
}

bool SqliteDatabase::Statement::run() {
    int rc;
    // Result rows are discarded; an error code also ends the loop, and only SQLITE_DONE counts as
    // success.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

int SqliteDatabase::Statement::columnCount() const {
    return sqlite3_column_count(stmt);
}

int SqliteDatabase::Statement::columnType(int column) const {
    return sqlite3_column_type(stmt, column);
}

const char* SqliteDatabase::Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt, column);
    return name ? name : "";
}

std::string_view SqliteDatabase::Statement::columnText(int column) const {
    // The text first, then its length: asking for the length first could convert twice.
    const unsigned char* text = sqlite3_column_text(stmt, column);
    int bytes = sqlite3_column_bytes(stmt, column);
    // A NULL column and empty text both give an empty view. Otherwise the view points into
    // SQLite's buffer and holds only until the statement steps, is reset or ends.
    if (!text || bytes <= 0)
        return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(text), size_t(bytes));
}

int64_t SqliteDatabase::Statement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt, column);
}

double SqliteDatabase::Statement::columnDouble(int column) const {
    return sqlite3_column_double(stmt, column);
}

// ---- Connection ---------------------------------------------------------------------------------

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::string& path, int& resultCode,
                                                     std::string& message, bool oneThread) {
    sqlite3* handle = nullptr;
    // The file is created if missing. With oneThread, SQLite does no locking of its own, so the
    // connection must stay on one thread at a time.
    resultCode = sqlite3_open_v2(path.c_str(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | (oneThread ? SQLITE_OPEN_NOMUTEX : 0),
                                 nullptr);
    if (resultCode != SQLITE_OK) {
        // A failed open may still allocate a handle that carries the message; closing a null
        // handle does nothing.
        message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(resultCode);
        sqlite3_close(handle);
        return nullptr;
    }
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase(handle, path));
    // Locks held by other connections are waited on for up to kBusyTimeoutMs before a call fails
    // as busy.
    sqlite3_busy_timeout(handle, kBusyTimeoutMs);
    // Reading the schema reads the file's header: a file that is not a database fails here,
    // before anything could write to it.
    if (!database->exec("SELECT count(*) FROM sqlite_master")) {
        // Returning drops the unique_ptr, whose destructor closes the connection.
        resultCode = database->errorCode();
        message = database->errorMessage();
        return nullptr;
    }
    // Both are settings of the connection (the log mode is also kept in the file). A file that can
    // only be read keeps its mode; its writes fail later, each where it is made.
    database->exec("PRAGMA journal_mode=WAL");
    database->exec("PRAGMA synchronous=NORMAL");
    resultCode = SQLITE_OK;
    return database;
}

SqliteDatabase::~SqliteDatabase() {
    // Cached statements are finalized first; close_v2 defers the close until any statement still
    // owned elsewhere is finalized.
    for (auto& [text, kept] : statements)
        sqlite3_finalize(kept.stmt);
    sqlite3_close_v2(db);
}

SqliteDatabase::Statement SqliteDatabase::prepare(std::string_view sql) {
    std::string key(sql);
    auto found = statements.find(key);
    if (found != statements.end() && !found->second.onLoan) {
        found->second.onLoan = true;
        return Statement(found->second.stmt, &found->second.onLoan);
    }
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so the view need not be NUL-terminated. Only the first SQL statement
    // is compiled, and empty SQL yields a null stmt and an empty Statement.
    if (sqlite3_prepare_v2(db, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return Statement();
    }
    if (found != statements.end())
        return Statement(stmt, nullptr);  // the kept one is in use further up the stack
    // Only idle entries are dropped, so the cache can still grow past the limit while all of them
    // are on loan.
    if (statements.size() >= kMaxKeptStatements)
        dropStatements();
    Kept& kept = statements.emplace(std::move(key), Kept{stmt, true}).first->second;
    return Statement(stmt, &kept.onLoan);
}

bool SqliteDatabase::exec(std::string_view sql) {
    Statement statement = prepare(sql);
    // An empty Statement tests false. Each distinct SQL text passed here is also kept in the
    // cache.
    return statement && statement.run();
}

bool SqliteDatabase::giveSpaceBack() {
    // The checkpoint runs only after a successful VACUUM; TRUNCATE copies the log into the main
    // file and cuts the log to zero bytes.
    return exec("VACUUM") && exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void SqliteDatabase::dropStatements() {
    for (auto it = statements.begin(); it != statements.end();) {
        // A lent entry stays cached, because a live Statement still points at its stmt and flag.
        if (it->second.onLoan) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->second.stmt);
        it = statements.erase(it);
    }
}

}  // namespace velmo::platform
