#pragma once
// What the native API and the native context need of storage: the current localStorage backend,
// the in-memory sessionStorage map, and their teardown with the indexedDB databases at stop.
// runtime/storage implements it. Without it nothing is stored: every key reads as absent (null)
// and the key list is the empty text. Main thread only.
//
// Keys and values are WTF-8 (runtime/core/TextCodecs.h): a script string's lone surrogates are
// kept, so that it reads back as it was stored; the getters' strings are made to reach scripts so.

#include <cstdint>
#include <string>

#include "runtime/script/ScriptValue.h"

namespace velmo {

// What a game's localStorage items may take, and so may its sessionStorage items: keys and values
// together, as UTF-8 bytes. The native API refuses an item whose text alone is larger before it
// converts it.
inline constexpr int kStorageLimitKiB = 10240;
inline constexpr uint64_t kStorageLimitBytes = uint64_t(kStorageLimitKiB) * 1024;

class ContextStorage {
public:
    virtual ~ContextStorage() = default;

    // Chooses the per-game localStorage backend (the boot step of a mini-game, name empty).
    virtual void selectLocalStorage(const std::string& name) {}
    // The context stops: every open indexedDB database is closed; the localStorage backend and
    // the sessionStorage map are dropped.
    virtual void stop() {}

    // The JSON text {"limitSize":10240,"currentSize":<KiB>,"keys":[...]}.
    virtual std::string localStorageGetItemKeyList() { return std::string(); }
    // False when the item was not stored (no storage, or past the limit).
    virtual bool localStorageSetItem(const std::string& key, const std::string& value) { return false; }
    // The stored string, or null when the key is absent.
    virtual ScriptValue localStorageGetItem(const std::string& key) { return ScriptValue::null(); }
    virtual void localStorageRemoveItem(const std::string& key) {}
    virtual void localStorageClear() {}
    // False when the item was not stored (no storage, or past the limit).
    virtual bool sessionStorageSetItem(const std::string& key, const std::string& value) { return false; }
    virtual ScriptValue sessionStorageGetItem(const std::string& key) { return ScriptValue::null(); }
    virtual void sessionStorageRemoveItem(const std::string& key) {}
    virtual void sessionStorageClear() {}
};

}  // namespace velmo
