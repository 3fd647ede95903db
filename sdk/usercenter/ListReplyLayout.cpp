/*
 * Builds the reply layouts as plain data and reads one reply by a layout. read works in a fixed
 * order: a reply that is no dictionary is refused at once, and a layout with a code key is then
 * judged by judgeReply. Only after that are the rows taken from the rows path and the two pages
 * parsed from their paths. at walks a key path in place without copying, and pageOf accepts a
 * number or a text made only of digits.
 */
#include "sdk/usercenter/ListReplyLayout.h"

#include "sdk/core/api/SdkRequest.h"
#include "sdk/ui/ReplyCheck.h"

namespace velmo::sdk {

using platform::Value;

// An empty code key makes read skip judgeReply, so any reply that is a dictionary is accepted by
// this layout.
ListReplyLayout ListReplyLayout::topLevelLists() { return {{"lists"}, {"now_page"}, {"total_page"}, "", ""}; }

ListReplyLayout ListReplyLayout::wrappedLists() {
    return {{"c", "lists"}, {"c", "now_page"}, {"c", "total_page"}, "a", "b"};
}

ListReplyLayout ListReplyLayout::wrappedRows() { return {{"c"}, {"nowpage"}, {"allnum"}, "a", "b"}; }

// Empty page paths make read report page 1 of 1 without looking at the reply for pages.
ListReplyLayout ListReplyLayout::singlePage(std::string rowsKey) { return {{std::move(rowsKey)}, {}, {}, "a", "b"}; }

namespace {

// The value at the path of keys, or null; read in place, as a reply may hold thousands of rows.
const Value* at(const ReplyField& reply, const std::vector<std::string>& path) {
    // A missing reply, a step that is no dictionary, or an absent key all give null; an empty path
    // gives the reply itself.
    const Value* value = reply ? &*reply : nullptr;
    for (const std::string& key : path) {
        const Value::Dictionary* fields = value ? value->dictionary() : nullptr;
        auto found = fields ? fields->find(key) : Value::Dictionary::const_iterator();
        value = fields && found != fields->end() ? &found->second : nullptr;
    }
    return value;
}

// A page as the server names it: a number, or a text that is one (servers send both).
std::optional<int32_t> pageOf(const Value* value) {
    if (!value)
        return std::nullopt;
    if (value->isNumber())
        return ReplyValue::intValue(*value);
    const std::string* text = value->string();
    if (!text || text->empty())
        return std::nullopt;
    // An optional leading minus: "-" alone is refused, "-3" and "12" go on to intValue, "3a" and "
    // 4" are refused.
    size_t start = (*text)[0] == '-' ? 1 : 0;
    if (start == text->size())
        return std::nullopt;
    for (size_t i = start; i < text->size(); ++i) {
        if ((*text)[i] < '0' || (*text)[i] > '9')
            return std::nullopt;
    }
    return ReplyValue::intValue(*value);
}

}  // namespace

ListReply ListReply::read(const ListReplyLayout& layout, const ReplyField& reply) {
    ListReply out;
    if (!reply || !reply->dictionary()) {
        out.refusal = SdkRequest::kServerError;
        return out;
    }
    if (!layout.code.empty()) {
        ReplyVerdict verdict = judgeReply(reply, layout.code, layout.message);
        if (!verdict.accepted()) {
            out.refusal = verdict.refusal();
            return out;
        }
    }
    out.accepted = true;
    const Value* rows = at(reply, layout.rows);
    if (rows && rows->array()) {
        out.rows.reserve(rows->array()->size());
        for (const Value& row : *rows->array()) {
            // Rows that are not dictionaries are dropped, so an index in out.rows can differ from
            // the same row's index in the reply's array.
            if (row.dictionary())
                out.rows.push_back(row);
        }
    }
    if (layout.currentPage.empty()) {
        out.currentPage = 1;
        out.lastPage = 1;
    } else {
        out.currentPage = pageOf(at(reply, layout.currentPage));
        out.lastPage = pageOf(at(reply, layout.lastPage));
    }
    return out;
}

}  // namespace velmo::sdk
