// The storage group of the native API: localStorage and sessionStorage. Not wired yet: until the
// storage backends join, nothing is stored, every key reads as absent (null) and the key list is
// the empty text.

#include "runtime/script/VelmoNative.h"

namespace velmo {

std::string VelmoNative::localStorageGetItemKeyList() { return std::string(); }
void VelmoNative::localStorageSetItem(const std::string&, const std::string&) {}
ScriptValue VelmoNative::localStorageGetItem(const std::string&) { return ScriptValue::null(); }
void VelmoNative::localStorageRemoveItem(const std::string&) {}
void VelmoNative::localStorageClear() {}
void VelmoNative::sessionStorageSetItem(const std::string&, const std::string&) {}
ScriptValue VelmoNative::sessionStorageGetItem(const std::string&) { return ScriptValue::null(); }
void VelmoNative::sessionStorageRemoveItem(const std::string&) {}
void VelmoNative::sessionStorageClear() {}

}  // namespace velmo
