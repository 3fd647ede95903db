#pragma once
// How the user centre's lists read their replies: the rows of a list are the objects of an array
// (anything else in it is skipped, with one log line naming the list), a value that is no array
// holds no rows, and a row's fields are read with the SDK's value rules (ReplyValue). "%@"
// formats fill in the values' texts. Pure, apart from the log line.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyValue.h"

namespace velmo::sdk {

using ListRow = platform::Value::Dictionary;

// The objects of `rows` in order; `list` names the list in the log line about skipped rows.
std::vector<ListRow> objectRows(const ReplyField& rows, std::string_view list);
// One model per object of the array (Model::modelWithDictionary); anything else is skipped.
template <typename Model>
std::vector<Model> modelsFrom(const ReplyField& rows, std::string_view list) {
    std::vector<Model> models;
    for (const ListRow& row : objectRows(rows, list))
        models.push_back(Model::modelWithDictionary(row));
    return models;
}
// The row's value under key; none when absent.
ReplyField rowField(const ListRow& row, std::string_view key);
// The row's value as a label shows it: its text, or "" for nothing, null, arrays and objects.
std::string rowText(const ListRow& row, std::string_view key);
// Each "%@" of the format, in order, replaced by the next argument; missing arguments show
// nothing (where a nil object would print "(null)", a player sees an empty place).
std::string fillFormat(std::string_view format, std::initializer_list<std::string_view> arguments);
// "%@" of a model's text as a screen shows it: the text, or nothing when it has none.
inline std::string_view shownText(const std::optional<std::string>& text) {
    return text ? std::string_view(*text) : std::string_view();
}

}  // namespace velmo::sdk
