/*
 * Keeps two process-wide store pointers that use() sets. defaults() and keychain() return the
 * installed store, or the platform's standard one while the pointer is null.
 */
#include "sdk/core/state/SdkStorage.h"

namespace velmo::sdk {

namespace {

platform::UserDefaults* gDefaults = nullptr;
platform::Keychain* gKeychain = nullptr;

}  // namespace

platform::UserDefaults& SdkStorage::defaults() {
    return gDefaults ? *gDefaults : platform::UserDefaults::standard();
}

platform::Keychain& SdkStorage::keychain() {
    return gKeychain ? *gKeychain : platform::Keychain::standard();
}

void SdkStorage::use(platform::UserDefaults* defaults, platform::Keychain* keychain) {
    gDefaults = defaults;
    gKeychain = keychain;
}

}  // namespace velmo::sdk
