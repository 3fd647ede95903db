#pragma once
// An object store is a table named exactly as the store. It is made with one column, named after
// the store's key path ("id" without one), declared PRIMARY KEY without a type; more columns, also
// without a type, join as records bring new top-level fields. Without declared types SQLite keeps
// each value in the class it was bound in, so the number 5 and the string "5" stay different keys.
//
// A record is one row: its storable fields (numbers, booleans, strings; SqlQueryBuilder.h) give
// their columns values and every other column of the row is NULL. A record stored under a key the
// script gave apart from the value (an out-of-line key) keeps the key in the key column and the
// whole value as JSON text in SqlQueryBuilder::kValueColumn.
//
// Every operation takes the database and the store's name and does nothing at all, without a
// report, when the name is empty; those that answer the script post their report
// (IndexedDbTask.h) whether their statements succeeded or not. Schema operations (create, drop,
// indexes) answer nothing, and their failures leave no trace.

#include <cstdint>
#include <string>

#include "runtime/storage/SqlQueryBuilder.h"

namespace velmo {

class CoreObject;
class IndexedDbDatabase;

struct ObjectStoreOptions {
    bool present = false;        // the options argument was an object
    bool autoIncrement = false;  // read, and without effect: keys always come from the records
    std::string keyPath;         // a text key path; empty for none (or one of another kind)
};

class ObjectStore {
public:
    // Makes the table with the key path column ("id" for none) as PRIMARY KEY; an existing table
    // stays as it is.
    static void create(IndexedDbDatabase& db, const std::string& name, const ObjectStoreOptions& options);
    static void drop(IndexedDbDatabase& db, const std::string& name);
    static bool exists(IndexedDbDatabase& db, const std::string& name);
    static std::string getKeyPath(IndexedDbDatabase& db, const std::string& name);

    // Inserts the record; it needs a storable value for the store's key column. Missing columns
    // are added first. Reports add.
    static void add(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                    const IndexedDbRecord& record);
    // Replaces the record whose key (the field named keyPath) is stored: every column takes the
    // record's value or NULL (report put); without such a row it adds (report add).
    static void put(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                    const std::string& keyPath, const IndexedDbRecord& record);
    // The first row whose keyPath column equals the key, as JSON ("" for none). A null key, an
    // empty text key or an empty key path fails.
    static void get(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                    const std::string& keyPath, const SqlValue& key);
    // Deletes the rows whose key column equals the key (no such row is a success).
    static void remove(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                       const SqlValue& key);
    // Deletes every row; the table, its columns and indexes stay.
    static void clear(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks);
    // Counts the rows whose column (the store's key column when empty) equals the key; every row
    // without a key (or with the empty text). A null key value fails. Nothing at all without a
    // callbacks object.
    static void count(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                      const SqlValue* key, const std::string& column);
    // Makes the index (UNIQUE when asked) on the key path column, adding the column first when
    // no record has brought it yet.
    static void createIndex(IndexedDbDatabase& db, const std::string& name, const std::string& indexName,
                            const std::string& keyPath, bool unique);
    static void deleteIndex(IndexedDbDatabase& db, const std::string& name, const std::string& indexName);
    // Every row, in key order, as a JSON array: only the column (a key cursor), or every column.
    static void openKeyCursor(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks,
                              const std::string& column);
    static void openCursor(IndexedDbDatabase& db, const std::string& name, CoreObject* callbacks);
};

}  // namespace velmo
