/*
 * Holds a context's choice of localStorage backend and sessionStorage map, and keeps both within
 * the storage byte limit. selectLocalStorage picks the identifier from the page URL or an option,
 * then fetches the session map and opens either the defaults-file store or a SQLite file. Every
 * item operation first asks for the chosen backend or map. Before a choice is made, they do
 * nothing and log one warning per selection. localStorage sizes are measured lazily from the
 * backend and then kept as a running total. sessionStorage keeps its total in the map. useStorage
 * installs the factory that creates one StorageSystem per context.
 */
#include "runtime/storage/StorageSystem.h"

#include <algorithm>

#include "runtime/context/NativeContext.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/Url.h"
#include "runtime/storage/IndexedDbBindings.h"
#include "runtime/storage/IndexedDbDatabase.h"
#include "runtime/storage/SqliteStorage.h"
#include "runtime/storage/UserDefaultsStorage.h"

namespace velmo {

StorageSystem::StorageSystem(NativeContext& owner) : context(owner) {}

StorageSystem::~StorageSystem() {
    destroyLocalStorage();
}

std::string StorageSystem::storageIdentifier(RuntimeMode mode, const std::string& pageUrl) {
    // Outside page mode, the identifier is the option's value, or empty when it is unset. In page
    // mode it is the URL's host, and an empty string when the URL has none.
    if (mode != RuntimeMode::Page)
        return Options::shared().getString("wx.identification", std::string());
    Url url(pageUrl);
    const char* host = url.host();
    return host ? std::string(host) : std::string();
}

void StorageSystem::selectLocalStorage(const std::string& pageUrl) {
    // Destroying first means an early return leaves neither a backend nor a session map. Item
    // calls then only warn.
    destroyLocalStorage();
    std::string identifier = storageIdentifier(context.getMode(), pageUrl);
    const std::string& work = FileUtils::shared().getWorkDirectory();
    if (work.empty()) {
        // Without a work folder a store would land wherever the process happens to run.
        Logger::log(LOG_ERROR, "StorageSystem::selectLocalStorage: no work folder; no storage");
        return;
    }
    session = &SessionStorageRegistry::mapFor(identifier);
    std::string database = Options::shared().getString("localStorageDb", std::string());
    if (database.empty()) {
        local = std::make_unique<UserDefaultsStorage>(work + UserDefaultsStorage::kStoreFileName, identifier);
    } else {
        // A relative option value is appended to the work folder. Parent folders are created
        // before the SQLite file is opened.
        std::string path = isAbsolutePath(database) ? database : work + database;
        createParentDirectories(path);
        local = std::make_unique<SqliteStorage>(path);
    }
    // Dropping the cached total makes the next setItem measure the new backend afresh.
    storedBytes.reset();
    warned = false;
}

void StorageSystem::destroyLocalStorage() {
    session = nullptr;
    local.reset();
    storedBytes.reset();
    warned = false;
}

void StorageSystem::stop() {
    closeAllIndexedDbs();
    destroyLocalStorage();
}

void StorageSystem::warnUnchosen(const char* operation) {
    // One warning per selection: selectLocalStorage and destroyLocalStorage reset the flag.
    if (warned)
        return;
    warned = true;
    Logger::log(LOG_WARNING, "StorageSystem: %s before the game's storage was chosen; ignored", operation);
}

LocalStorage* StorageSystem::chosenBackend(const char* operation) {
    if (!local)
        warnUnchosen(operation);
    return local.get();
}

SessionStorage* StorageSystem::chosenSessionMap(const char* operation) {
    if (!session)
        warnUnchosen(operation);
    return session;
}

// ---- localStorage -------------------------------------------------------------------------------

std::string StorageSystem::localStorageGetItemKeyList() {
    LocalStorage* backend = chosenBackend("localStorageGetItemKeyList");
    return backend ? backend->getItemKeyList() : std::string();
}

namespace {

// The bytes an item takes: its key's and its value's.
uint64_t itemBytes(const std::string& key, const std::string& value) {
    return uint64_t(key.size()) + uint64_t(value.size());
}

// Whether the storage, holding `stored` bytes, may replace an item of `before` bytes by one of
// `after`: a write that makes nothing larger always may; else the total must stay within the
// limit (a WARNING line says it does not). The new total in `total`.
bool withinLimit(const char* storage, uint64_t stored, uint64_t before, uint64_t after, uint64_t& total) {
    // std::min keeps the subtraction from wrapping when the tracked total is smaller than the old
    // item. For example, stored 100, before 10, after 30 gives total 120. Because after <= before
    // always passes, a write that shrinks or keeps an item is allowed even when the store is
    // already over the limit.
    total = stored - std::min(stored, before) + after;
    if (after <= before || total <= kStorageLimitBytes)
        return true;
    Logger::log(LOG_WARNING, "%s: setItem would take %llu bytes, past the limit of %d KiB; not stored", storage,
                static_cast<unsigned long long>(total), kStorageLimitKiB);
    return false;
}

}  // namespace

bool StorageSystem::localStorageSetItem(const std::string& key, const std::string& value) {
    LocalStorage* backend = chosenBackend("localStorageSetItem");
    if (!backend)
        return false;
    // Measured once on the first write after selection or destruction. Later writes adjust the
    // cached total instead.
    if (!storedBytes)
        storedBytes = backend->storedBytes();
    bool absent = true;
    const std::string old = backend->getItem(key, absent);
    // An absent key costs nothing before the write. A present one counts its key and its old
    // value.
    const uint64_t before = absent ? 0 : itemBytes(key, old);
    uint64_t total = 0;
    if (!withinLimit("localStorage", *storedBytes, before, itemBytes(key, value), total))
        return false;
    backend->setItem(key, value);
    storedBytes = total;
    return true;
}

ScriptValue StorageSystem::localStorageGetItem(const std::string& key) {
    LocalStorage* backend = chosenBackend("localStorageGetItem");
    if (!backend)
        return ScriptValue::null();
    bool absent = true;
    std::string value = backend->getItem(key, absent);
    return absent ? ScriptValue::null() : ScriptValue::fromWtf8(value);
}

void StorageSystem::localStorageRemoveItem(const std::string& key) {
    LocalStorage* backend = chosenBackend("localStorageRemoveItem");
    if (!backend)
        return;
    // Adjusts only a total already measured. Without one, the next setItem measures the backend
    // anyway.
    if (storedBytes) {
        bool absent = true;
        const std::string old = backend->getItem(key, absent);
        if (!absent)
            *storedBytes -= std::min(*storedBytes, itemBytes(key, old));
    }
    backend->removeItem(key);
}

void StorageSystem::localStorageClear() {
    if (LocalStorage* backend = chosenBackend("localStorageClear")) {
        backend->clear();
        // Zeroed without remeasuring, because the backend was just emptied.
        storedBytes = 0;
    }
}

// ---- sessionStorage -----------------------------------------------------------------------------

bool StorageSystem::sessionStorageSetItem(const std::string& key, const std::string& value) {
    SessionStorage* map = chosenSessionMap("sessionStorageSetItem");
    if (!map)
        return false;
    auto found = map->items.find(key);
    // Same accounting as localStorage, but the total lives in the map, so it persists across
    // reselection of the same identifier.
    const uint64_t before = found == map->items.end() ? 0 : itemBytes(key, found->second);
    uint64_t total = 0;
    if (!withinLimit("sessionStorage", map->bytes, before, itemBytes(key, value), total))
        return false;
    // operator[] inserts a new key or replaces the existing value.
    map->items[key] = value;
    map->bytes = total;
    return true;
}

ScriptValue StorageSystem::sessionStorageGetItem(const std::string& key) {
    SessionStorage* map = chosenSessionMap("sessionStorageGetItem");
    if (!map)
        return ScriptValue::null();
    auto found = map->items.find(key);
    return found == map->items.end() ? ScriptValue::null() : ScriptValue::fromWtf8(found->second);
}

void StorageSystem::sessionStorageRemoveItem(const std::string& key) {
    SessionStorage* map = chosenSessionMap("sessionStorageRemoveItem");
    if (!map)
        return;
    auto found = map->items.find(key);
    if (found == map->items.end())
        return;
    // Clamped like withinLimit, so the byte count cannot wrap below zero.
    map->bytes -= std::min(map->bytes, itemBytes(key, found->second));
    map->items.erase(found);
}

void StorageSystem::sessionStorageClear() {
    if (SessionStorage* map = chosenSessionMap("sessionStorageClear")) {
        map->items.clear();
        map->bytes = 0;
    }
}

// ---- Start-up -----------------------------------------------------------------------------------

void useStorage(NativeContextFactories& factories) {
    // Each context gets its own StorageSystem through this factory. The IndexedDb binding group is
    // registered alongside it.
    factories.storage = [](NativeContext& context) -> std::unique_ptr<ContextStorage> {
        return std::make_unique<StorageSystem>(context);
    };
    factories.bindingGroups.set(BindingGroup::IndexedDb, &registerIndexedDbClass);
}

}  // namespace velmo
