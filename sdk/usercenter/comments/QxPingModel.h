#pragma once
// One game review, or one reply to it, as the reviews list and the replies page show it: the
// reply's dictionary read by key ("id" into Id). The list's row object is the one the replies
// page shows on top, so a like on either is seen by both. Values are read with the platform's
// semantics (ReplyValue): "good" and "isgood" that are no numbers read 0, a "level" that is no
// number shows no ribbon, a "paypic" that is not an object shows no badge. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyValue.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

class QxPingModel {
public:
    // Null for a row that is not an object (the list skips it).
    static std::shared_ptr<QxPingModel> fromReply(const platform::Value& row);

    OptionalText full_name, content, createtime, plpic, avatar;
    ReplyField number_reply, good, isgood, level, goldcoin, Id;
    OptionalText vippic;
    // The title badge's dictionary; none when the reply's is missing or not an object.
    std::optional<platform::Value::Dictionary> paypic;

    // The replies page's header height: the text's height wrapped at the screen's width less 32
    // in 13-point type, plus 147.5; measured on the first read and kept (a 100 KB review is
    // measured once).
    double headH();
    void setHeadH(double value) { cachedHeadH = value; }
    int headHMeasures() const { return measures; }

    // What the cells show, one rule for the list's row and the replies page's header.
    int32_t likes() const { return ReplyValue::intValue(good); }
    bool isLiked() const { return ReplyValue::intValue(isgood) != 0; }
    // The ribbon's level: the integer value of `level`, 0 (no ribbon) for no number.
    int32_t ribbonLevel() const { return ReplyValue::intValue(level); }
    bool hasVipBadge() const { return vippic && !vippic->empty(); }
    bool hasTitleBadge() const { return paypic && !paypic->empty(); }
    // The title badge's picture URL ("pic"), when it names one as text.
    std::optional<std::string> titleBadgeUrl() const;
    // Records the like the server accepted.
    void markLiked();
    // A like of this review is on its way: no second one starts.
    bool likeInFlight = false;

private:
    double cachedHeadH = 0;
    int measures = 0;
};

// The bundle images the cells show, each from an integer clamped to the images shipped: the like
// icon from `isgood` (0 or 1), the ribbon from the level (1 to 3; empty below 1: no ribbon).
struct PingImages {
    static constexpr int kRibbonLevels = 3;
    static std::string likeIcon(bool liked);
    static std::string ribbon(int32_t level);
    // The ribbon text's colour: the brand for level 1, gold above.
    static const char* ribbonColor(int32_t level);
};

}  // namespace velmo::sdk
