/*
 * Picks the binary or XML reader from the first eight bytes and logs a failure once under the
 * given name. On top of that it reads a file and keeps only a dictionary result.
 */
#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <string>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyListForms.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

Value wideInteger(uint64_t high, uint64_t low) {
    // The value fits a signed 64-bit integer when the high half is only the sign extension of the
    // low half. That means all zero with the low's top bit clear, or all ones with it set; high ~0
    // and low ~0 give -1.
    if ((high == 0 && low <= uint64_t(INT64_MAX)) || (high == ~uint64_t(0) && low > uint64_t(INT64_MAX)))
        return Value(int64_t(low));
    // Otherwise the value is high times 2^64 plus low: high 1 and low 0 give the real
    // 18446744073709551616.
    return Value(double(int64_t(high)) * 18446744073709551616.0 + double(low));
}

Value PropertyList::read(std::string_view bytes, std::string_view name) {
    Value out;
    std::string why;
    bool ok = bytes.substr(0, 8) == "bplist00" ? readBinaryPropertyList(bytes, out, why)
                                               : readXmlPropertyList(bytes, out, why);
    if (!ok) {
        systemLog("PropertyList: %.*s is not a readable property list (%s)", int(name.size()), name.data(),
                  why.c_str());
        return Value();
    }
    return out;
}

Value::Dictionary PropertyList::readDictionaryFile(const std::string& path) {
    std::string bytes;
    bool missing = false;
    if (!readFileText(path, bytes, &missing)) {
        if (!missing)
            systemLog("PropertyList: cannot read %s", path.c_str());
        return {};
    }
    Value list = read(bytes, path);
    if (const Value::Dictionary* dict = list.dictionary())
        return *dict;
    // A null result was already logged by read, so only a readable list of another kind logs here.
    if (!list.isNull())
        systemLog("PropertyList: %s does not hold a dictionary", path.c_str());
    return {};
}

}  // namespace velmo::platform
