#pragma once
// The channel configuration file "ChannelConfigFile.cfg" of the bundle, read the same way by the
// aggregation client and the channel adapter: as a property-list dictionary, or else as a keyed
// archive of one, deciphered with single DES (ECB, PKCS7) under the key text of the setting
// "sdk.channelConfigKey". The key is a short ASCII text of at most eight characters, the eight
// bytes of the DES key zero-padded: a longer or non-ASCII key would become a key of zero bytes,
// so it is refused with a log line and the file reads as empty, as it does without a key. DES here is obfuscation only;
// nothing secret belongs in the file. Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace velmo::platform {

class ChannelConfigFile {
public:
    static constexpr const char* kKeySetting = "sdk.channelConfigKey";
    static constexpr const char* kUnreadableMessage = "参数配置文件读取失败";

    // DES128DecryptData:withKey: the plain bytes; none for a refused key or bytes that do not
    // decipher.
    static std::optional<std::string> decrypt(std::string_view data, std::string_view keyText);
    // The file at `path` with the key text; an empty dictionary when it is missing (no log) or
    // neither a property list nor a deciphered archive ("参数配置文件读取失败" in the log).
    static Value::Dictionary read(const std::string& path, std::string_view keyText);
    // The bundle's file with the key of the setting.
    static Value::Dictionary readBundled();
};

}  // namespace velmo::platform
