#pragma once
// indexedDB as scripts reach it: the class "indexedDB" on velmo_native. Its constructor object is
// the factory (open, deleteDatabase, cmp; calling it as a constructor throws), and each opened
// database is an object of the class with fifteen functions, each the storage operation of the same
// name (IndexedDbDatabase.h, ObjectStore.h). The browser environment's indexedDB is written over
// these; nothing else calls them.
//
// The binding converts arguments by position and calls; a database function whose this has no
// database does nothing and answers undefined. Keys are taken by their own type: numbers (NaN is
// no key), booleans and strings; any other key fails its operation. Records are the value's own
// enumerable properties in order, those of storable kinds only. add and put with a key argument
// store an out-of-line record: the key, and the whole value as JSON text.

#include <JavaScriptCore/JavaScript.h>

#include "runtime/storage/ObjectStore.h"

namespace velmo {

// Makes the class (once per process) and sets the factory as the target's property "indexedDB".
// The IndexedDb binding group.
void registerIndexedDbClass(JSContextRef context, JSObjectRef target);

// The options argument of db_createObjectStore: present when it is an object; autoIncrement its
// truth; keyPath when it is a string.
void parseObjectStoreOptions(JSContextRef context, JSValueRef value, ObjectStoreOptions& options);
// The value's own enumerable properties of storable kinds, in order, without a property named
// SqlQueryBuilder::kValueColumn; a value that is not an object leaves the record untouched.
void jsObjectToEntries(JSContextRef context, JSValueRef value, IndexedDbRecord& record);
// A key as stored: false (and a null value) for kinds that are no keys.
bool jsValueToKey(JSContextRef context, JSValueRef value, SqlValue& key);

}  // namespace velmo
