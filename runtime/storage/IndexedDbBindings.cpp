#include "runtime/storage/IndexedDbBindings.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/ProcessReset.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TextCodecs.h"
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
constexpr const char* kStoreFunctionsSource = R"((function (add, put, started, take) {
    var apply = Reflect.apply, toText = String;
    var kInitialWords = 1024, kKeptWords = 65536, kMaxUnits = 1048576;
    var words = new Float64Array(kInitialWords), wordCount = 0;
    // The texts, one after another: appending a string makes no copy of it, and native code reads
    // the whole in one piece.
    var texts = '';
    // take's arguments: the words and their count, the texts, then the objects.
    var kObjectsAt = 3, kMaxObjects = 4096, args = [], objectCount = 0, queued = 0;
    var kept = [], reading = false;
    // The texts last sent at their places (store, key path, each field's name): a text that repeats
    // goes as the length -1 (a burst repeats one store and one shape).
    var lastStore, lastKeyPath, lastNames = [];

    async function atTurnEnd() {
        await undefined;
        flush();
    }
    function flush() {
        if (queued === 0)
            return;
        args[0] = words;
        args[1] = wordCount;
        args[2] = texts;
        args.length = kObjectsAt + objectCount;
        apply(take, undefined, args);
        wordCount = objectCount = queued = 0;
        texts = '';
        args.length = 0;
        lastStore = lastKeyPath = undefined;
        lastNames.length = 0;
        if (words.length > kKeptWords)
            words = new Float64Array(kInitialWords);
    }
    // The length doubled until it holds what is needed.
    function sizeFor(length, needed) {
        while (length < needed)
            length *= 2;
        return length;
    }
    function copied(from, to, count) {
        for (var i = 0; i < count; i++)
            to[i] = from[i];
        return to;
    }
    // Appends the text and answers its count of UTF-16 units.
    function text(s) {
        texts += s;
        return s.length;
    }
    function queue(self, isPut, store, callbacks, keyPath, value) {
        var outer = !reading, fields = outer ? kept : [], n = 0, thrown = null;
        if (value !== null && (typeof value === 'object' || typeof value === 'function')) {
            reading = true;
            try {
                for (var name in value) {
                    var field;
                    try { field = value[name]; } catch (e) { field = undefined; }
                    fields[n++] = name;
                    fields[n++] = field;
                }
            } catch (e) {
                thrown = [e];
            } finally {
                if (outer)
                    reading = false;
            }
        }
        if (typeof store !== 'string')
            store = toText(store);
        if (isPut && typeof keyPath !== 'string')
            keyPath = toText(keyPath);
        var need = wordCount + 4 + 3 * (n >> 1);
        if (need > words.length)
            words = copied(words, new Float64Array(sizeFor(words.length, need)), wordCount);
        var w = wordCount;
        words[w++] = isPut ? 1 : 0;
        words[w++] = store === lastStore ? -1 : text(lastStore = store);
        words[w++] = !isPut ? 0 : keyPath === lastKeyPath ? -1 : text(lastKeyPath = keyPath);
        var countAt = w++, stored = 0;
        if (thrown) {
            stored = -1;
        } else {
            for (var i = 0; i < n; i += 2) {
                var v = fields[i + 1], type = typeof v, fieldName = fields[i];
                if (type === 'number') {
                    if (v !== v)
                        continue;
                    words[w++] = fieldName === lastNames[stored] ? -1 : text(lastNames[stored] = fieldName);
                    words[w++] = 1;
                    words[w++] = v;
                } else if (type === 'string') {
                    words[w++] = fieldName === lastNames[stored] ? -1 : text(lastNames[stored] = fieldName);
                    words[w++] = 3;
                    words[w++] = text(v);
                } else if (type === 'boolean') {
                    words[w++] = fieldName === lastNames[stored] ? -1 : text(lastNames[stored] = fieldName);
                    words[w++] = 2;
                    words[w++] = v ? 1 : 0;
                } else {
                    continue;
                }
                stored++;
            }
        }
        words[countAt] = stored;
        wordCount = w;
        args[kObjectsAt + objectCount++] = self;
        args[kObjectsAt + objectCount++] = callbacks;
        if (thrown)
            args[kObjectsAt + objectCount++] = thrown[0];
        if (queued++ === 0) {
            started();
            atTurnEnd();
        }
        // A call's arguments lie on the engine's stack, and the texts are read in one piece: a long
        // burst goes in parts.
        if (objectCount >= kMaxObjects || texts.length >= kMaxUnits)
            flush();
    }
    return [
        function store_add(store, callbacks, value, key) {
            if (key !== undefined) {
                flush();
                return apply(add, this, [store, callbacks, value, key]);
            }
            queue(this, false, store, callbacks, undefined, value);
        },
        function store_put(store, callbacks, keyPath, value, key) {
            if (key !== undefined) {
                flush();
                return apply(put, this, [store, callbacks, keyPath, value, key]);
            }
            queue(this, true, store, callbacks, keyPath, value);
        },
        flush,
    ];
}))";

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

// Hands the script's queued records to take (through the queue's own flush), when there are any.
void flushQueuedRecords() {
    BindingCache& cache = bindingCache();
    if (!cache.queued || !cache.flush)
        return;
    cache.queued = false;
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(cache.context, cache.flush, nullptr, 0, nullptr, &exception);
    reportExceptionIfAny(cache.context, exception);
}

// A text of the queue as last read at its place.
struct SeenText {
    std::string text;
    bool known = false;
    // Read from the queue by the last read here, rather than repeated from before it.
    bool fresh = false;
};

// The queue's words and texts' units, read in order; a read past either end ends the burst.
class QueuedRecords {
public:
    QueuedRecords(const double* words, size_t wordCount, const uint16_t* units, size_t unitCount)
        : words(words), wordCount(wordCount), unitsAt(units), unitCount(unitCount) {}

    bool more() const { return good && at < wordCount; }
    double word() {
        if (at >= wordCount) {
            good = false;
            return 0;
        }
        return words[at++];
    }
    // The next text of that many units, as UTF-8.
    void text(double length, std::string& out) {
        size_t count = units(length);
        utf16ToUtf8Into(unitsAt + textAt, count, out);
        textAt += count;
    }
    // The same into seen, or, for the length -1, the text seen last at this place (the script sends
    // a text that repeats the previous record's at its place only once per hand-over).
    void text(double length, SeenText& seen) {
        seen.fresh = length != -1;
        if (!seen.fresh) {
            good = good && seen.known;
            return;
        }
        text(length, seen.text);
        seen.known = true;
    }
    bool ok() const { return good; }

private:
    // A length that fits in what is left of the text; 0 (and the burst ends) otherwise.
    size_t units(double length) {
        if (!(length >= 0 && length <= double(unitCount - textAt)) || length != double(size_t(length))) {
            good = false;
            return 0;
        }
        return size_t(length);
    }

    const double* words;
    size_t wordCount;
    const uint16_t* unitsAt;
    size_t unitCount;
    size_t at = 0;
    size_t textAt = 0;
    bool good = true;
};

void readQueuedText(QueuedRecords& queue, SeenText& seen) {
    queue.text(queue.word(), seen);
}

// take(words, word count, texts, objects...): the queued records, added and put in order.
void takeQueuedRecords(const ScriptCall& call) {
    JSContextRef ctx = call.context;
    bindingCacheOf(ctx).queued = false;
    // Records that cannot be read (the engine out of memory for the texts) are not stored, and said.
    auto unreadable = [] { Logger::log(LOG_ERROR, "indexedDB: queued records could not be read; not stored"); };
    JSObjectRef wordArray = jsValueIsObject(ctx, call.arg(0)) ? const_cast<JSObjectRef>(call.arg(0)) : nullptr;
    if (!wordArray || JSValueGetTypedArrayType(ctx, wordArray, nullptr) != kJSTypedArrayTypeFloat64Array ||
        jsValueGetType(ctx, call.arg(2)) != kJSTypeString)
        return unreadable();
    const auto* words = static_cast<const double*>(JSObjectGetTypedArrayBytesPtr(ctx, wordArray, nullptr));
    JsString texts(JSValueToStringCopy(ctx, call.arg(2), nullptr));
    const JSChar* units = texts.get() ? JSStringGetCharactersPtr(texts.get()) : nullptr;
    size_t unitCount = texts.get() ? JSStringGetLength(texts.get()) : 0;
    if (!words || !texts.get() || (!units && unitCount > 0))
        return unreadable();
    // The count the script gave, within what the array holds.
    size_t wordCount = std::min(JSObjectGetTypedArrayLength(ctx, wordArray, nullptr),
                                size_t(std::max(0.0, jsValueToNumber(ctx, call.arg(1)))));
    QueuedRecords queue(words, wordCount, units, unitCount);
    SeenText store;
    SeenText keyPath;
    // Each field name as last read at its position, and whether it is the value column's.
    std::vector<SeenText> names;
    std::vector<bool> valueColumn;
    SqlValue skipped;
    IndexedDbRecord record;
    // The count of fields the record before this one read: while this one repeats its names, each
    // field lands where the same field did, already named.
    size_t fieldsBefore = 0;
    JSValueRef selfSeen = nullptr;
    IndexedDbDatabase* db = nullptr;
    size_t objectAt = 3;
    while (queue.more()) {
        bool isPut = queue.word() != 0;
        readQueuedText(queue, store);
        if (isPut)
            readQueuedText(queue, keyPath);
        else
            queue.word();
        double count = queue.word();
        // A burst's records have one shape: each is read into the fields of the one before it.
        size_t fields = 0;
        bool sameNames = true;
        size_t i = 0;
        for (; double(i) < count && queue.ok(); ++i) {
            if (names.size() <= i) {
                names.emplace_back();
                valueColumn.push_back(false);
            }
            readQueuedText(queue, names[i]);
            if (names[i].fresh)
                valueColumn[i] = names[i].text == SqlQueryBuilder::kValueColumn;
            sameNames = sameNames && !names[i].fresh && i < fieldsBefore;
            double kind = queue.word();
            double value = queue.word();
            // A field of the value column's name is read past, never stored.
            SqlValue& stored = valueColumn[i] ? skipped
                               : sameNames    ? record.values[fields++]
                                              : record.reuse(fields++, names[i].text);
            if (kind == 1) {
                stored.kind = SqlValue::Kind::Real;
                stored.real = value;
            } else if (kind == 2) {
                stored.kind = SqlValue::Kind::Integer;
                stored.integer = value != 0 ? 1 : 0;
            } else {
                stored.kind = SqlValue::Kind::Text;
                queue.text(value, stored.text);
            }
        }
        record.truncate(fields);
        fieldsBefore = i;
        if (!queue.ok() || objectAt + (count < 0 ? 3 : 2) > call.argc)
            return unreadable();
        // A burst adds to one database: its object is looked at once.
        if (JSValueRef self = call.argv[objectAt++]; self != selfSeen) {
            selfSeen = self;
            db = jsValueIsObject(ctx, self) ? nativeOf<IndexedDbDatabase>(const_cast<JSObjectRef>(self)) : nullptr;
        }
        ObjectRef<CoreObject> callbacks = callbacksArg(call, objectAt++);
        if (count < 0)  // for-in threw: nothing is stored, and what it threw is reported
            reportExceptionIfAny(ctx, call.argv[objectAt++]);
        if (!db)
            continue;  // a database function called on another object does nothing
        if (isPut)
            ObjectStore::put(*db, store.text, callbacks.get(), keyPath.text, record);
        else
            ObjectStore::add(*db, store.text, callbacks.get(), record);
    }
}

// The first record queued since the last take: database calls must hand the queue over first. A
// script call that runs frames itself (a test's advance) holds the microtask back until it
// returns, so the next drain of the completion list hands the queue over at the latest.
void recordsQueued(const ScriptCall& call) {
    bindingCacheOf(call.context).queued = true;
    TaskPool::postToMainThread([] { flushQueuedRecords(); });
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

// Calls the reports of one IndexedDbReportCall: [next, target, argument, ...], the argument false
// for a failure (onError) and anything else for a success (onSuccess). The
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
            reports[0] = at + 2;
            var target = reports[at], argument = reports[at + 1];
            var handler = target[argument === false ? 'onError' : 'onSuccess'];
            if (typeof handler !== 'function')
                continue;
            if (handler.call === call)
                handler.call(target, argument);
            else
                apply(handler, target, [argument]);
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
    add(target, jsValueMakeUndefined(ctx));
    texts.emplace_back(words.size() - 1, std::move(text));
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

// store_add, store_put and the queue's flush of the context, made on first use: the store
// functions' script over functions of the binding that no script reaches by name (the direct add
// and put of out-of-line records, the note that records are queued, and take).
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
        JSObjectMakeFunctionWithCallback(ctx, nullptr, &scriptFunction<&recordsQueued>),
        JSObjectMakeFunctionWithCallback(ctx, nullptr, &scriptFunction<&takeQueuedRecords>),
    };
    JSValueRef exception = nullptr;
    JSValueRef made = JSObjectCallAsFunction(ctx, maker, nullptr, std::size(natives), natives, &exception);
    JSValueUnprotect(ctx, maker);
    if (exception || !jsValueIsObject(ctx, made)) {
        reportExceptionIfAny(ctx, exception);
        return cache;
    }
    ScriptObject functions{ctx, made};
    JSObjectRef* kept[] = {&cache.storeAdd, &cache.storePut, &cache.flush};
    for (unsigned i = 0; i < std::size(kept); ++i) {
        *kept[i] = const_cast<JSObjectRef>(functions.getPropertyAtIndex(i).value);
        JSValueProtect(ctx, *kept[i]);
    }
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
