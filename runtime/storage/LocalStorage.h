#pragma once
// localStorage's backends: where a game's persistent key-value items live. The storage system
// (StorageSystem.h) keeps one backend per game run, chosen by the runtime options: a user-defaults
// suite named by the game's storage identifier (UserDefaultsStorage), or a SQLite file that the
// option "localStorageDb" names (SqliteStorage). Everything here is synchronous, on the main
// thread, inside the script call that asks for it; a write that returns is kept.
//
// The key list, the one thing scripts read as a document (the mini-game adapter parses it for its
// storage information), is the compact JSON text
//     {"limitSize":10240,"currentSize":<KiB>,"keys":[...]}
// with exactly these members in this order. "limitSize" is what the items may take: the storage
// system refuses a setItem that would take the keys and values (their UTF-8 bytes) past it, as a
// browser's quota does, and clear() gives the space back to the disk.
//
// Keys and values are WTF-8 (runtime/core/TextCodecs.h): a script's string with lone surrogates
// is stored so and comes back with them, as a browser keeps it; in the key list, each of those
// is its JSON escape.

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

class LocalStorage {
public:
    virtual ~LocalStorage() = default;

    // The key-list document (above).
    virtual std::string getItemKeyList() = 0;
    virtual void setItem(const std::string& key, const std::string& value) = 0;
    // The value, or the empty text with `absent` set when the key has no item.
    virtual std::string getItem(const std::string& key, bool& absent) = 0;
    virtual void removeItem(const std::string& key) = 0;
    virtual void clear() = 0;
    // The UTF-8 bytes of every key and value stored (one pass over the store).
    virtual uint64_t storedBytes() = 0;
};

// The key-list document for the given size and keys, keys in the given order.
std::string makeLocalStorageKeyList(int32_t currentSizeKiB, const std::vector<std::string>& keys);

}  // namespace velmo
