#pragma once
// The reports of indexedDB's operations on their way to the script: each operation posts one
// report to the main-thread completion list, and in a later drain the report calls the handler of
// the callbacks object the script passed ("onUpgradeNeeded", "onSuccess" or "onError", with the
// object as this).
//
//   upgrade-needed   onUpgradeNeeded (database)
//   open-success     onSuccess (database), after committing the connection's turn; onError
//                    (false) when that commit failed
//   open-error       onError (false)
//   add, put,        onSuccess ("") when ok, else onError (false)
//   delete, clear
//   count            onSuccess (the count as a number) / onError (false)
//   get              onSuccess (the row's JSON text, "" when no row matched) / onError (false)
//   key cursor,      onSuccess (the rows' JSON array text) / onError (false)
//   cursor
//
// A report of a turn whose transaction failed (IndexedDbConnection.h) is an error whatever its
// own statement did. A missing handler, or a missing callbacks object, calls nothing. The task
// holds a script reference on the callbacks object (keeping it from collection) and a reference
// on the database until it has run or is dropped.
//
// The reports of the store's operations (add to cursor) that follow one another in the list, with
// nothing else posted between them, are one callable there, which delivers them all in one call
// into script (IndexedDbReportCall): a loop of puts is one entry into the engine, not one per put.
// They keep their place and order, and their turn's commit still runs before them: a report joins
// the last callable of the list only while that callable is its own run of reports and no drain
// has begun it (TaskPool::mainThreadMark); anything posted meanwhile, a commit included, makes the
// next report start a new run after it. The open reports run one callable each, as they always did.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/script/CoreObject.h"

namespace velmo {

class IndexedDbDatabase;
class IndexedDbReportCall;
struct IndexedDbTurn;

enum class IndexedDbReport : uint8_t {
    UpgradeNeeded,
    OpenSuccess,
    OpenError,
    Add,
    Put,
    Delete,
    Clear,
    Count,
    Get,
    KeyCursor,
    Cursor,
};

class IndexedDbTask {
public:
    IndexedDbTask(IndexedDbReport kind, CoreObject* callbacks, IndexedDbDatabase* database,
                  std::shared_ptr<IndexedDbTurn> turn, bool ok, int64_t count, std::string text);
    ~IndexedDbTask();

    // Appends the task to the main-thread completion list.
    static void post(IndexedDbReport kind, CoreObject* callbacks, IndexedDbDatabase* database,
                     std::shared_ptr<IndexedDbTurn> turn, bool ok, int64_t count = 0,
                     std::string text = std::string());

    // An open report: calls its handler (see the top of this file).
    void run();
    // A store report: adds its handler call to the delivery (handing its text over), when its
    // callbacks object has a script object.
    void addTo(IndexedDbReportCall& call);
    // The context of the callbacks object's script object; null when it has none.
    JSGlobalContextRef scriptContext() const;

private:
    IndexedDbReport kind;
    ScriptRef<CoreObject> callbacks;
    ObjectRef<IndexedDbDatabase> database;
    std::shared_ptr<IndexedDbTurn> turn;
    bool ok;
    int64_t count;
    std::string text;
};

}  // namespace velmo
