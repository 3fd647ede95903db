// The queue of in-line records: the store functions' script, which queues them, and take, which
// reads a queue in one pass and adds and puts its records in order (IndexedDbRecordQueue.h).

#include "runtime/storage/IndexedDbRecordQueue.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/ProcessReset.h"
#include "runtime/core/Logger.h"
#include "runtime/core/TaskPool.h"
#include "runtime/core/TextCodecs.h"
#include "runtime/script/JsString.h"
#include "runtime/script/ScriptContextHost.h"
#include "runtime/script/ScriptException.h"
#include "runtime/script/ScriptTurnLimit.h"
#include "runtime/storage/IndexedDbDatabase.h"
#include "runtime/storage/ObjectStore.h"
#include "runtime/storage/SqlQueryBuilder.h"

namespace velmo::indexeddb {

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

void flushQueuedRecords() {
    BindingCache& cache = bindingCache();
    if (!cache.queued || !cache.flush)
        return;
    cache.queued = false;
    JSValueRef exception = nullptr;
    runScriptTurn(cache.context,
                  [&] { JSObjectCallAsFunction(cache.context, cache.flush, nullptr, 0, nullptr, &exception); });
    reportExceptionIfAny(cache.context, exception);
}

namespace {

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

}  // namespace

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

BindingCache& storeFunctions(JSContextRef ctx, JSObjectCallAsFunctionCallback add,
                             JSObjectCallAsFunctionCallback put) {
    BindingCache& cache = bindingCacheOf(ctx);
    if (cache.storeAdd)
        return cache;
    JSObjectRef maker = makeKeptFunction(ctx, kStoreFunctionsSource);
    if (!maker)
        return cache;
    JSValueRef natives[] = {
        JSObjectMakeFunctionWithCallback(ctx, nullptr, add),
        JSObjectMakeFunctionWithCallback(ctx, nullptr, put),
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

}  // namespace velmo::indexeddb
