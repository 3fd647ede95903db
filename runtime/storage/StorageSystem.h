#pragma once
// The storage system of the native context: localStorage, sessionStorage and, at stop, the
// indexedDB databases (IndexedDbDatabase.h).
//
// One game run at a time has storage: selectLocalStorage chooses it as the game starts (a mini-game
// as it boots, a page game when its entry page arrives) and stop ends it.
// - The storage identifier names the game's storage area: in a page game the host of the entry
//   page's URL, in the mini-game modes the option "wx.identification"; empty when the source is
//   missing.
// - sessionStorage is the identifier's map in the process-wide registry (SessionStorage.h).
// - localStorage is a user-defaults suite named by the identifier, in the store file of the work
//   folder (UserDefaultsStorage), or, when the option "localStorageDb" names a file (relative to
//   the work folder unless absolute), that SQLite file (SqliteStorage), whoever else uses it.
//
// A call while no storage is chosen (a script that runs before its page arrived, or after stop)
// does nothing, reads as absent (null), and logs one WARNING until storage is chosen again.
//
// useStorage installs the system's factory and the indexedDB binding group; the host calls it in
// its one start-up place. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/context/NativeContextFactories.h"
#include "runtime/core/RuntimeMode.h"
#include "runtime/storage/LocalStorage.h"
#include "runtime/storage/SessionStorage.h"

namespace velmo {

class StorageSystem final : public ContextStorage {
public:
    explicit StorageSystem(NativeContext& context);
    // Ends the run when stop did not.
    ~StorageSystem() override;

    // -- ContextStorage
    // Chooses the game's storage for the page URL (unused outside page games). A second call
    // replaces the first.
    void selectLocalStorage(const std::string& pageUrl) override;
    // closeAllIndexedDbs, then destroyLocalStorage.
    void stop() override;
    std::string localStorageGetItemKeyList() override;
    // Refused (false, a WARNING line) when the item would take the stored keys and values past
    // kStorageLimitBytes; a write that makes nothing larger always goes through.
    bool localStorageSetItem(const std::string& key, const std::string& value) override;
    ScriptValue localStorageGetItem(const std::string& key) override;
    void localStorageRemoveItem(const std::string& key) override;
    void localStorageClear() override;
    // Refused (false, a WARNING line) as localStorageSetItem is, against the session map's items.
    bool sessionStorageSetItem(const std::string& key, const std::string& value) override;
    ScriptValue sessionStorageGetItem(const std::string& key) override;
    void sessionStorageRemoveItem(const std::string& key) override;
    void sessionStorageClear() override;

    // Forgets the session map, then deletes the backend (closing its file).
    void destroyLocalStorage();

    // The storage identifier of a game: see the top of this file.
    static std::string storageIdentifier(RuntimeMode mode, const std::string& pageUrl);

    LocalStorage* backend() const { return local.get(); }
    SessionStorage* sessionMap() const { return session; }

private:
    // The backend when one is chosen; else logs the WARNING (once) and gives null.
    LocalStorage* chosenBackend(const char* operation);
    SessionStorage* chosenSessionMap(const char* operation);
    void warnUnchosen(const char* operation);

    NativeContext& context;
    std::unique_ptr<LocalStorage> local;
    SessionStorage* session = nullptr;
    // The bytes the backend's keys and values take, counted once and then kept up to date by
    // each write; unknown (none) until the first setItem.
    std::optional<uint64_t> storedBytes;
    bool warned = false;
};

// The storage system behind the context's storage seam, and the indexedDB class in its binding
// group. The one start-up place calls it.
void useStorage(NativeContextFactories& factories);

}  // namespace velmo
