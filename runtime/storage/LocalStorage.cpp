#include "runtime/storage/LocalStorage.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "runtime/context/seams/StorageSeam.h"

namespace velmo {

std::string makeLocalStorageKeyList(int32_t currentSizeKiB, const std::vector<std::string>& keys) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("limitSize");
    writer.Int(kStorageLimitKiB);
    writer.Key("currentSize");
    writer.Int(currentSizeKiB);
    writer.Key("keys");
    writer.StartArray();
    for (const std::string& key : keys)
        writer.String(key.data(), rapidjson::SizeType(key.size()));
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace velmo
