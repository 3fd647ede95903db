// The storage group of the native API: localStorage and sessionStorage, forwarded to the storage
// system (its seam's do-nothing form stores nothing and finds nothing).

#include "runtime/context/Seams.h"
#include "runtime/engine/VelmoNative.h"

namespace velmo {

std::string VelmoNative::localStorageGetItemKeyList() {
    return seams::storage().localStorageGetItemKeyList();
}
bool VelmoNative::localStorageSetItem(const std::string& key, const std::string& value) {
    return seams::storage().localStorageSetItem(key, value);
}
ScriptValue VelmoNative::localStorageGetItem(const std::string& key) {
    return seams::storage().localStorageGetItem(key);
}
void VelmoNative::localStorageRemoveItem(const std::string& key) {
    seams::storage().localStorageRemoveItem(key);
}
void VelmoNative::localStorageClear() { seams::storage().localStorageClear(); }
void VelmoNative::sessionStorageSetItem(const std::string& key, const std::string& value) {
    seams::storage().sessionStorageSetItem(key, value);
}
ScriptValue VelmoNative::sessionStorageGetItem(const std::string& key) {
    return seams::storage().sessionStorageGetItem(key);
}
void VelmoNative::sessionStorageRemoveItem(const std::string& key) {
    seams::storage().sessionStorageRemoveItem(key);
}
void VelmoNative::sessionStorageClear() { seams::storage().sessionStorageClear(); }

}  // namespace velmo
