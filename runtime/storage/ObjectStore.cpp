/*
 * Carries out object store operations as SQL statements over the database's connection. Each
 * operation first makes an Operation, which begins a turn on the connection, then runs its
 * statements through SqlQueryBuilder. Operations that answer the script post one report
 * (IndexedDbTask::post) carrying that turn, so a report of a failed transaction is an error. add
 * first tries the connection's checked insert, used when the record's field names match an insert
 * already checked. Otherwise it checks the table, the key field and the names, adds missing
 * columns, inserts, and marks the shape as checked. put looks up the key's row and falls back to
 * add when there is none.
 */
#include "runtime/storage/ObjectStore.h"

#include <memory>

#include "runtime/storage/IndexedDbConnection.h"
#include "runtime/storage/IndexedDbDatabase.h"
#include "runtime/storage/IndexedDbTask.h"

namespace velmo {

namespace {

// Used both when a store is made without a key path and when add finds a table whose primary key
// column is empty.
constexpr const char* kDefaultKeyPath = "id";

// One operation's connection and the turn its statements run in.
struct Operation {
    // The members are initialized in declaration order, and turn reads connection, so connection
    // must stay declared above turn. Without a connection the turn is null and lost() is false.
    explicit Operation(IndexedDbDatabase& database)
        : db(database), connection(database.connection()), turn(connection ? connection->beginTurn() : nullptr) {}

    // SQLite gave the turn's transaction up: nothing more of this operation may run in it.
    bool lost() const { return turn && turn->failed; }
    // The turn goes with the report: the task reports an error when the turn failed, even when
    // `ok` is true.
    void report(IndexedDbReport kind, CoreObject* callbacks, bool ok, int64_t count = 0,
                std::string text = std::string()) const {
        IndexedDbTask::post(kind, callbacks, &db, turn, ok, count, std::move(text));
    }

    IndexedDbDatabase& db;
    IndexedDbConnection* connection;
    std::shared_ptr<IndexedDbTurn> turn;
};

// A record with no fields passes; one unusable name refuses the whole record.
bool namesUsable(const IndexedDbRecord& record) {
    for (const std::string& field : record.names) {
        if (!SqlQueryBuilder::isUsableName(field))
            return false;
    }
    return true;
}

// Adds the columns the table (info) lacks for the record's fields. False when the turn was lost.
bool addMissingColumns(Operation& op, const std::string& table, const IndexedDbConnection::TableInfo* info,
                       const IndexedDbRecord& record) {
    // Missing fields are collected before any column is added, because adding one changes the
    // schema and the table information that `info` points to. With a null `info`, every field
    // counts as missing.
    std::vector<const std::string*> missing;
    for (const std::string& field : record.names) {
        if (!info || !info->hasColumn(field))
            missing.push_back(&field);
    }
    // Adding a column changes the schema (and the table information with it).
    for (const std::string* field : missing) {
        SqlQueryBuilder::addColumn(op.connection, table, *field);
        // Adding stops at a lost turn: the remaining statements would run in a transaction SQLite
        // gave up.
        if (op.lost())
            return false;
    }
    return true;
}

bool addMissingColumns(Operation& op, const std::string& table, const IndexedDbRecord& record) {
    // Looks the table information up itself, for callers such as put that do not hold it.
    return addMissingColumns(op, table, op.connection ? op.connection->tableInfo(table) : nullptr, record);
}

bool insertRecord(Operation& op, const std::string& table, const IndexedDbRecord& record) {
    // Binds the record's values in the order of its names; callers reach this only after finding
    // the table's information, so the connection is not null.
    return SqlQueryBuilder::exec(op.connection, op.connection->insertStatement(table, record.names), record.values);
}

// Every column but the key column takes the record's value or NULL: the stored record becomes
// exactly the given one.
bool replaceRecord(Operation& op, const std::string& table, const std::string& keyPath,
                   const SqlValue& key, const IndexedDbRecord& record) {
    // Example: columns id, score and name, key path id, record {id:3, score:7}. This builds
    // score=?1,name=?2 with values [7, NULL], then binds the key as ?3 in the WHERE clause.
    const IndexedDbConnection::TableInfo* info = op.connection->tableInfo(table);
    if (!info)
        return false;
    std::string assignments;
    std::vector<SqlValue> values;
    for (const std::string& column : info->columns) {
        if (column == keyPath)
            continue;
        if (!values.empty())
            assignments += ",";
        const SqlValue* value = record.field(column);
        values.push_back(value ? *value : SqlValue());
        assignments += SqlQueryBuilder::quoteIdentifier(column) + "=?" + std::to_string(values.size());
    }
    if (values.empty())
        return true;  // the table has the key column alone: the record is already what it was given
    // The key is appended last, so its placeholder number is the final count of values.
    values.push_back(key);
    return SqlQueryBuilder::exec(op.connection,
                                 "UPDATE " + SqlQueryBuilder::quoteIdentifier(table) + " SET " + assignments +
                                     " WHERE " + SqlQueryBuilder::quoteIdentifier(keyPath) + "=?" +
                                     std::to_string(values.size()),
                                 values);
}

}  // namespace

// ---- Schema -------------------------------------------------------------------------------------

void ObjectStore::create(IndexedDbDatabase& db, const std::string& name, const ObjectStoreOptions& options) {
    // An empty name makes nothing and leaves no trace.
    if (name.empty())
        return;
    Operation op(db);
    const std::string& keyPath = options.keyPath.empty() ? std::string(kDefaultKeyPath) : options.keyPath;
    // An unusable store name or key path makes no table.
    if (!SqlQueryBuilder::isUsableName(name) || !SqlQueryBuilder::isUsableName(keyPath))
        return;
    SqlQueryBuilder::execSchemaChange(op.connection, "CREATE TABLE " + SqlQueryBuilder::quoteIdentifier(name) + " (" +
                                             SqlQueryBuilder::quoteIdentifier(keyPath) + " PRIMARY KEY)");
}

void ObjectStore::drop(IndexedDbDatabase& db, const std::string& name) {
    if (name.empty() || !SqlQueryBuilder::isUsableName(name))
        return;
    // The Operation is made so the statement runs in a turn of the connection, though nothing is
    // reported.
    Operation op(db);
    SqlQueryBuilder::execSchemaChange(op.connection, "DROP TABLE " + SqlQueryBuilder::quoteIdentifier(name));
}

bool ObjectStore::exists(IndexedDbDatabase& db, const std::string& name) {
    // Neither exists nor getKeyPath begins a turn; both read through the connection directly.
    return !name.empty() && SqlQueryBuilder::tableExists(db.connection(), name);
}

std::string ObjectStore::getKeyPath(IndexedDbDatabase& db, const std::string& name) {
    return SqlQueryBuilder::primaryKeyColumn(db.connection(), name);
}

void ObjectStore::createIndex(IndexedDbDatabase& db, const std::string& name, const std::string& indexName,
                              const std::string& keyPath, bool unique) {
    if (name.empty() || !SqlQueryBuilder::isUsableName(indexName) || !SqlQueryBuilder::isUsableName(keyPath))
        return;
    Operation op(db);
    // An index made in the upgrade, before any record brought its field, needs the column now.
    if (!SqlQueryBuilder::hasColumn(op.connection, name, keyPath))
        SqlQueryBuilder::addColumn(op.connection, name, keyPath);
    SqlQueryBuilder::execSchemaChange(op.connection, std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                                             SqlQueryBuilder::quoteIdentifier(indexName) + " ON " +
                                             SqlQueryBuilder::quoteIdentifier(name) + " (" +
                                             SqlQueryBuilder::quoteIdentifier(keyPath) + ")");
}

void ObjectStore::deleteIndex(IndexedDbDatabase& db, const std::string& name, const std::string& indexName) {
    if (name.empty() || !SqlQueryBuilder::isUsableName(indexName))
        return;
    Operation op(db);
    // DROP INDEX names only the index; the store name is checked here only for being empty.
    SqlQueryBuilder::execSchemaChange(op.connection, "DROP INDEX " + SqlQueryBuilder::quoteIdentifier(indexName));
}

// ---- Records ------------------------------------------------------------------------------------

void ObjectStore::add(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                      const IndexedDbRecord& record) {
    if (name.empty())
        return;
    Operation op(db);
    bool ok = false;
    // The fast path skips the table lookup, the key check and column adding.
    if (const std::string* insert = op.connection ? op.connection->checkedInsert(name, record.names) : nullptr) {
        // The record has the shape of the one before it, which passed what follows.
        ok = SqlQueryBuilder::exec(op.connection, *insert, record.values);
        op.report(IndexedDbReport::Add, callbacks, ok);
        return;
    }
    // A record without a storable key could never be found again: it is refused, not stored. So
    // is a record for a store that does not exist.
    const IndexedDbConnection::TableInfo* info = op.connection ? op.connection->tableInfo(name) : nullptr;
    // The checks run in this order, and any failure reports Add with ok false. Example: in a store
    // keyed by "id", the record {name:"a"} has no "id" field and is refused. Columns are added
    // last, so only for a record that passed everything else.
    if (info && !record.empty() && namesUsable(record) &&
        record.field(info->primaryKey.empty() ? std::string_view(kDefaultKeyPath) : std::string_view(info->primaryKey)) &&
        addMissingColumns(op, name, info, record)) {
        // The shape is marked checked after the insert even when the insert itself failed, unless
        // the turn was lost.
        ok = insertRecord(op, name, record);
        // A column added above changed the schema: the next add looks at the table again.
        if (!op.lost())
            op.connection->noteInsertChecked();
    }
    op.report(IndexedDbReport::Add, callbacks, ok);
}

void ObjectStore::put(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                      const std::string& keyPath, const IndexedDbRecord& record) {
    if (name.empty())
        return;
    // The lookup runs before any Operation begins. A missing key field, an unusable name, a failed
    // select or no matching row all go to add, which reports Add, not Put.
    const SqlValue* key = record.field(keyPath);
    std::string row;
    if (!key || !namesUsable(record) ||
        !SqlQueryBuilder::selectRowAsJson(db.connection(), name, keyPath, *key, row) || row.empty()) {
        add(db, name, callbacks, record);
        return;
    }
    Operation op(db);
    // Columns come first so every field has one to update; replacement does not run when adding
    // them failed.
    bool ok = addMissingColumns(op, name, record) && replaceRecord(op, name, keyPath, *key, record);
    op.report(IndexedDbReport::Put, callbacks, ok);
}

void ObjectStore::get(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                      const std::string& keyPath, const SqlValue& key) {
    if (name.empty())
        return;
    Operation op(db);
    std::string row;
    // An empty key path or empty text key fails without a select. A key with no row succeeds with
    // the empty text.
    bool ok = !keyPath.empty() && !(key.kind == SqlValue::Kind::Text && key.text.empty()) &&
              SqlQueryBuilder::selectRowAsJson(op.connection, name, keyPath, key, row);
    op.report(IndexedDbReport::Get, callbacks, ok, 0, std::move(row));
}

void ObjectStore::remove(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                         const SqlValue& key) {
    if (name.empty())
        return;
    Operation op(db);
    // The key column comes from the table itself; remove takes no key path.
    std::string keyColumn = SqlQueryBuilder::primaryKeyColumn(op.connection, name);
    // A null key fails before any statement runs.
    bool ok = !key.isNull() && SqlQueryBuilder::isUsableName(name) &&
              SqlQueryBuilder::exec(op.connection,
                                    "DELETE FROM " + SqlQueryBuilder::quoteIdentifier(name) + " WHERE " +
                                        SqlQueryBuilder::quoteIdentifier(keyColumn) + " = ?1",
                                    {key});
    op.report(IndexedDbReport::Delete, callbacks, ok);
}

void ObjectStore::clear(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks) {
    if (name.empty())
        return;
    Operation op(db);
    bool ok = SqlQueryBuilder::isUsableName(name) &&
              SqlQueryBuilder::exec(op.connection, "DELETE FROM " + SqlQueryBuilder::quoteIdentifier(name));
    op.report(IndexedDbReport::Clear, callbacks, ok);
}

void ObjectStore::count(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                        const SqlValue* key, const std::string& column) {
    // Without a callbacks object, count runs nothing, unlike the other record operations.
    if (name.empty() || !callbacks)
        return;
    Operation op(db);
    // A given column counts by that column, such as an index's; otherwise the store's key column
    // is used.
    std::string keyColumn = column.empty() ? SqlQueryBuilder::primaryKeyColumn(op.connection, name) : column;
    // The empty text counts every row, as no key does.
    if (key && key->kind == SqlValue::Kind::Text && key->text.empty())
        key = nullptr;
    int64_t rows = 0;
    // A null key value fails, while a null key pointer, or one cleared above, counts every row.
    bool ok = !(key && key->isNull()) && SqlQueryBuilder::countRows(op.connection, name, keyColumn, key, rows);
    op.report(IndexedDbReport::Count, callbacks, ok, rows);
}

void ObjectStore::openKeyCursor(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                                const std::string& column) {
    if (name.empty())
        return;
    Operation op(db);
    std::string rows;
    bool ok = SqlQueryBuilder::selectRowsAsJsonArray(op.connection, name, column, rows);
    op.report(IndexedDbReport::KeyCursor, callbacks, ok, 0, std::move(rows));
}

void ObjectStore::openCursor(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks) {
    if (name.empty())
        return;
    Operation op(db);
    std::string rows;
    // The empty column asks for every column of each row.
    bool ok = SqlQueryBuilder::selectRowsAsJsonArray(op.connection, name, std::string(), rows);
    op.report(IndexedDbReport::Cursor, callbacks, ok, 0, std::move(rows));
}

}  // namespace velmo
