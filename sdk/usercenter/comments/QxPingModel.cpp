/*
 * Builds a QxPingModel from a reply dictionary and works out what the cells show. Text keys are
 * read through ReplyValue::text and the other keys are kept as raw ReplyField values. The header
 * height is measured on first use, and the bundle image names come from clamped integers.
 */
#include "sdk/usercenter/comments/QxPingModel.h"

#include <algorithm>

#include "platform/uikit/UIApplication.h"
#include "sdk/core/views/PqExtention.h"

namespace velmo::sdk {

using platform::Value;

namespace {

// A missing key gives an empty OptionalText; a present one is read with the platform's text rules.
OptionalText textOf(const Value::Dictionary& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? OptionalText() : ReplyValue::text(ReplyField(it->second));
}

// A missing key gives a default-constructed ReplyField.
ReplyField fieldOf(const Value::Dictionary& row, const char* key) {
    auto it = row.find(key);
    return it == row.end() ? ReplyField() : ReplyField(it->second);
}

}  // namespace

std::shared_ptr<QxPingModel> QxPingModel::fromReply(const Value& row) {
    const Value::Dictionary* d = row.dictionary();
    if (!d)
        return nullptr;
    auto model = std::make_shared<QxPingModel>();
    model->full_name = textOf(*d, "full_name");
    model->content = textOf(*d, "content");
    model->createtime = textOf(*d, "createtime");
    model->plpic = textOf(*d, "plpic");
    model->avatar = textOf(*d, "avatar");
    model->number_reply = fieldOf(*d, "number_reply");
    model->good = fieldOf(*d, "good");
    model->isgood = fieldOf(*d, "isgood");
    model->level = fieldOf(*d, "level");
    model->goldcoin = fieldOf(*d, "goldcoin");
    model->Id = fieldOf(*d, "id");
    model->vippic = textOf(*d, "vippic");
    auto pay = d->find("paypic");
    if (pay != d->end() && pay->second.dictionary())
        model->paypic = *pay->second.dictionary();
    return model;
}

double QxPingModel::headH() {
    // A nonzero cache, from an earlier read or from setHeadH, is returned without measuring again;
    // measures counts only the real measurements.
    if (cachedHeadH != 0)
        return cachedHeadH;
    ++measures;
    float width = platform::UIScreen::mainBounds().size.width - 32;
    cachedHeadH = double(getHeightWithText(content, width, 13)) + 147.5;
    return cachedHeadH;
}

std::optional<std::string> QxPingModel::titleBadgeUrl() const {
    if (!paypic)
        return std::nullopt;
    auto it = paypic->find("pic");
    return it == paypic->end() ? std::nullopt : ReplyValue::text(ReplyField(it->second));
}

void QxPingModel::markLiked() {
    // Example: good 4 becomes 5 and isgood becomes 1, so likes() and isLiked() change without a
    // reload.
    isgood = Value(1.0);
    good = Value(double(likes()) + 1);
}

std::string PingImages::likeIcon(bool liked) { return liked ? "qx_tab_ping_good1.png" : "qx_tab_ping_good0.png"; }

std::string PingImages::ribbon(int32_t level) {
    if (level < 1)
        return {};
    // Level 5 clamps to 3 and gives "qx_tab_ping_gold3.png"; level 2 gives
    // "qx_tab_ping_gold2.png".
    return "qx_tab_ping_gold" + std::to_string(std::min(level, kRibbonLevels)) + ".png";
}

const char* PingImages::ribbonColor(int32_t level) { return level == 1 ? "#6137E7" : "#e6a04d"; }

}  // namespace velmo::sdk
