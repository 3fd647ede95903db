#pragma once
// The statements of indexedDB's storage, and the one place where names and values meet SQL.
//
// Every name that comes from a script (store, index, key path, field) enters a statement as an
// identifier in double quotes with any double quote inside doubled; a name holding a NUL byte is
// refused, because SQLite would read the statement only up to it. Every key and value is bound as
// a parameter. The only statement texts built from numbers are the user-version statements.
//
// Every function takes the connection (null, or closed, makes it fail without running anything).
// Statements that carry data run in the connection's turn (IndexedDbConnection.h); a failed one
// frees SQLite's message and logs nothing: the operation reports the failure to the script.
//
// Rows come back as JSON objects: one member per column in column order, numbers as JSON numbers
// in their shortest form that reads back as the same double (5 as 5.0), texts as JSON strings;
// NULL columns (fields a record does not have) and values JSON cannot write (infinities) are left
// out.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/SqliteDatabase.h"

namespace velmo {

class IndexedDbConnection;

// A value as indexedDB stores it: a number as a 64-bit real, a boolean as the integer 1 or 0, a
// string as a text. Keys compare the same way: 5 and "5" are different keys, true is 1.
struct SqlValue {
    enum class Kind : uint8_t { Null, Real, Integer, Text };
    Kind kind = Kind::Null;
    double real = 0;
    int64_t integer = 0;
    std::string text;

    static SqlValue makeReal(double d);
    static SqlValue makeInteger(int64_t i);
    static SqlValue makeText(std::string t);
    bool isNull() const { return kind == Kind::Null; }
    // Binds the value where it is: it must outlive the statement's lease.
    bool bind(platform::SqliteDatabase::Statement& statement, int index) const;
};

// A record's storable fields in property order: the field names[i] holds values[i]. The values
// lie side by side so that a statement binds them where they are.
struct IndexedDbRecord {
    std::vector<std::string> names;
    std::vector<SqlValue> values;

    void add(std::string name, SqlValue value);
    // The value of the field of that name; null when the record has none.
    const SqlValue* field(std::string_view name) const;
    // The value of the field at that position (at most size()), which gets that name: what the
    // position held before is written over, its text's buffer reused.
    SqlValue& reuse(size_t at, const std::string& name);
    // Keeps the first count fields.
    void truncate(size_t count);
    size_t size() const { return names.size(); }
    bool empty() const { return names.empty(); }
    void clear();
};

class SqlQueryBuilder {
public:
    using RowCallback = std::function<void(platform::SqliteDatabase::Statement& row)>;

    // Runs one statement with the values bound in order, calling perRow for each result row, in
    // the connection's turn. True when every step succeeded; an empty statement gives false.
    static bool exec(IndexedDbConnection* connection, std::string_view sql,
                     const std::vector<SqlValue>& values = {}, const RowCallback& perRow = nullptr);

    // exec for a statement that changes the schema: the connection forgets what it knew of it.
    static bool execSchemaChange(IndexedDbConnection* connection, std::string_view sql);

    // The file's user version; 0 without a connection.
    static int64_t getUserVersion(IndexedDbConnection* connection);
    // Sets it when version is 1 or more, in the turn.
    static bool setUserVersion(IndexedDbConnection* connection, int64_t version);

    // "SELECT [DISTINCT ]<column or *> FROM <table>[ WHERE <condition>]"; empty for an empty table.
    // The condition is code's own text with "?" parameters, never a script's.
    static std::string select(bool distinct, const std::string& table, const std::string& column,
                              const std::string& condition);
    // "INSERT INTO <table> (<column>,...) VALUES (?1,...)"; empty for an empty table.
    static std::string insert(const std::string& table, const std::vector<std::string>& columns);
    // Appends keyword and clause when the clause is not empty.
    static void appendClause(std::string& statement, const char* keyword, const std::string& clause);

    // The rows whose column equals the key (all rows without a key).
    static bool countRows(IndexedDbConnection* connection, const std::string& table,
                          const std::string& column, const SqlValue* key, int64_t& count);
    static bool hasColumn(IndexedDbConnection* connection, const std::string& table,
                          const std::string& column);
    // Adds the column (no declared type) in the turn; failures ignored.
    static bool addColumn(IndexedDbConnection* connection, const std::string& table,
                          const std::string& column);
    // Whether the schema holds a table of that name.
    static bool tableExists(IndexedDbConnection* connection, const std::string& table);
    // The table's primary-key column; "id" when it has none or there is no table.
    static std::string primaryKeyColumn(IndexedDbConnection* connection, const std::string& table);
    // The JSON object of the first row whose column equals the key; "" when none matches.
    static bool selectRowAsJson(IndexedDbConnection* connection, const std::string& table,
                                const std::string& column, const SqlValue& key, std::string& json);
    // "[" + the rows' JSON objects joined by "," + "]", in the order of the table's key (numbers
    // before texts); column empty for all columns.
    static bool selectRowsAsJsonArray(IndexedDbConnection* connection, const std::string& table,
                                      const std::string& column, std::string& json);

    // The name as an SQL identifier: in double quotes, inner double quotes doubled.
    static std::string quoteIdentifier(std::string_view name);
    // A name that can be quoted: not empty and without NUL bytes.
    static bool isUsableName(std::string_view name);

    // The column of out-of-line records (values stored under a key the script gave apart from the
    // value): their value as JSON text. A record's own field of this name is never stored.
    static constexpr const char* kValueColumn = "velmo:value";
};

}  // namespace velmo
