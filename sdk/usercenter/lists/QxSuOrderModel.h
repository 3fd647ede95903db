#pragma once
// A game of the booking lists: the reply's "id" is `gid`, every other field takes the key of its
// own name. `fuli` holds the "%@" texts of the welfare tags; a "fuli" that is no array holds none.
// Pure.

#include <string>
#include <vector>

#include "sdk/core/api/SdkRequest.h"
#include "sdk/usercenter/lists/ListRows.h"

namespace velmo::sdk {

struct QxSuOrderModel {
    ReplyField gid;
    OptionalText pic1, welfare, booking, box_discount, gamesize, gamename;
    ReplyField downloadnum;
    std::vector<std::string> fuli;

    static QxSuOrderModel modelWithDictionary(const ListRow& row);
};

}  // namespace velmo::sdk
