#include "runtime/storage/IndexedDbBindings.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/ProcessReset.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptBinding.h"
#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptException.h"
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

// The fields of an in-line record reach the binding as arguments, read in script by the store
// functions (kStoreFunctionsSource): from position `at`, what the value's for-in threw, then name,
// value, name, value, ... (see fieldsArg).
void fieldsArg(const ScriptCall& call, size_t at, IndexedDbRecord& record);

// The record of add and put: the fields read in script, or for a key given apart from the value the
// key in the store's key column and the value as JSON text. From valueAt: value, key, the fields.
bool recordArg(IndexedDbDatabase& db, const std::string& store, const ScriptCall& call, size_t valueAt,
               IndexedDbRecord& record) {
    if (isAbsent(call, valueAt + 1)) {
        fieldsArg(call, valueAt + 3, record);
        return true;
    }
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

// store_add and store_put as scripts see them. Reading a record's fields from native code cost a
// call back into the engine and an engine call per field, together more than the insert itself;
// these functions walk the value where the engine is fast and hand its fields over as the
// arguments of one call to the binding. The walk is for-in's (enumerable names, the prototype
// chain's too, in that order); a field whose getter throws reads as undefined, which is not
// stored; when the walk itself throws (a proxy), what it threw goes over in a one-element array in
// place of the fields. A value that is no object, and an out-of-line record (a key given), pass as
// they came. Reflect.apply is the one there when the bindings are registered, before any game
// script runs, so a game that replaces it changes nothing here.
constexpr const char* kStoreFunctionsSource = R"((function (add, put) {
    var apply = Reflect.apply;
    // The arguments of the last call, used again by the next so that a record leaves no garbage of
    // its own; a record read while another is (a getter that adds one) gets an array of its own.
    var kept = [], reading = false;
    // Calls the binding with args: the first n as given, then what the for-in threw, the fields.
    function send(native, self, args, n, value, outer) {
        var start = n;
        args[n++] = undefined;
        reading = true;
        try {
            for (var name in value) {
                var field;
                try { field = value[name]; } catch (e) { field = undefined; }
                args[n++] = name;
                args[n++] = field;
            }
        } catch (e) {
            n = start + 1;
            args[start] = [e];
        } finally {
            if (outer)
                reading = false;
        }
        args.length = n;
        return apply(native, self, args);
    }
    function inLine(value, key) {
        return key === undefined && value !== null && (typeof value === 'object' || typeof value === 'function');
    }
    return [
        function store_add(store, callbacks, value, key) {
            if (!inLine(value, key))
                return apply(add, this, [store, callbacks, value, key]);
            var outer = !reading, args = outer ? kept : [];
            args[0] = store;
            args[1] = callbacks;
            args[2] = args[3] = undefined;
            return send(add, this, args, 4, value, outer);
        },
        function store_put(store, callbacks, keyPath, value, key) {
            if (!inLine(value, key))
                return apply(put, this, [store, callbacks, keyPath, value, key]);
            var outer = !reading, args = outer ? kept : [];
            args[0] = store;
            args[1] = callbacks;
            args[2] = keyPath;
            args[3] = args[4] = undefined;
            return send(put, this, args, 5, value, outer);
        },
    ];
}))";

// A field name as the last record gave it: its engine string, protected, so that no other string
// can take its address while it is kept, and its UTF-8.
struct KeptName {
    JSValueRef word = nullptr;
    std::string text;
};

// What the bindings keep for the context that registered the class last: the store functions,
// the field names of the last record, and the last store name with its engine string, protected
// (a game names its store with one literal, which is then converted once, not on every call).
// Another context starts afresh on first use; registering starts afresh too (a context freed and
// another made at its address registers again before any database function runs). What the old
// context protected goes with its heap.
struct BindingCache {
    JSGlobalContextRef context = nullptr;
    // The context argument of the last call: the same word is the same context, known without
    // asking the engine.
    JSContextRef caller = nullptr;
    JSObjectRef storeAdd = nullptr;
    JSObjectRef storePut = nullptr;
    std::vector<KeptName> names;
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
    if (ctx && ctx == cache.caller)
        return cache;
    JSGlobalContextRef global = JSContextGetGlobalContext(ctx);
    if (cache.context != global) {
        cache = BindingCache();
        cache.context = global;
    }
    cache.caller = ctx;
    return cache;
}

// A name whose word is that of the kept name at its place is that name, unconverted: a game adds
// records of one shape, and the engine's for-in gives the same name strings for each.
void fieldsArg(const ScriptCall& call, size_t at, IndexedDbRecord& record) {
    JSContextRef ctx = call.context;
    record.clear();
    JSValueRef thrown = call.arg(at - 1);
    if (jsValueIsObject(ctx, thrown)) {
        reportExceptionIfAny(ctx, JSObjectGetPropertyAtIndex(ctx, const_cast<JSObjectRef>(thrown), 0, nullptr));
        return;  // nothing is stored
    }
    size_t count = call.argc > at ? (call.argc - at) / 2 : 0;
    std::vector<KeptName>& names = bindingCacheOf(ctx).names;
    if (names.size() < count)
        names.resize(count);
    record.names.reserve(count);
    record.values.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        JSValueRef word = call.argv[at + 2 * i];
        KeptName& name = names[i];
        if (word != name.word) {
            if (name.word)
                JSValueUnprotect(ctx, name.word);
            JSValueProtect(ctx, word);
            name.word = word;
            name.text = jsValueToUtf8(ctx, word);
        }
        SqlValue stored;
        if (name.text == SqlQueryBuilder::kValueColumn || !storableValue(ctx, call.argv[at + 2 * i + 1], stored))
            continue;
        record.add(name.text, std::move(stored));
    }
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
    bindFunction<&storeClear>("store_clear"),
    bindFunction<&storeCount>("store_count"),
    bindFunction<&storeGet>("store_get"),
    bindFunction<&storeGetKeyPath>("store_getKeyPath"),
    bindFunction<&storeDelete>("store_delete"),
    bindFunction<&storeCreateIndex>("store_createIndex"),
    bindFunction<&storeDeleteIndex>("store_deleteIndex"),
    bindFunction<&storeOpenKeyCursor>("store_openKeyCursor"),
    bindFunction<&storeOpenCursor>("store_openCursor"),
    kEndOfFunctions,
};
static_assert(std::size(kDatabaseFunctions) == 14, "thirteen database functions, with store_add and store_put fifteen");

// store_add and store_put of the context, made on first use: the store functions' script over two
// functions of the binding that no script reaches by name.
BindingCache& storeFunctions(JSContextRef ctx) {
    BindingCache& cache = bindingCacheOf(ctx);
    if (cache.storeAdd)
        return cache;
    JSObjectRef maker = makeKeptFunction(ctx, kStoreFunctionsSource);
    if (!maker)
        return cache;
    JSValueRef natives[] = {
        JSObjectMakeFunctionWithCallback(ctx, nullptr, &scriptFunction<&storeAdd>),
        JSObjectMakeFunctionWithCallback(ctx, nullptr, &scriptFunction<&storePut>),
    };
    JSValueRef exception = nullptr;
    JSValueRef made = JSObjectCallAsFunction(ctx, maker, nullptr, std::size(natives), natives, &exception);
    JSValueUnprotect(ctx, maker);
    if (exception || !jsValueIsObject(ctx, made)) {
        reportExceptionIfAny(ctx, exception);
        return cache;
    }
    ScriptObject functions{ctx, made};
    cache.storeAdd = const_cast<JSObjectRef>(functions.getPropertyAtIndex(0).value);
    cache.storePut = const_cast<JSObjectRef>(functions.getPropertyAtIndex(1).value);
    JSValueProtect(ctx, cache.storeAdd);
    JSValueProtect(ctx, cache.storePut);
    return cache;
}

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
    // store_add and store_put sit on the class's prototype beside its other functions.
    BindingCache& cache = storeFunctions(context);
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
