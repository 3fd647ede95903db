/*
 * Reads the bundle's channel configuration by first trying it as a property list and, when that
 * gives no non-empty dictionary, deciphering it with the key text of a setting and unarchiving a
 * dictionary from the plain bytes; every failure ends in an empty dictionary.
 */
#include "platform/aggregation/ChannelConfigFile.h"

#include "platform/aggregation/ChannelAdapterInterface.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"
#include "platform/security/DesEcb.h"

namespace velmo::platform {

namespace {

// Whether the bytes begin as either property-list form does; a ciphered file is not read as one
// (which would only log that it is not).
bool looksLikePropertyList(std::string_view bytes) {
    // Binary property lists begin with "bplist"; XML ones begin with '<' once a UTF-8 byte-order
    // mark and leading whitespace are skipped.
    if (bytes.substr(0, 6) == "bplist")
        return true;
    size_t first = bytes.find_first_not_of(" \t\r\n");
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        first = bytes.find_first_not_of(" \t\r\n", 3);
    return first != std::string_view::npos && bytes[first] == '<';
}

}  // namespace

std::optional<std::string> ChannelConfigFile::decrypt(std::string_view data, std::string_view keyText) {
    if (keyText.empty()) {
        systemLog("ChannelConfigFile: no configuration key (setting %s); the file cannot be deciphered", kKeySetting);
        return std::nullopt;
    }
    if (keyText.size() > 8) {
        systemLog("ChannelConfigFile: the configuration key is longer than 8 characters; refused");
        return std::nullopt;
    }
    // The key starts all zero, so a shorter text is zero-padded: "abc" gives the bytes a, b, c and
    // five zeros.
    DesEcb::Key key{};
    for (size_t i = 0; i < keyText.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(keyText[i]);
        // Zero bytes and bytes above 0x7f are refused, so the key is seven-bit text without NUL.
        if (c == 0 || c > 0x7f) {
            systemLog("ChannelConfigFile: the configuration key is not ASCII text; refused");
            return std::nullopt;
        }
        key[i] = c;
    }
    return DesEcb::decrypt(key, data);
}

Value::Dictionary ChannelConfigFile::read(const std::string& path, std::string_view keyText) {
    std::string bytes;
    bool missing = false;
    // A missing file returns empty silently; only other read failures are logged.
    if (!readFileText(path, bytes, &missing)) {
        if (!missing)
            systemLog("ChannelConfigFile: cannot read %s", path.c_str());
        return {};
    }
    if (looksLikePropertyList(bytes)) {
        Value list = PropertyList::read(bytes, kChannelConfigFileName);
        // An empty dictionary is not accepted here and falls through to decryption, which then
        // logs the file as unreadable.
        if (const Value::Dictionary* d = list.dictionary(); d && !d->empty())
            return *d;
    }
    Value::Dictionary archived;
    if (std::optional<std::string> plain = decrypt(bytes, keyText))
        archived = KeyedArchive::unarchiveDictionary(*plain, kChannelConfigFileName);
    if (archived.empty())
        systemLog("%s", kUnreadableMessage);
    return archived;
}

Value::Dictionary ChannelConfigFile::readBundled() {
    std::string folder = Bundle::resourcePath();
    if (folder.empty())
        return {};
    return read(folder + "/" + kChannelConfigFileName, Settings::getString(kKeySetting));
}

}  // namespace velmo::platform
