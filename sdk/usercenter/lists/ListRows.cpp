/*
 * Reads list replies into rows of objects, looks up a row's fields by key, and fills "%@" formats
 * with texts.
 */
#include "sdk/usercenter/lists/ListRows.h"

#include "platform/foundation/SystemLog.h"

namespace velmo::sdk {

using platform::Value;

std::vector<ListRow> objectRows(const ReplyField& rows, std::string_view list) {
    std::vector<ListRow> objects;
    // No value, or a value that is not an array, gives no rows and no log line.
    if (!rows || !rows->array())
        return objects;
    size_t skipped = 0;
    for (const Value& row : *rows->array()) {
        if (const Value::Dictionary* object = row.dictionary())
            objects.push_back(*object);
        else
            ++skipped;
    }
    // One log line per call, with the count, not one per skipped row.
    if (skipped > 0)
        platform::systemLog("%.*s: %zu rows that are not objects skipped", int(list.size()), list.data(), skipped);
    return objects;
}

ReplyField rowField(const ListRow& row, std::string_view key) {
    auto it = row.find(std::string(key));
    return it == row.end() ? ReplyField() : ReplyField(it->second);
}

std::string rowText(const ListRow& row, std::string_view key) {
    return ReplyValue::text(rowField(row, key)).value_or("");
}

std::string fillFormat(std::string_view format, std::initializer_list<std::string_view> arguments) {
    std::string out;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@') {
            // Example: "满%@减%@" with {"100", "10"} gives "满100减10"; with only {"100"} the second
            // place stays empty, and extra arguments are ignored.
            out += next != arguments.end() ? *next++ : std::string_view();
            // Skips the '@' so it is not copied; a '%' followed by anything else is copied as it
            // is.
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace velmo::sdk
