#pragma once
// The values the SDK's device build compiled in, kept as "sdk.*" settings of the bundle's settings
// file (platform::Settings) so that a deployment sets its own:
//   "sdk.shiftTable"           the encoded body's 64-entry shift table, shared with the server
//                              (DecodeGzipBase64 reads it);
//   "sdk.signAppKey"           the app key inside request signs, shared with the server; not the
//                              "QUORIX_APPKEY" of Qx.plist;
//   "sdk.deviceIdKeychainKey"  the keychain key of the device id; earlier installs find their id
//                              again only under the same key;
//   "sdk.maxReplyBytes"        the largest reply body the SDK receives (4 MiB when absent; the
//                              SDK's replies are a few KiB): a larger one fails as a transport
//                              failure, logged, instead of holding the memory and the main thread.
//                              An encoded body's inflated text is bounded apart (64 MiB): it is
//                              several times the JSON it carries.
//   "sdk.requestDeadline"      the seconds one request may take in all, however steadily its reply
//                              arrives (30 when absent): a server that drips its reply can hold
//                              a screen's spinner no longer. The idle time-outs stay apart.
// Their values are never logged. A missing value is said once in the log (by name) and the
// feature that needs it does without. Any thread.

#include <cstddef>
#include <optional>
#include <string>

namespace velmo::sdk {

struct SdkSettings {
    static constexpr const char* kShiftTable = "sdk.shiftTable";
    static constexpr const char* kSignAppKey = "sdk.signAppKey";
    static constexpr const char* kDeviceIdKeychainKey = "sdk.deviceIdKeychainKey";
    static constexpr const char* kMaxReplyBytes = "sdk.maxReplyBytes";
    static constexpr size_t kDefaultMaxReplyBytes = size_t(4) << 20;
    static constexpr const char* kRequestDeadline = "sdk.requestDeadline";
    static constexpr int64_t kDefaultRequestDeadlineSeconds = 30;

    // The setting's text; none (logged once while it stays missing) when absent or empty.
    static std::optional<std::string> signAppKey();
    static std::optional<std::string> deviceIdKeychainKey();
    // "sdk.maxReplyBytes" when it is a positive number, else the default.
    static size_t maxReplyBytes();
    // "sdk.requestDeadline" when it is a positive number, else the default.
    static int64_t requestDeadlineSeconds();
};

}  // namespace velmo::sdk
