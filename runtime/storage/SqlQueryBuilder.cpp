/*
 * Builds SQL text and runs it for the indexedDB storage, then turns result rows into JSON. Names
 * enter statements only through quoteIdentifier, and values only as numbered parameters that
 * SqlValue::bind attaches. select, insert and appendClause assemble the text. exec prepares it on
 * the connection, binds the values in order, steps through the rows and hands each one to a
 * callback. countRows, selectRowAsJson and selectRowsAsJsonArray combine those steps, with
 * writeRow as the callback. Schema questions are answered from the connection's tableInfo, and
 * execSchemaChange makes the connection drop that cached knowledge.
 */
#include "runtime/storage/SqlQueryBuilder.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "runtime/storage/IndexedDbConnection.h"

namespace velmo {

// ---- Values -------------------------------------------------------------------------------------

SqlValue SqlValue::makeReal(double d) {
    SqlValue v;
    v.kind = Kind::Real;
    v.real = d;
    return v;
}

SqlValue SqlValue::makeInteger(int64_t i) {
    SqlValue v;
    v.kind = Kind::Integer;
    v.integer = i;
    return v;
}

SqlValue SqlValue::makeText(std::string t) {
    SqlValue v;
    v.kind = Kind::Text;
    v.text = std::move(t);
    return v;
}

// The index is the 1-based parameter position, which exec passes as i + 1. Null, and any kind the
// switch leaves unhandled, falls out of the switch to bindNull.
bool SqlValue::bind(platform::SqliteDatabase::Statement& statement, int index) const {
    switch (kind) {
    case Kind::Real: return statement.bindDouble(index, real);
    case Kind::Integer: return statement.bindInt64(index, integer);
    case Kind::Text: return statement.bindTextInPlace(index, text);
    case Kind::Null: break;
    }
    return statement.bindNull(index);
}

// ---- Records ------------------------------------------------------------------------------------

void IndexedDbRecord::add(std::string name, SqlValue value) {
    names.push_back(std::move(name));
    values.push_back(std::move(value));
}

// Linear scan in field order: when two fields share a name, the first wins. The pointer stays
// valid only until names or values are next resized.
const SqlValue* IndexedDbRecord::field(std::string_view name) const {
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return &values[i];
    }
    return nullptr;
}

// Growing resizes both vectors together so they stay the same length. Reaching past size() fills
// the gap with empty names and Null values; for example, size 2 and reuse(4, "x") gives size 5.
// The returned value still holds its old contents until the caller writes over it.
SqlValue& IndexedDbRecord::reuse(size_t at, const std::string& name) {
    if (at >= names.size()) {
        names.resize(at + 1);
        values.resize(at + 1);
    }
    // Assigning only on a difference keeps the existing name's buffer untouched when it already
    // matches.
    if (names[at] != name)
        names[at] = name;
    return values[at];
}

// Only shrinks: a count at or above size() leaves the record as it is.
void IndexedDbRecord::truncate(size_t count) {
    if (count < names.size()) {
        names.resize(count);
        values.resize(count);
    }
}

void IndexedDbRecord::clear() {
    names.clear();
    values.clear();
}

// ---- Names --------------------------------------------------------------------------------------

bool SqlQueryBuilder::isUsableName(std::string_view name) {
    return !name.empty() && name.find('\0') == std::string_view::npos;
}

// Each double quote is doubled, so a"b becomes "a""b". The reserve is a lower bound, since every
// inner quote adds one more character.
std::string SqlQueryBuilder::quoteIdentifier(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('"');
    for (char c : name) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

// ---- Statements ---------------------------------------------------------------------------------

bool SqlQueryBuilder::exec(IndexedDbConnection* connection, std::string_view sql,
                           const std::vector<SqlValue>& values, const RowCallback& perRow) {
    // These checks come before beginTurn, so a refused call never enters the turn or notes a
    // failure.
    if (!connection || !connection->isOpen() || sql.empty())
        return false;
    connection->beginTurn();
    platform::SqliteDatabase::Statement statement = connection->database()->prepare(sql);
    bool ok = bool(statement);
    // Binding stops at the first failure, and ok then skips stepping. Values are numbered from 1
    // to match the ?1, ?2 placeholders.
    for (size_t i = 0; ok && i < values.size(); ++i)
        ok = values[i].bind(statement, int(i + 1));
    if (ok) {
        int rc;
        // Any step code other than SQLITE_ROW ends the loop, and only SQLITE_DONE counts as
        // success. Rows already handed to perRow stay delivered even if a later step fails.
        while ((rc = statement.step()) == SQLITE_ROW) {
            if (perRow)
                perRow(statement);
        }
        ok = rc == SQLITE_DONE;
    }
    if (!ok) {
        statement = platform::SqliteDatabase::Statement();  // reset before asking about the turn
        connection->noteFailedStatement();
    }
    return ok;
}

// forgetSchema runs whenever there is a connection, whether or not the statement succeeded.
bool SqlQueryBuilder::execSchemaChange(IndexedDbConnection* connection, std::string_view sql) {
    bool ok = exec(connection, sql);
    if (connection)
        connection->forgetSchema();
    return ok;
}

// Runs without beginTurn. A failed prepare or step gives 0, the same as a file whose version was
// never set.
int64_t SqlQueryBuilder::getUserVersion(IndexedDbConnection* connection) {
    if (!connection || !connection->isOpen())
        return 0;
    platform::SqliteDatabase::Statement statement = connection->database()->prepare("PRAGMA user_version");
    return statement && statement.step() == SQLITE_ROW ? statement.columnInt64(0) : 0;
}

// Versions below 1 are refused, so 0 and negatives are never written. std::to_string makes the
// appended text only digits and a sign.
bool SqlQueryBuilder::setUserVersion(IndexedDbConnection* connection, int64_t version) {
    if (version < 1)
        return false;
    return exec(connection, "PRAGMA user_version = " + std::to_string(version));
}

// The column goes in as given, unquoted, so callers quote a script's name themselves. For example,
// select(true, "s", "", "") gives SELECT DISTINCT * FROM "s".
std::string SqlQueryBuilder::select(bool distinct, const std::string& table, const std::string& column,
                                    const std::string& condition) {
    if (table.empty())
        return std::string();
    std::string statement = "SELECT ";
    if (distinct)
        statement += "DISTINCT ";
    statement += column.empty() ? std::string("* ") : column + " ";
    statement += "FROM " + quoteIdentifier(table);
    appendClause(statement, " WHERE ", condition);
    return statement;
}

// For example, columns {a, b} give INSERT INTO "t" ("a","b") VALUES (?1,?2). An empty column list
// gives () VALUES ().
std::string SqlQueryBuilder::insert(const std::string& table, const std::vector<std::string>& columns) {
    if (table.empty())
        return std::string();
    std::string statement = "INSERT INTO " + quoteIdentifier(table) + " (";
    std::string parameters;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            statement += ",";
            parameters += ",";
        }
        statement += quoteIdentifier(columns[i]);
        parameters += "?" + std::to_string(i + 1);
    }
    return statement + ") VALUES (" + parameters + ")";
}

void SqlQueryBuilder::appendClause(std::string& statement, const char* keyword, const std::string& clause) {
    if (!clause.empty()) {
        statement += keyword;
        statement += clause;
    }
}

bool SqlQueryBuilder::countRows(IndexedDbConnection* connection, const std::string& table,
                                const std::string& column, const SqlValue* key, int64_t& count) {
    // count is zeroed first, so every failure path leaves it 0.
    count = 0;
    if (!isUsableName(table) || (key && !isUsableName(column)))
        return false;
    // With a key, the statement is SELECT COUNT(*) FROM "t" WHERE "k" = ?1 and the key is bound as
    // parameter 1. Without one, every row is counted.
    std::string condition = key ? quoteIdentifier(column) + " = ?1" : std::string();
    std::vector<SqlValue> values;
    if (key)
        values.push_back(*key);
    return exec(connection, select(false, table, "COUNT(*)", condition), values,
                [&](platform::SqliteDatabase::Statement& row) { count = row.columnInt64(0); });
}

bool SqlQueryBuilder::hasColumn(IndexedDbConnection* connection, const std::string& table,
                                const std::string& column) {
    // Answers from the connection's cached table info, without running a statement.
    const IndexedDbConnection::TableInfo* info = connection ? connection->tableInfo(table) : nullptr;
    return info && info->hasColumn(column);
}

bool SqlQueryBuilder::addColumn(IndexedDbConnection* connection, const std::string& table,
                                const std::string& column) {
    if (!isUsableName(table) || !isUsableName(column))
        return false;
    return execSchemaChange(connection,
                            "ALTER TABLE " + quoteIdentifier(table) + " ADD COLUMN " + quoteIdentifier(column));
}

bool SqlQueryBuilder::tableExists(IndexedDbConnection* connection, const std::string& table) {
    // An index of that name is no store.
    return connection && connection->tableInfo(table) != nullptr;
}

std::string SqlQueryBuilder::primaryKeyColumn(IndexedDbConnection* connection, const std::string& table) {
    const IndexedDbConnection::TableInfo* info = connection ? connection->tableInfo(table) : nullptr;
    // Falls back to "id" both when the table is unknown and when its info names no primary key.
    return info && !info->primaryKey.empty() ? info->primaryKey : std::string("id");
}

// ---- Rows as JSON -------------------------------------------------------------------------------

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void writeRow(JsonWriter& writer, platform::SqliteDatabase::Statement& row) {
    writer.StartObject();
    int columns = row.columnCount();
    for (int i = 0; i < columns; ++i) {
        int type = row.columnType(i);
        // The double is read before the key is written, so a non-finite value can be skipped
        // without leaving a key with no value in the object.
        double real = type == SQLITE_FLOAT ? row.columnDouble(i) : 0;
        if (type == SQLITE_NULL || type == SQLITE_BLOB || (type == SQLITE_FLOAT && !std::isfinite(real)))
            continue;
        // The column's result name becomes the JSON member name. For SELECT *, that is the table's
        // column name.
        std::string_view name = row.columnName(i);
        writer.Key(name.data(), rapidjson::SizeType(name.size()));
        if (type == SQLITE_INTEGER) {
            writer.Int64(row.columnInt64(i));
        } else if (type == SQLITE_FLOAT) {
            writer.Double(real);
        } else {
            std::string_view text = row.columnText(i);
            // A text cell with no data pointer is written as an empty string instead of passing
            // null to the writer.
            writer.String(text.data() ? text.data() : "", rapidjson::SizeType(text.size()));
        }
    }
    writer.EndObject();
}

}  // namespace

bool SqlQueryBuilder::selectRowAsJson(IndexedDbConnection* connection, const std::string& table,
                                      const std::string& column, const SqlValue& key, std::string& json) {
    json.clear();
    // A Null key is refused, so the statement never compares against NULL, which would match no
    // row.
    if (!isUsableName(table) || !isUsableName(column) || key.isNull())
        return false;
    bool found = false;
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    std::string statement = select(false, table, std::string(), quoteIdentifier(column) + " = ?1");
    // LIMIT 1 makes perRow run at most once, so buffer holds a single object. With no match, ok is
    // true and json stays empty.
    appendClause(statement, " LIMIT ", "1");
    bool ok = exec(connection, statement, {key}, [&](platform::SqliteDatabase::Statement& row) {
        writeRow(writer, row);
        found = true;
    });
    if (ok && found)
        json.assign(buffer.GetString(), buffer.GetSize());
    return ok;
}

bool SqlQueryBuilder::selectRowsAsJsonArray(IndexedDbConnection* connection, const std::string& table,
                                            const std::string& column, std::string& json) {
    json.clear();
    // Unlike selectRowAsJson, an empty column is allowed here and means every column. Only a NUL
    // byte in it is refused.
    if (!isUsableName(table) || column.find('\0') != std::string::npos)
        return false;
    // In key order, whichever columns are read: a key cursor and a cursor list the same records in
    // the same order (SQLite would read the keys alone from the key's index, in its order).
    std::string statement = select(false, table, column.empty() ? column : quoteIdentifier(column), std::string());
    const IndexedDbConnection::TableInfo* info = connection ? connection->tableInfo(table) : nullptr;
    // Ordering is added only when the table's info is known and names a primary key. Otherwise
    // rows come in whatever order SQLite returns them.
    if (info && !info->primaryKey.empty())
        appendClause(statement, " ORDER BY ", quoteIdentifier(info->primaryKey));
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    // The array is opened before exec, so a table with no rows yields "[]". On failure json stays
    // empty even though the writer was closed.
    writer.StartArray();
    bool ok = exec(connection, statement, {}, [&](platform::SqliteDatabase::Statement& row) { writeRow(writer, row); });
    writer.EndArray();
    if (ok)
        json.assign(buffer.GetString(), buffer.GetSize());
    return ok;
}

}  // namespace velmo
