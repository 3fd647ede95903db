#pragma once
// store_add and store_put as scripts see them, and the queue of their records.
//
// A game adds records in bursts (a loop of puts), and a call from script into native code costs
// about what the insert does: the engine drops and retakes its lock, the arguments are read one
// engine call each, and every string is converted on its own. So an in-line record (no key given)
// is read where the engine is fast, by for-in (enumerable names, the prototype chain's too, in
// that order; a field whose getter throws reads as undefined, which is not stored), and queued
// in script: its storable fields as words (numbers, and lengths of texts) in one Float64Array, its
// texts (store name, key path, field names, string values) appended to one string, its objects as
// arguments of the call that hands the queue over. The queue goes to native code in one call
// (take) and is read there in one pass, the words in place and the texts' UTF-16 units as one
// piece, without an engine call per record or per text:
// - at the end of the script call that queued it (an engine microtask, run as the outermost call
//   returns, before any native code of the runtime runs again), or at the latest in the next
//   drain of the completion list,
// - before any other database or factory function runs (flushQueuedRecords), so that every
//   operation sees the records queued before it, in call order, and
// - when it holds a few thousand objects (the arguments of one call lie on the engine's stack) or
//   a million text units.
// A record read while another is (a getter that adds one) reads into an array of its own; a
// record whose for-in throws is queued with what it threw, reported when the queue is taken. The
// functions of the engine used here (Reflect.apply, String) are the ones there when the bindings
// are registered, before any game script runs, so a game that replaces them changes nothing here.
// Out-of-line records go to the binding as they came, after the queue.
//
// Per record the words are: kind (0 add, 1 put), store name length, key path length (0 for add),
// then the count of stored fields (-1 when for-in threw), then per field: name length, kind of
// value (1 number, 2 boolean, 3 text), the number, the boolean as 0 or 1, or the text's length.
// Lengths count UTF-16 units, the texts following one another in one string; the length -1 stands
// for the text sent last at the same place (the store name, the key path, the name of the field
// at that position) since the queue was last handed over. Per record the objects are: this, the
// callbacks, and what for-in threw when it threw.
//
// This file holds what the queue and the bindings (IndexedDbBindings.cpp) share; the queue's
// script and its reading are in IndexedDbRecordQueue.cpp. Main thread only.

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <string>

#include "runtime/script/CoreObject.h"
#include "runtime/script/ScriptBinding.h"

namespace velmo::indexeddb {

// What the bindings keep for the context that registered the class last: the store functions and
// the queue's flush, whether records are queued, and the last store name with its engine string,
// protected (a game names its store with one literal, which is then converted once, not on every
// call). Another context starts afresh on first use; registering starts afresh too (a context
// freed and another made at its address registers again before any database function runs). What
// the old context protected goes with its heap.
struct BindingCache {
    JSGlobalContextRef context = nullptr;
    // The context argument of the last call: the same word is the same context, known without
    // asking the engine.
    JSContextRef caller = nullptr;
    JSObjectRef storeAdd = nullptr;
    JSObjectRef storePut = nullptr;
    JSObjectRef flush = nullptr;
    // Records wait in the script's queue (set when the first of them is queued, cleared by take).
    bool queued = false;
    JSValueRef storeWord = nullptr;
    std::string storeName;
    // The reports function and the empty text most reports carry (IndexedDbReportCall).
    JSObjectRef reports = nullptr;
    JSValueRef emptyText = nullptr;
};

// The process's cache (put back by the process reset), and the same made the cache of the context
// of `ctx` (started afresh when it is another context's).
BindingCache& bindingCache();
BindingCache& bindingCacheOf(JSContextRef ctx);

// The function the source evaluates to, protected for the life of its context; null (reported)
// when the source fails.
JSObjectRef makeKeptFunction(JSContextRef ctx, const char* text);

// The callbacks argument at `i`, kept while the call runs.
inline ObjectRef<CoreObject> callbacksArg(const ScriptCall& call, size_t i) {
    return ObjectRef<CoreObject>::adopt(toCoreObject(call.context, call.arg(i)));
}

// The bindings' script texts, from indexedDbStoreFunctions.js and indexedDbReports.js beside this
// file (compiled in at build time).
extern const char* const kStoreFunctionsSource;
extern const char* const kReportsSource;

// Hands the script's queued records to take (through the queue's own flush), when there are any.
void flushQueuedRecords();

// store_add, store_put and the queue's flush of the context, made on first use: the store
// functions' script over functions of the binding that no script reaches by name (the direct add
// and put of out-of-line records, the note that records are queued, and take).
// `add` and `put` are the bindings' direct add and put of out-of-line records.
BindingCache& storeFunctions(JSContextRef ctx, JSObjectCallAsFunctionCallback add, JSObjectCallAsFunctionCallback put);

}  // namespace velmo::indexeddb
