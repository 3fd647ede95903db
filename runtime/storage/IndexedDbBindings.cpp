#include "runtime/storage/IndexedDbBindings.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/ProcessReset.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptNameTable.h"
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

// The fields of a record are read by one script function rather than by the engine's property-name
// list: that list copies every name into a new engine string on each call, which cost more than
// the insert itself. The function walks the value as for-in does (the names and order the list
// gave: enumerable, the prototype chain's too), reads each field (one that throws reads as
// undefined, which is not stored) and answers [same, name, value, name, value, ...], where same
// tells that the names are those of its previous call, so their UTF-8 is kept and not converted
// again: a game adds records of one shape. The answer is one array used again by every call, so
// a record leaves no garbage of its own; a getter that adds a record while it is read gets a new
// array, and the outer call then answers not same, since the kept names were replaced meanwhile.
constexpr const char* kEntriesSource = R"((function () {
    var names = [], words = [false], busy = false, replaced = false;
    function read(value, into, kept) {
        var n = 0, same = true;
        for (var name in value) {
            var field;
            try { field = value[name]; } catch (e) { field = undefined; }
            if (kept[n] !== name) {
                same = false;
                kept[n] = name;
            }
            into[1 + 2 * n] = name;
            into[2 + 2 * n] = field;
            n++;
        }
        into.length = 1 + 2 * n;
        into[0] = same && kept.length === n;
        kept.length = n;
        return into;
    }
    return function (value) {
        if (busy) {
            replaced = true;
            return read(value, [false], []);
        }
        busy = true;
        replaced = false;
        try {
            read(value, words, names);
        } finally {
            busy = false;
        }
        if (replaced)
            words[0] = false;
        return words;
    };
})())";

// What the bindings keep for the context that registered the class last: the entries function and
// the names of its last call, and the last store name with its engine string, protected, so that
// no other string can take its address meanwhile (a game names its store with one literal, which
// is then converted once, not on every call). Another context starts afresh on first use;
// registering starts afresh too (a context freed and another made at its address registers again
// before any database function runs). What the old context protected goes with its heap.
struct BindingCache {
    JSGlobalContextRef context = nullptr;
    JSObjectRef entries = nullptr;
    std::vector<std::string> names;
    JSValueRef storeWord = nullptr;
    std::string storeName;
    // The reports function and the empty text most reports carry (IndexedDbReportCall).
    JSObjectRef reports = nullptr;
    JSValueRef emptyText = nullptr;
};

BindingCache& bindingCache() {
    static BindingCache cache;
    static const bool registered = platform::ProcessReset::add([] { bindingCache() = BindingCache(); });
    (void)registered;
    return cache;
}

BindingCache& bindingCacheOf(JSContextRef ctx) {
    BindingCache& cache = bindingCache();
    JSGlobalContextRef global = JSContextGetGlobalContext(ctx);
    if (cache.context != global) {
        cache = BindingCache();
        cache.context = global;
    }
    return cache;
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

// Calls the reports of one IndexedDbReportCall: [next, target, succeeded, argument, ...]. The
// position of the next report is kept in the array and moved on before its handler runs, so after a
// handler threw, the native side calls again and delivery goes on with the report after it. Each
// handler is read once and called with its object as this, as the engine's own call would: through
// the engine's fast form of handler.call while that is the original Function.prototype.call (kept
// when the bindings are registered, before any game script runs), else through Reflect.apply, so
// a game that replaces either changes nothing here.
constexpr const char* kReportsSource = R"((function () {
    var call = Function.prototype.call, apply = Reflect.apply;
    return function (reports) {
        for (var at = reports[0]; at < reports.length; at = reports[0]) {
            reports[0] = at + 3;
            var target = reports[at];
            var handler = target[reports[at + 1] ? 'onSuccess' : 'onError'];
            if (typeof handler !== 'function')
                continue;
            if (handler.call === call)
                handler.call(target, reports[at + 2]);
            else
                apply(handler, target, [reports[at + 2]]);
        }
    };
})())";

// The function the source evaluates to, protected for the life of its context; null (reported)
// when the source fails.
JSObjectRef makeKeptFunction(JSContextRef ctx, const char* text) {
    JsString source{std::string_view(text)};
    JSValueRef exception = nullptr;
    JSValueRef made = JSEvaluateScript(ctx, source.get(), nullptr, nullptr, 1, &exception);
    if (exception || !jsValueIsObject(ctx, made)) {
        reportExceptionIfAny(ctx, exception);
        return nullptr;
    }
    JSValueProtect(ctx, made);
    return const_cast<JSObjectRef>(made);
}

JSObjectRef entriesFunction(JSContextRef ctx) {
    BindingCache& cache = bindingCacheOf(ctx);
    if (!cache.entries) {
        cache.entries = makeKeptFunction(ctx, kEntriesSource);
        cache.names.clear();
    }
    return cache.entries;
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

void jsObjectToEntries(JSContextRef ctx, JSValueRef value, IndexedDbRecord& record) {
    if (!jsValueIsObject(ctx, value))
        return;
    record.clear();
    JSObjectRef read = entriesFunction(ctx);
    if (!read)
        return;
    JSValueRef exception = nullptr;
    JSValueRef answer = JSObjectCallAsFunction(ctx, read, nullptr, 1, &value, &exception);
    if (exception || !jsValueIsObject(ctx, answer)) {
        reportExceptionIfAny(ctx, exception);  // for-in on a proxy that throws, say: nothing is stored
        return;
    }
    JSObjectRef words = const_cast<JSObjectRef>(answer);
    std::vector<std::string>& names = bindingCache().names;
    size_t count = size_t(jsValueToNumber(ctx, JSObjectGetProperty(ctx, words, ScriptNameTable::get(kScriptNameLength), nullptr))) / 2;
    bool same = jsValueToBool(ctx, JSObjectGetPropertyAtIndex(ctx, words, 0, nullptr)) && names.size() == count;
    if (!same)
        names.resize(count);
    record.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        unsigned at = unsigned(1 + 2 * i);
        if (!same)
            names[i] = jsValueToUtf8(ctx, JSObjectGetPropertyAtIndex(ctx, words, at, nullptr));
        SqlValue stored;
        if (names[i] == SqlQueryBuilder::kValueColumn ||
            !storableValue(ctx, JSObjectGetPropertyAtIndex(ctx, words, at + 1, nullptr), stored))
            continue;
        record.emplace_back(names[i], std::move(stored));
    }
}

bool jsValueToKey(JSContextRef ctx, JSValueRef value, SqlValue& key) {
    key = SqlValue();
    if (storableValue(ctx, value, key))
        return true;
    key = SqlValue();
    return false;
}

// ---- Reports ------------------------------------------------------------------------------------

IndexedDbReportCall::IndexedDbReportCall(JSContextRef context) : ctx(context) {
    words.push_back(jsValueMakeNumber(ctx, 1));
}

void IndexedDbReportCall::add(JSObjectRef target, bool succeeded, JSValueRef argument) {
    words.push_back(target);
    words.push_back(jsValueMakeBool(ctx, succeeded));
    words.push_back(argument);
    // A long burst goes in parts: an array past the engine's small-object size is a large
    // allocation, which costs more than the calls it saves.
    if (words.size() >= 1 + 3 * kReportsPerCall)
        deliver();
}

void IndexedDbReportCall::success(JSObjectRef target) {
    add(target, true, reportsCache(ctx).emptyText);
}

void IndexedDbReportCall::success(JSObjectRef target, double number) {
    add(target, true, jsValueMakeNumber(ctx, number));
}

void IndexedDbReportCall::success(JSObjectRef target, std::string text) {
    if (text.empty()) {
        success(target);
        return;
    }
    add(target, true, jsValueMakeUndefined(ctx));
    texts.emplace_back(words.size() - 1, std::move(text));
}

void IndexedDbReportCall::failure(JSObjectRef target) {
    add(target, false, jsValueMakeBool(ctx, false));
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

void storeAdd(IndexedDbDatabase& db, const ScriptCall& call) {
    std::string name = storeNameArg(call);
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
    std::string keyPath = textArg(call, 2);
    IndexedDbRecord record;
    if (!isAbsent(call, 4))
        keyPath = ObjectStore::getKeyPath(db, name);
    if (!recordArg(db, name, call, 3, record))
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
    bindingCache() = BindingCache();
    reportsCache(context);
    ScriptConstructor factory(context, cls, "indexedDB", &throwNotAConstructor);
    ScriptObject{context, factory.constructor()}.defineFunctions(kFactoryFunctions, std::size(kFactoryFunctions));
    factory.installOn(target);
}

}  // namespace velmo
