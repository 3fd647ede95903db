#include "runtime/storage/IndexedDbBindings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/Logger.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptException.h"
#include "runtime/storage/IndexedDbDatabase.h"
#include "runtime/storage/IndexedDbRecordQueue.h"

namespace velmo {

using indexeddb::BindingCache;
using indexeddb::bindingCache;
using indexeddb::bindingCacheOf;
using indexeddb::callbacksArg;
using indexeddb::flushQueuedRecords;
using indexeddb::kReportsSource;
using indexeddb::makeKeptFunction;

// ---- Conversions --------------------------------------------------------------------------------

namespace {

// A storable value: a number (not NaN), a boolean or a string.
bool storableValue(JSContextRef ctx, JSValueRef value, SqlValue& out) {
    switch (jsValueGetType(ctx, value)) {
    case kJSTypeNumber: {
        double d = jsValueToNumber(ctx, value);
        if (std::isnan(d))
            return false;
        out = SqlValue::makeReal(d);
        return true;
    }
    case kJSTypeBoolean: out = SqlValue::makeInteger(jsValueToBool(ctx, value) ? 1 : 0); return true;
    case kJSTypeString: out = SqlValue::makeText(jsValueToUtf8(ctx, value)); return true;
    default: return false;
    }
}

std::string textArg(const ScriptCall& call, size_t i) {
    return jsValueToUtf8(call.context, call.arg(i));
}

bool isAbsent(const ScriptCall& call, size_t i) {
    return jsValueGetType(call.context, call.arg(i)) == kJSTypeUndefined || !call.arg(i);
}

// The record of add and put with a key given apart from the value (an out-of-line record): the
// key in the store's key column and the value as JSON text. From valueAt: value, key.
bool outOfLineRecordArg(IndexedDbDatabase& db, const std::string& store, const ScriptCall& call, size_t valueAt,
                        IndexedDbRecord& record) {
    SqlValue key;
    if (!jsValueToKey(call.context, call.arg(valueAt + 1), key))
        return false;
    std::string json = ScriptObject{call.context, call.arg(valueAt)}.toJSON();
    if (json.empty())
        return false;  // undefined, a function, a value that refers to itself: nothing to store
    record.add(ObjectStore::getKeyPath(db, store), std::move(key));
    record.add(SqlQueryBuilder::kValueColumn, SqlValue::makeText(std::move(json)));
    return true;
}

// The store name argument (the first of every store function).
std::string storeNameArg(const ScriptCall& call) {
    BindingCache& cache = bindingCacheOf(call.context);
    JSValueRef word = call.arg(0);
    if (word && word == cache.storeWord)
        return cache.storeName;
    if (cache.storeWord)
        JSValueUnprotect(call.context, cache.storeWord);
    cache.storeWord = nullptr;
    cache.storeName = textArg(call, 0);
    if (word && jsValueGetType(call.context, word) == kJSTypeString) {
        JSValueProtect(call.context, word);
        cache.storeWord = word;
    }
    return cache.storeName;
}


// The reports function and the empty text, made on first use in a context.
BindingCache& reportsCache(JSContextRef ctx) {
    BindingCache& cache = bindingCacheOf(ctx);
    if (!cache.reports)
        cache.reports = makeKeptFunction(ctx, kReportsSource);
    if (!cache.emptyText) {
        cache.emptyText = makeJsStringValue(ctx, std::string_view());
        JSValueProtect(ctx, cache.emptyText);
    }
    return cache;
}

}  // namespace

void parseObjectStoreOptions(JSContextRef ctx, JSValueRef value, ObjectStoreOptions& options) {
    options = ObjectStoreOptions();
    if (!jsValueIsObject(ctx, value))
        return;
    options.present = true;
    ScriptObject object{ctx, value};
    options.autoIncrement = jsValueToBool(ctx, object.getProperty("autoIncrement").value);
    JSValueRef keyPath = object.getProperty("keyPath").value;
    if (jsValueGetType(ctx, keyPath) == kJSTypeString)
        options.keyPath = jsValueToUtf8(ctx, keyPath);
}

bool jsValueToKey(JSContextRef ctx, JSValueRef value, SqlValue& key) {
    key = SqlValue();
    if (storableValue(ctx, value, key))
        return true;
    key = SqlValue();
    return false;
}

// ---- Reports ------------------------------------------------------------------------------------

IndexedDbReportCall::IndexedDbReportCall(JSContextRef context)
    : ctx(context), emptyText(reportsCache(context).emptyText) {
    words.push_back(jsValueMakeNumber(ctx, 1));
}

void IndexedDbReportCall::add(JSObjectRef target, JSValueRef argument) {
    words.push_back(target);
    words.push_back(argument);
    // A long burst goes in parts: an array past the engine's small-object size is a large
    // allocation, which costs more than the calls it saves.
    if (words.size() >= 1 + 2 * kReportsPerCall)
        deliver();
}

void IndexedDbReportCall::success(JSObjectRef target) {
    add(target, emptyText);
}

void IndexedDbReportCall::success(JSObjectRef target, double number) {
    add(target, jsValueMakeNumber(ctx, number));
}

void IndexedDbReportCall::success(JSObjectRef target, std::string text) {
    if (text.empty()) {
        success(target);
        return;
    }
    // The text's place is noted before the add, which may deliver this part of the burst: noted
    // after, it would point into the next part.
    texts.emplace_back(words.size() + 1, std::move(text));
    add(target, jsValueMakeUndefined(ctx));
}

void IndexedDbReportCall::failure(JSObjectRef target) {
    add(target, jsValueMakeBool(ctx, false));
}

void IndexedDbReportCall::deliver() {
    if (empty())
        return;
    JSObjectRef function = reportsCache(ctx).reports;
    JSValueRef exception = nullptr;
    // The targets are protected by their reports and the other words are no cells, so nothing
    // here can be collected before the array holds it.
    JSObjectRef reports = function ? JSObjectMakeArray(ctx, words.size(), words.data(), &exception) : nullptr;
    words.resize(1);
    if (!reports) {
        reportExceptionIfAny(ctx, exception);
        texts.clear();
        return;
    }
    for (auto& [at, text] : texts)
        JSObjectSetPropertyAtIndex(ctx, reports, unsigned(at), makeJsStringValue(ctx, text), nullptr);
    texts.clear();
    JSValueRef argument = reports;
    double reached = 0;
    for (;;) {
        exception = nullptr;
        JSObjectCallAsFunction(ctx, function, nullptr, 1, &argument, &exception);
        if (!exception)
            return;
        reportUncaughtException(ctx, exception);
        // A handler threw: the next call goes on after it. A failure that moved nothing on (the
        // engine out of memory, say) ends the delivery rather than repeating itself.
        double next = jsValueToNumber(ctx, JSObjectGetPropertyAtIndex(ctx, reports, 0, nullptr));
        if (!(next > reached))
            return;
        reached = next;
    }
}

// ---- The database functions ---------------------------------------------------------------------

namespace {

void dbCreateObjectStore(IndexedDbDatabase& db, const ScriptCall& call) {
    ObjectStoreOptions options;
    parseObjectStoreOptions(call.context, call.arg(1), options);
    ObjectStore::create(db, textArg(call, 0), options);
}

void dbDeleteObjectStore(IndexedDbDatabase& db, std::string name) {
    ObjectStore::drop(db, name);
}

void dbClose(IndexedDbDatabase& db) {
    db.close();
}

bool transObjectStore(IndexedDbDatabase& db, std::string name) {
    return ObjectStore::exists(db, name);
}

// add and put of an out-of-line record (the queued ones go through takeQueuedRecords).
void storeAdd(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = storeNameArg(call);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    IndexedDbRecord record;
    if (!outOfLineRecordArg(db, name, call, 2, record))
        record.clear();  // a key that is no key: the add fails and reports it
    ObjectStore::add(db, name, callbacks.get(), record);
}

void storeClear(IndexedDbDatabase& db, std::string name, CoreObject* callbacks) {
    ObjectStore::clear(db, name, callbacks);
}

void storeCount(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = storeNameArg(call);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    bool everyRow = isAbsent(call, 2) || jsValueGetType(call.context, call.arg(2)) == kJSTypeNull;
    SqlValue key;
    if (!everyRow)
        jsValueToKey(call.context, call.arg(2), key);  // a key that is no key stays null: the count fails
    std::string column = isAbsent(call, 3) ? std::string() : textArg(call, 3);
    ObjectStore::count(db, name, callbacks.get(), everyRow ? nullptr : &key, column);
}

void storeGet(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = storeNameArg(call);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    SqlValue key;
    jsValueToKey(call.context, call.arg(3), key);
    ObjectStore::get(db, name, callbacks.get(), textArg(call, 2), key);
}

std::string storeGetKeyPath(IndexedDbDatabase& db, std::string name) {
    return ObjectStore::getKeyPath(db, name);
}

void storePut(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = storeNameArg(call);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    std::string keyPath = ObjectStore::getKeyPath(db, name);
    IndexedDbRecord record;
    if (!outOfLineRecordArg(db, name, call, 3, record))
        record.clear();
    ObjectStore::put(db, name, callbacks.get(), keyPath, record);
}

void storeDelete(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = storeNameArg(call);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    SqlValue key;
    jsValueToKey(call.context, call.arg(2), key);
    ObjectStore::remove(db, name, callbacks.get(), key);
}

void storeCreateIndex(IndexedDbDatabase& db, std::string name, std::string indexName, std::string keyPath,
                      bool unique) {
    ObjectStore::createIndex(db, name, indexName, keyPath, unique);
}

void storeDeleteIndex(IndexedDbDatabase& db, std::string name, std::string indexName) {
    ObjectStore::deleteIndex(db, name, indexName);
}

void storeOpenKeyCursor(IndexedDbDatabase& db, std::string name, CoreObject* callbacks, std::string column) {
    ObjectStore::openKeyCursor(db, name, callbacks, column);
}

void storeOpenCursor(IndexedDbDatabase& db, std::string name, CoreObject* callbacks) {
    ObjectStore::openCursor(db, name, callbacks);
}

// A database or factory function: the records queued before it are handed over first, so that it
// sees them (a count after adds) and their reports come before its own.
template <auto Fn>
JSValueRef afterQueuedRecords(JSContextRef ctx, JSObjectRef function, JSObjectRef thisObject, size_t argc,
                              const JSValueRef argv[], JSValueRef* exception) {
    flushQueuedRecords();
    return scriptFunction<Fn>(ctx, function, thisObject, argc, argv, exception);
}

template <auto Fn>
constexpr JSStaticFunction bindDatabaseFunction(const char* name) {
    return {name, &afterQueuedRecords<Fn>, kJSPropertyAttributeNone};
}

constexpr JSStaticFunction kDatabaseFunctions[] = {
    bindDatabaseFunction<&dbCreateObjectStore>("db_createObjectStore"),
    bindDatabaseFunction<&dbDeleteObjectStore>("db_deleteObjectStore"),
    bindDatabaseFunction<&dbClose>("db_close"),
    bindDatabaseFunction<&transObjectStore>("trans_objectStore"),
    bindDatabaseFunction<&storeClear>("store_clear"),
    bindDatabaseFunction<&storeCount>("store_count"),
    bindDatabaseFunction<&storeGet>("store_get"),
    bindDatabaseFunction<&storeGetKeyPath>("store_getKeyPath"),
    bindDatabaseFunction<&storeDelete>("store_delete"),
    bindDatabaseFunction<&storeCreateIndex>("store_createIndex"),
    bindDatabaseFunction<&storeDeleteIndex>("store_deleteIndex"),
    bindDatabaseFunction<&storeOpenKeyCursor>("store_openKeyCursor"),
    bindDatabaseFunction<&storeOpenCursor>("store_openCursor"),
    kEndOfFunctions,
};
static_assert(std::size(kDatabaseFunctions) == 14, "thirteen database functions, with store_add and store_put fifteen");

// ---- The factory --------------------------------------------------------------------------------

void factoryOpen(std::string name, uint32_t version, CoreObject* callbacks) {
    IndexedDbDatabase::open(name, version, callbacks);
}

void factoryDeleteDatabase(std::string name) {
    IndexedDbDatabase::deleteDatabase(name);
}

int32_t factoryCmp(std::string a, std::string b) {
    return IndexedDbDatabase::compareKeys(a, b);
}

constexpr ScriptFunctionEntry kFactoryFunctions[] = {
    {"open", &afterQueuedRecords<&factoryOpen>},
    {"deleteDatabase", &afterQueuedRecords<&factoryDeleteDatabase>},
    bindPlainFunction<&factoryCmp>("cmp"),
};

}  // namespace

JSClassRef IndexedDbDatabase::scriptClass() {
    return defineScriptClass("indexedDB", kDatabaseFunctions);
}

void registerIndexedDbClass(JSContextRef context, JSObjectRef target) {
    JSClassRef cls = IndexedDbDatabase::scriptClass();
    if (!target)
        return;
    bindingCache() = BindingCache();
    reportsCache(context);
    // store_add and store_put sit on the class's prototype beside its other functions.
    BindingCache& cache =
        indexeddb::storeFunctions(context, &scriptFunction<&storeAdd>, &scriptFunction<&storePut>);
    JSObjectRef prototype = scriptPrototype(context, cls);
    if (prototype && cache.storeAdd) {
        ScriptObject methods{context, prototype};
        methods.setProperty("store_add", cache.storeAdd);
        methods.setProperty("store_put", cache.storePut);
    }
    ScriptConstructor factory(context, cls, "indexedDB", &throwNotAConstructor);
    ScriptObject{context, factory.constructor()}.defineFunctions(kFactoryFunctions, std::size(kFactoryFunctions));
    factory.installOn(target);
}

}  // namespace velmo
