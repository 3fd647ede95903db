#include "runtime/storage/IndexedDbBindings.h"

#include <cmath>

#include "runtime/script/ScriptBinding.h"
#include "runtime/storage/IndexedDbDatabase.h"

namespace velmo {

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

ObjectRef<CoreObject> callbacksArg(const ScriptCall& call, size_t i) {
    return ObjectRef<CoreObject>::adopt(toCoreObject(call.context, call.arg(i)));
}

bool isAbsent(const ScriptCall& call, size_t i) {
    return jsValueGetType(call.context, call.arg(i)) == kJSTypeUndefined || !call.arg(i);
}

// The record of add and put: the value's fields, or for a key given apart from the value the key in
// the store's key column and the value as JSON text.
bool recordArg(IndexedDbDatabase& db, const std::string& store, const ScriptCall& call, size_t valueAt,
               IndexedDbRecord& record) {
    if (isAbsent(call, valueAt + 1)) {
        jsObjectToEntries(call.context, call.arg(valueAt), record);
        return true;
    }
    SqlValue key;
    if (!jsValueToKey(call.context, call.arg(valueAt + 1), key))
        return false;
    std::string json = ScriptObject{call.context, call.arg(valueAt)}.toJSON();
    if (json.empty())
        return false;  // undefined, a function, a value that refers to itself: nothing to store
    record.emplace_back(ObjectStore::getKeyPath(db, store), std::move(key));
    record.emplace_back(SqlQueryBuilder::kValueColumn, SqlValue::makeText(std::move(json)));
    return true;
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

void jsObjectToEntries(JSContextRef ctx, JSValueRef value, IndexedDbRecord& record) {
    if (!jsValueIsObject(ctx, value))
        return;
    record.clear();
    JSObjectRef object = const_cast<JSObjectRef>(value);
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx, object);
    size_t count = JSPropertyNameArrayGetCount(names);
    record.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
        JSValueRef exception = nullptr;
        JSValueRef field = JSObjectGetProperty(ctx, object, name, &exception);
        SqlValue stored;
        if (exception || !storableValue(ctx, field, stored))
            continue;
        std::string fieldName = jsStringToUtf8(name);
        if (fieldName != SqlQueryBuilder::kValueColumn)
            record.emplace_back(std::move(fieldName), std::move(stored));
    }
    JSPropertyNameArrayRelease(names);
}

bool jsValueToKey(JSContextRef ctx, JSValueRef value, SqlValue& key) {
    key = SqlValue();
    if (storableValue(ctx, value, key))
        return true;
    key = SqlValue();
    return false;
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

void storeAdd(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = textArg(call, 0);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    IndexedDbRecord record;
    if (!recordArg(db, name, call, 2, record))
        record.clear();  // a key that is no key: the add fails and reports it
    ObjectStore::add(db, name, callbacks.get(), record);
}

void storeClear(IndexedDbDatabase& db, std::string name, CoreObject* callbacks) {
    ObjectStore::clear(db, name, callbacks);
}

void storeCount(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = textArg(call, 0);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    bool everyRow = isAbsent(call, 2) || jsValueGetType(call.context, call.arg(2)) == kJSTypeNull;
    SqlValue key;
    if (!everyRow)
        jsValueToKey(call.context, call.arg(2), key);  // a key that is no key stays null: the count fails
    std::string column = isAbsent(call, 3) ? std::string() : textArg(call, 3);
    ObjectStore::count(db, name, callbacks.get(), everyRow ? nullptr : &key, column);
}

void storeGet(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = textArg(call, 0);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    SqlValue key;
    jsValueToKey(call.context, call.arg(3), key);
    ObjectStore::get(db, name, callbacks.get(), textArg(call, 2), key);
}

std::string storeGetKeyPath(IndexedDbDatabase& db, std::string name) {
    return ObjectStore::getKeyPath(db, name);
}

void storePut(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = textArg(call, 0);
    ObjectRef<CoreObject> callbacks = callbacksArg(call, 1);
    std::string keyPath = textArg(call, 2);
    IndexedDbRecord record;
    if (!isAbsent(call, 4))
        keyPath = ObjectStore::getKeyPath(db, name);
    if (!recordArg(db, name, call, 3, record))
        record.clear();
    ObjectStore::put(db, name, callbacks.get(), keyPath, record);
}

void storeDelete(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = textArg(call, 0);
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

constexpr JSStaticFunction kDatabaseFunctions[] = {
    bindFunction<&dbCreateObjectStore>("db_createObjectStore"),
    bindFunction<&dbDeleteObjectStore>("db_deleteObjectStore"),
    bindFunction<&dbClose>("db_close"),
    bindFunction<&transObjectStore>("trans_objectStore"),
    bindFunction<&storeAdd>("store_add"),
    bindFunction<&storeClear>("store_clear"),
    bindFunction<&storeCount>("store_count"),
    bindFunction<&storeGet>("store_get"),
    bindFunction<&storeGetKeyPath>("store_getKeyPath"),
    bindFunction<&storePut>("store_put"),
    bindFunction<&storeDelete>("store_delete"),
    bindFunction<&storeCreateIndex>("store_createIndex"),
    bindFunction<&storeDeleteIndex>("store_deleteIndex"),
    bindFunction<&storeOpenKeyCursor>("store_openKeyCursor"),
    bindFunction<&storeOpenCursor>("store_openCursor"),
    kEndOfFunctions,
};
static_assert(std::size(kDatabaseFunctions) == 16, "fifteen database functions");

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
    bindPlainFunction<&factoryOpen>("open"),
    bindPlainFunction<&factoryDeleteDatabase>("deleteDatabase"),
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
    ScriptConstructor factory(context, cls, "indexedDB", &throwNotAConstructor);
    ScriptObject{context, factory.constructor()}.defineFunctions(kFactoryFunctions, std::size(kFactoryFunctions));
    factory.installOn(target);
}

}  // namespace velmo
