#include "runtime/storage/LocalStorage.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>

#include "platform/foundation/Utf8.h"
#include "runtime/context/seams/StorageSeam.h"

namespace velmo {

namespace {

using KeyListWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// A key as a JSON string. Well-formed text is written as it is. A key with lone surrogates
// (WTF-8) has each written as its escape ("\uD800"), which JSON.parse turns back into that unit:
// the key list reaches scripts as UTF-8, which cannot carry one. The text between them is
// written as any other key's.
void writeKey(KeyListWriter& writer, const std::string& key) {
    if (platform::isValidUtf8(key)) {
        writer.String(key.data(), rapidjson::SizeType(key.size()));
        return;
    }
    std::string literal = "\"";
    size_t run = 0;
    auto writeRun = [&](size_t end) {
        rapidjson::StringBuffer part;
        KeyListWriter partWriter(part);
        partWriter.String(key.data() + run, rapidjson::SizeType(end - run));
        literal.append(part.GetString() + 1, part.GetSize() - 2);  // without its quotes
    };
    for (size_t i = 0; i + 2 < key.size();) {
        const uint8_t lead = uint8_t(key[i]), second = uint8_t(key[i + 1]), third = uint8_t(key[i + 2]);
        if (lead != 0xED || (second & 0xE0) != 0xA0 || (third & 0xC0) != 0x80) {
            ++i;
            continue;
        }
        writeRun(i);
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", 0xD000u | (second & 0x3Fu) << 6 | (third & 0x3Fu));
        literal += escape;
        i += 3;
        run = i;
    }
    writeRun(key.size());
    literal += '"';
    writer.RawValue(literal.data(), literal.size(), rapidjson::kStringType);
}

}  // namespace

std::string makeLocalStorageKeyList(int32_t currentSizeKiB, const std::vector<std::string>& keys) {
    rapidjson::StringBuffer buffer;
    KeyListWriter writer(buffer);
    writer.StartObject();
    writer.Key("limitSize");
    writer.Int(kStorageLimitKiB);
    writer.Key("currentSize");
    writer.Int(currentSizeKiB);
    writer.Key("keys");
    writer.StartArray();
    for (const std::string& key : keys)
        writeKey(writer, key);
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace velmo
