#pragma once
// How a paged list's reply holds its rows, its current page, its last page and its code: the four
// layouts the user centre's lists answer in, as data, and one reading of a reply by a layout.
// A reply that is no object is refused; so is one of a layout with a code, by the refusal rule
// of ReplyCheck.h (its message, or the transport failure's text when it has none). Rows that are not objects are skipped. A page that
// is missing or not a number reads as absent (the list reads 0 for it, and a load-more keeps its
// page). Pure.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyValue.h"

namespace velmo::sdk {

struct ListReplyLayout {
    // Keys from the reply to the rows' array, to the current page and to the last page; an empty
    // page path means the layout has one page only (both pages read 1).
    std::vector<std::string> rows, currentPage, lastPage;
    // The code's key ("a", 1 for success) and the message's ("b"); empty when none is checked.
    std::string code, message;

    // "lists", "now_page", "total_page"; no code.
    static ListReplyLayout topLevelLists();
    // The same inside "c", with the code "a" and the message "b".
    static ListReplyLayout wrappedLists();
    // The rows are "c" itself, the pages "nowpage" and "allnum"; code "a", message "b".
    static ListReplyLayout wrappedRows();
    // The rows under the list's own key, one page; code "a", message "b".
    static ListReplyLayout singlePage(std::string rowsKey);
};

struct ListReply {
    bool accepted = false;
    // Why it was refused: the reply's message, or "服务器错误" when it is no object.
    std::optional<std::string> refusal;
    std::vector<platform::Value> rows;
    // Absent when the reply does not name it as a number.
    std::optional<int32_t> currentPage, lastPage;

    static ListReply read(const ListReplyLayout& layout, const ReplyField& reply);
};

}  // namespace velmo::sdk
