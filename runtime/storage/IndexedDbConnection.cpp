/*
 * Keeps the open SQLite connections of the IndexedDb storage, the single write transaction
 * ("turn") open among them, and per-connection caches of table layouts and of the last insert
 * statement. open adds each connection to a process-wide registry. beginTurn issues BEGIN after
 * committing any other connection's open turn, and may post a main-thread task that commits the
 * turn later; commitTurn issues COMMIT and rolls back if it fails. tableInfo reads the schema
 * version at most once per turn and drops every cache when it changes, while close commits, leaves
 * the registry and releases the database.
 */
#include "runtime/storage/IndexedDbConnection.h"

#include <algorithm>

#include "platform/foundation/ProcessReset.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TaskPool.h"
#include "runtime/storage/SqlQueryBuilder.h"

namespace velmo {

namespace {

// The list is created on first use, and that first call also registers closeAll with the process
// reset.
std::vector<std::shared_ptr<IndexedDbConnection>>& registry() {
    static std::vector<std::shared_ptr<IndexedDbConnection>> open;
    static const bool registered = platform::ProcessReset::add([] { IndexedDbConnection::closeAll(); });
    (void)registered;
    return open;
}

// The connection whose turn is open, if any (at most one).
IndexedDbConnection* gTurnOwner = nullptr;

}  // namespace

// An exact, case-sensitive match by linear search.
bool IndexedDbConnection::TableInfo::hasColumn(const std::string& name) const {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

IndexedDbConnection::IndexedDbConnection(std::unique_ptr<platform::SqliteDatabase> database,
                                         std::string path)
    : db(std::move(database)), filePath(std::move(path)) {}

// Only clears the owner pointer so it cannot outlive this connection; no COMMIT is issued here.
IndexedDbConnection::~IndexedDbConnection() {
    if (gTurnOwner == this)
        gTurnOwner = nullptr;
}

std::shared_ptr<IndexedDbConnection> IndexedDbConnection::open(const std::string& path, int& resultCode,
                                                               std::string& message) {
    // Connections, their registry and the turn's owner live on the main thread alone (every
    // operation and report runs there), so SQLite's per-call lock only costs time.
    std::unique_ptr<platform::SqliteDatabase> database =
        platform::SqliteDatabase::open(path, resultCode, message, /*oneThread=*/true);
    if (!database)
        return nullptr;
    // Owned by a shared_ptr from the start, which the weak_from_this in beginTurn needs.
    std::shared_ptr<IndexedDbConnection> connection(new IndexedDbConnection(std::move(database), path));
    // The registry holds one strong reference until close or closeAll.
    registry().push_back(connection);
    return connection;
}

// ---- Turns --------------------------------------------------------------------------------------

std::shared_ptr<IndexedDbTurn> IndexedDbConnection::beginTurn(bool postCommit) {
    // A closed connection begins nothing; a turn already open is returned as is, so nested callers
    // share it.
    if (!db)
        return nullptr;
    if (turn)
        return turn;
    // One turn in the process at a time: another connection's turn is committed before this BEGIN.
    if (gTurnOwner && gTurnOwner != this)
        gTurnOwner->commitTurn();
    if (!TaskPool::shared() || !db->exec("BEGIN"))
        return nullptr;
    turn = std::make_shared<IndexedDbTurn>();
    gTurnOwner = this;
    // A new turn must check the schema again and recheck the cached insert.
    schemaCheckedInTurn = false;
    lastInsert.checked = false;
    // The posted task commits this exact turn; the weak pointer skips a connection already gone,
    // and commitTurnOf skips the task if a different turn is open by then.
    if (postCommit) {
        std::weak_ptr<IndexedDbConnection> self = weak_from_this();
        TaskPool::postToMainThread([self, which = turn] {
            if (std::shared_ptr<IndexedDbConnection> connection = self.lock())
                connection->commitTurnOf(which);
        });
    }
    return turn;
}

// Callers still holding the shared_ptr keep the turn object and its failed flag.
void IndexedDbConnection::leaveTurn() {
    turn.reset();
    if (gTurnOwner == this)
        gTurnOwner = nullptr;
}

void IndexedDbConnection::noteFailedStatement() {
    // Autocommit back on after a failed statement means SQLite already ended the transaction: the
    // turn is marked failed and left with no COMMIT. While the transaction is still open, the turn
    // goes on.
    if (turn && db && sqlite3_get_autocommit(db->handle())) {
        turn->failed = true;
        leaveTurn();
    }
}

// No turn counts as success. The turn is left before COMMIT, so the owner slot is free even when
// COMMIT fails; the result is false if COMMIT failed or an earlier statement marked the turn
// failed.
bool IndexedDbConnection::commitTurn() {
    if (!turn)
        return true;
    std::shared_ptr<IndexedDbTurn> ending = turn;
    leaveTurn();
    if (!db->exec("COMMIT")) {
        Logger::log(LOG_ERROR, "IndexedDbConnection::commitTurn fail,errCode:%d, errMsg:%s, file:%s",
                    db->errorCode(), db->errorMessage(), filePath.c_str());
        ending->failed = true;
        // A commit that failed may leave its transaction open (a busy file): nothing of it stays.
        if (!sqlite3_get_autocommit(db->handle()))
            db->exec("ROLLBACK");
    }
    return !ending->failed;
}

void IndexedDbConnection::commitTurnOf(const std::shared_ptr<IndexedDbTurn>& which) {
    if (turn == which)
        commitTurn();
}

// Commits the turn of whichever connection owns it, which need not be this one.
void IndexedDbConnection::commitOpenTurn() {
    if (gTurnOwner)
        gTurnOwner->commitTurn();
}

// ---- Tables -------------------------------------------------------------------------------------

const IndexedDbConnection::TableInfo* IndexedDbConnection::tableInfo(const std::string& table) {
    // Null for a closed connection or a name SqlQueryBuilder rejects.
    if (!db || !SqlQueryBuilder::isUsableName(table))
        return nullptr;
    // Outside a turn the version is read on every call; inside one, only on the first call.
    if (!turn || !schemaCheckedInTurn) {
        int64_t version = -1;
        if (platform::SqliteDatabase::Statement statement = db->prepare("PRAGMA schema_version")) {
            if (statement.step() == SQLITE_ROW)
                version = statement.columnInt64(0);
        }
        // Any schema change drops every cached table layout, the insert text's check and the
        // prepared statements.
        if (version != schemaVersion) {
            forgetSchema();
            schemaVersion = version;
        }
        schemaCheckedInTurn = turn != nullptr;
    }
    auto found = tables.find(table);
    if (found == tables.end()) {
        TableInfo info;
        int lastKeyPosition = 0;
        platform::SqliteDatabase::Statement statement =
            db->prepare("PRAGMA table_info(" + SqlQueryBuilder::quoteIdentifier(table) + ")");
        while (statement && statement.step() == SQLITE_ROW) {
            // Rows: cid, name, type, notnull, dflt_value, pk (the position in the primary key).
            std::string name(statement.columnText(1));
            int keyPosition = int(statement.columnInt64(5));
            // pk is a column's 1-based place in the primary key, and the highest place wins, ties
            // going to the later row: for pk values 0, 1, 2 the third column is kept.
            if (keyPosition != 0 && keyPosition >= lastKeyPosition) {
                info.primaryKey = name;
                lastKeyPosition = keyPosition;
            }
            info.columns.push_back(std::move(name));
        }
        // An empty layout (no such table) is cached too, and keeps answering null until the schema
        // version changes.
        found = tables.emplace(table, std::move(info)).first;
    }
    return found->second.columns.empty() ? nullptr : &found->second;
}

void IndexedDbConnection::forgetSchema() {
    tables.clear();
    schemaVersion = -1;
    schemaCheckedInTurn = false;
    lastInsert.checked = false;
    if (db)
        db->dropStatements();
}

const std::string& IndexedDbConnection::insertStatement(const std::string& table,
                                                        const std::vector<std::string>& columns) {
    // The text is rebuilt only when the table or column list differs from the last one, and a
    // rebuild marks it unchecked.
    if (lastInsert.text.empty() || lastInsert.table != table || lastInsert.columns != columns) {
        lastInsert.table = table;
        lastInsert.columns = columns;
        lastInsert.text = SqlQueryBuilder::insert(table, columns);
        lastInsert.checked = false;
    }
    return lastInsert.text;
}

const std::string* IndexedDbConnection::checkedInsert(const std::string& table,
                                                      const std::vector<std::string>& columns) const {
    // What was found before this turn's look at the schema version may be out of date.
    if (!lastInsert.checked || !turn || !schemaCheckedInTurn || lastInsert.table != table ||
        lastInsert.columns != columns)
        return nullptr;
    return &lastInsert.text;
}

// Set only inside a turn whose schema was checked; outside a turn the insert stays unchecked.
void IndexedDbConnection::noteInsertChecked() {
    lastInsert.checked = schemaCheckedInTurn && turn != nullptr;
}

// ---- Closing ------------------------------------------------------------------------------------

void IndexedDbConnection::close() {
    if (!db)
        return;
    // Commits this connection's own turn first; another connection's turn is left open.
    commitTurn();
    auto& open = registry();
    for (auto it = open.begin(); it != open.end(); ++it) {
        if (it->get() == this) {
            // This connection may be kept alive only by the registry.
            std::shared_ptr<IndexedDbConnection> self = std::move(*it);
            open.erase(it);
            tables.clear();
            db.reset();
            return;
        }
    }
    // A connection no longer in the registry, as in closeAll, is still released.
    tables.clear();
    db.reset();
}

void IndexedDbConnection::closeAll() {
    commitOpenTurn();
    // The registry is moved out and emptied before closing, so each close finds nothing to erase
    // and the loop's list never changes under it.
    std::vector<std::shared_ptr<IndexedDbConnection>> open = std::move(registry());
    registry().clear();
    for (const std::shared_ptr<IndexedDbConnection>& connection : open)
        connection->close();
}

void IndexedDbConnection::closeFile(const std::string& path) {
    // Matches are copied first because close erases them from the registry; paths are compared as
    // exact strings.
    std::vector<std::shared_ptr<IndexedDbConnection>> matching;
    for (const std::shared_ptr<IndexedDbConnection>& connection : registry()) {
        if (connection->path() == path)
            matching.push_back(connection);
    }
    for (const std::shared_ptr<IndexedDbConnection>& connection : matching)
        connection->close();
}

size_t IndexedDbConnection::openCount() {
    return registry().size();
}

}  // namespace velmo
