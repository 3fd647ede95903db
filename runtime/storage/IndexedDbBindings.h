#pragma once
// indexedDB as scripts reach it: the class "indexedDB" on velmo_native. Its constructor object is
// the factory (open, deleteDatabase, cmp; calling it as a constructor throws), and each opened
// database is an object with fifteen functions, each the storage operation of the same name
// (IndexedDbDatabase.h, ObjectStore.h): thirteen of its class, and store_add and store_put, which
// are script functions of the bindings set on the class's prototype beside them. These read an
// in-line record where the engine is fast and queue it in script; the queue reaches the storage in
// one call when the script call that queued it ends, or before any other database or factory
// function runs, so every operation still sees the records added before it and every report keeps
// its order. The browser environment's indexedDB is written over these; nothing else calls them.
//
// The binding converts arguments by position and calls; a database function whose this has no
// database does nothing and answers undefined. Keys are taken by their own type: numbers (NaN is
// no key), booleans and strings; any other key fails its operation. Records are the fields for-in
// gives (enumerable, inherited ones too, in its order), those of storable kinds only; a field whose
// getter throws is left out. add and put with a key argument store an out-of-line record: the key,
// and the whole value as JSON text.

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/storage/ObjectStore.h"

namespace velmo {

// Makes the class (once per process) and sets the factory as the target's property "indexedDB".
// The IndexedDb binding group.
void registerIndexedDbClass(JSContextRef context, JSObjectRef target);

// The options argument of db_createObjectStore: present when it is an object; autoIncrement its
// truth; keyPath when it is a string.
void parseObjectStoreOptions(JSContextRef context, JSValueRef value, ObjectStoreOptions& options);
// A key as stored: false (and a null value) for kinds that are no keys.
bool jsValueToKey(JSContextRef context, JSValueRef value, SqlValue& key);

// Reports of one context on their way into script in one call (IndexedDbTask.h): each is the
// callbacks object's script object, which handler to call ("onSuccess" or "onError", with the
// object as this) and its one argument; a script function of the bindings calls them in order.
// Entering the engine once for a whole burst of reports, rather than once (with a property lookup
// and a type check) for each, is most of what a report costs. A handler that throws goes to the
// context's error path, and the reports after it are still delivered; a missing handler, or one
// that is no function, is skipped. The script objects must stay protected until deliver returns.
class IndexedDbReportCall {
public:
    explicit IndexedDbReportCall(JSContextRef context);
    JSContextRef context() const { return ctx; }
    bool empty() const { return words.size() <= 1; }

    // onSuccess(""), onSuccess(number), onSuccess(text), onError(false).
    void success(JSObjectRef target);
    void success(JSObjectRef target, double number);
    void success(JSObjectRef target, std::string text);
    void failure(JSObjectRef target);
    // Calls the handlers and empties the call. A long run of reports is delivered in parts of
    // kReportsPerCall as it is added.
    void deliver();

private:
    // A failure's argument is false, which no success carries.
    void add(JSObjectRef target, JSValueRef argument);
    // Reports of one call into script: their array stays a small object of the engine's heap.
    static constexpr size_t kReportsPerCall = 200;

    JSContextRef ctx;
    // The context's kept empty text, the argument of most successes.
    JSValueRef emptyText;
    // [position of the next report, then target and argument for each report]
    std::vector<JSValueRef> words;
    // Texts become script strings only once the array holding them exists, where the collector
    // sees them: (word index, text).
    std::vector<std::pair<size_t, std::string>> texts;
};

}  // namespace velmo
