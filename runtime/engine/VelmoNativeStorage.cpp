// The storage group of the native API: localStorage and sessionStorage, forwarded to the storage
// system (its seam's do-nothing form stores nothing and finds nothing).

#include "runtime/context/Seams.h"
#include "runtime/core/Logger.h"
#include "runtime/engine/VelmoNative.h"
#include "runtime/script/ScriptBinding.h"

namespace velmo {

namespace {

// The item a setItem call names, as WTF-8 text, unless key and value alone have more characters than the
// storage's limit has bytes: then the call is refused with the storage's WARNING line before
// either is copied (a 100 MB value would otherwise become several hundred megabytes of copies).
bool readItem(const ScriptCall& call, const char* storage, std::string& key, std::string& value) {
    const size_t limit = size_t(kStorageLimitBytes);
    if (jsValueToWtf8Within(call.context, call.arg(0), limit, key) && key.size() <= limit &&
        jsValueToWtf8Within(call.context, call.arg(1), limit - key.size(), value))
        return true;
    Logger::log(LOG_WARNING, "%s: setItem would take more than the limit of %d KiB; not stored", storage,
                kStorageLimitKiB);
    return false;
}

}  // namespace

std::string VelmoNative::localStorageGetItemKeyList() {
    return seams::storage().localStorageGetItemKeyList();
}
bool VelmoNative::localStorageSetItem(const ScriptCall& call) {
    std::string key, value;
    return readItem(call, "localStorage", key, value) && seams::storage().localStorageSetItem(key, value);
}
ScriptValue VelmoNative::localStorageGetItem(const ScriptWtf8Text& key) {
    return seams::storage().localStorageGetItem(key.text);
}
void VelmoNative::localStorageRemoveItem(const ScriptWtf8Text& key) {
    seams::storage().localStorageRemoveItem(key.text);
}
void VelmoNative::localStorageClear() { seams::storage().localStorageClear(); }
bool VelmoNative::sessionStorageSetItem(const ScriptCall& call) {
    std::string key, value;
    return readItem(call, "sessionStorage", key, value) && seams::storage().sessionStorageSetItem(key, value);
}
ScriptValue VelmoNative::sessionStorageGetItem(const ScriptWtf8Text& key) {
    return seams::storage().sessionStorageGetItem(key.text);
}
void VelmoNative::sessionStorageRemoveItem(const ScriptWtf8Text& key) {
    seams::storage().sessionStorageRemoveItem(key.text);
}
void VelmoNative::sessionStorageClear() { seams::storage().sessionStorageClear(); }

}  // namespace velmo
