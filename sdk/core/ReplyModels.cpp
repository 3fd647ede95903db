/*
 * Turns server reply objects into the SDK's result models. Each responseWithDic default-builds a
 * model and copies single fields out of the reply by short key, either at the top level or inside
 * its "data" object. The same key means different things from model to model ("b" is a user name
 * in LoginResult and a message in rzResult), so each mapping stands on its own. Only list replies
 * go through the anonymous helper, which reads each element of "data" with a small lambda. A
 * missing key raises no error here; the model holds what the field lookup gave.
 */
#include "sdk/core/ReplyModels.h"

namespace velmo::sdk {

namespace {

// Looks a key up through ReplyValue::field, so a key the reply lacks gives whatever that call
// gives for an absent key; every model below reads its fields this way.
ReplyField at(const ReplyField& dic, const char* key) { return ReplyValue::field(dic, key); }

// The elements of an array under "data", each read by `read`; none when it is not an array.
template <typename Model, typename Read>
std::optional<std::vector<Model>> elements(const ReplyField& dic, Read read) {
    ReplyField data = at(dic, "data");
    // A missing "data", or a "data" that is not an array, gives none rather than an empty list.
    // PayWay folds both cases into an empty vector, while OrderRecords keeps the difference.
    if (!data || !data->array())
        return std::nullopt;
    std::vector<Model> out;
    for (const platform::Value& item : *data->array())
        out.push_back(read(ReplyField(item)));
    return out;
}

}  // namespace

// The reply is ignored: the base response is always default-built.
QxBaseResponse QxBaseResponse::responseWithDic(const ReplyField&) { return QxBaseResponse(); }

LoginResult LoginResult::responseWithDic(const ReplyField& dic) {
    LoginResult r;
    r.code = at(dic, "z");
    r.userName = at(dic, "b");
    r.urserPwd = at(dic, "c");
    r.sign = at(dic, "d");
    r.sinceTime = at(dic, "e");
    r.mesage = at(dic, "x");
    r.sid = at(dic, "sid");
    r.rz = at(dic, "rz");
    r.isCancel = at(dic, "ic");
    r.isck = at(dic, "isck");
    // The only LoginResult member turned into a bool; the others keep the raw field.
    r.isMustRZ = ReplyValue::boolValue(at(dic, "frz"));
    r.rzStatus = at(dic, "nrz");
    r.lmitTime = at(dic, "lmit");
    return r;
}

RegisterResult RegisterResult::responseWithDic(const ReplyField& dic) {
    RegisterResult r;
    r.code = at(dic, "z");
    r.userName = at(dic, "b");
    r.userPwd = at(dic, "c");
    r.mesage = at(dic, "d");
    return r;
}

rzResult rzResult::responseWithDic(const ReplyField& dic) {
    rzResult r;
    r.code = at(dic, "z");
    r.mesage = at(dic, "b");
    r.isMustRZ = ReplyValue::boolValue(at(dic, "frz"));
    r.rzStatus = at(dic, "nrz");
    r.lmitTime = at(dic, "lmit");
    return r;
}

GetMyPtbResult GetMyPtbResult::responseWithDic(const ReplyField& dic) {
    GetMyPtbResult r;
    r.code = at(dic, "z");
    r.ptb = at(dic, "b");
    r.mesage = at(dic, "c");
    return r;
}

GetNotice GetNotice::responseWithDic(const ReplyField& dic) {
    GetNotice r;
    // Content, status and id sit inside "data", while code and msg sit at the top level; status is
    // kept as its text description rather than as the raw field.
    ReplyField data = at(dic, "data");
    r.code = at(dic, "code");
    r.content = at(data, "content");
    r.status = ReplyValue::description(at(data, "status"));
    r.mesage = at(dic, "msg");
    r.noticeId = at(data, "id");
    return r;
}

LoginOut LoginOut::responseWithDic(const ReplyField& dic) {
    LoginOut r;
    r.code = at(dic, "z");
    r.mesage = at(dic, "b");
    return r;
}

PtbPay PtbPay::responseWithDic(const ReplyField& dic) {
    PtbPay r;
    r.code = at(dic, "z");
    r.mesage = at(dic, "c");
    r.orderID = at(dic, "b");
    return r;
}

PayWay PayWay::responseWithDic(const ReplyField& dic) {
    PayWay r;
    r.code = at(dic, "code");
    r.mesage = at(dic, "msg");
    // Each element of "data" becomes a PayWay of its own, read from "z" and "b" rather than from
    // the top-level "code" and "msg" keys.
    r.data = elements<PayWay>(dic, [](const ReplyField& item) {
                 PayWay way;
                 way.code = at(item, "z");
                 way.mesage = at(item, "b");
                 return way;
             }).value_or(std::vector<PayWay>());
    return r;
}

HelpQQAndTel HelpQQAndTel::responseWithDic(const ReplyField& dic) {
    HelpQQAndTel r;
    // Every field comes from inside "data"; this model reads no code.
    ReplyField data = at(dic, "data");
    r.QQ = at(data, "b");
    r.TEL = at(data, "z");
    r.mesage = at(data, "d");
    r.rudRate = at(data, "c");
    r.libaoShow = at(data, "e");
    return r;
}

QuickPay QuickPay::responseWithDic(const ReplyField& dic) {
    QuickPay r;
    r.code = at(dic, "z");
    r.url = at(dic, "b");
    r.mesage = at(dic, "c");
    r.orderID = at(dic, "d");
    return r;
}

OrderRecords OrderRecords::responseWithDic(const ReplyField& dic) {
    OrderRecords r;
    // dataArray stays none when "data" is missing or not an array. Two times are read:
    // "create_time" into creatSinceTime and "d" into creatTime.
    r.dataArray = elements<OrderRecords>(dic, [](const ReplyField& item) {
        OrderRecords record;
        record.orderID = at(item, "z");
        record.amount = at(item, "b");
        record.Paytype = at(item, "paytype");
        record.creatSinceTime = at(item, "create_time");
        record.creatTime = at(item, "d");
        return record;
    });
    return r;
}

GameDetail GameDetail::responseWithDic(const ReplyField& dic) {
    GameDetail r;
    ReplyField data = at(dic, "data");
    r.iconURL = at(data, "z");
    r.desc = at(data, "b");
    r.downLoadURL = at(data, "e");
    r.gameName = at(data, "f");
    return r;
}

NotifyServer NotifyServer::responseWithDic(const ReplyField& dic) {
    NotifyServer r;
    r.code = at(dic, "z");
    r.messge = at(dic, "b");
    r.url = at(dic, "c");
    return r;
}

WeiXinInfo WeiXinInfo::responseWithDic(const ReplyField& dic) {
    WeiXinInfo r;
    ReplyField data = at(dic, "data");
    r.appid = at(data, "appid");
    r.noncestr = at(data, "noncestr");
    r.package = at(data, "package");
    r.partnerid = at(data, "partnerid");
    r.prepayid = at(data, "prepayid");
    r.sign = at(data, "sign");
    // The timestamp is turned into text through description, whatever type the server sends; the
    // other payment fields keep the raw field.
    r.timestamp = ReplyValue::description(at(data, "timestamp"));
    return r;
}

DiscountPayWay DiscountPayWay::responseWithDic(const ReplyField& dic) {
    DiscountPayWay r;
    r.code = at(dic, "z");
    r.mesage = at(dic, "c");
    r.orderID = at(dic, "b");
    return r;
}

GetMyDiscountResult GetMyDiscountResult::responseWithDic(const ReplyField& dic) {
    GetMyDiscountResult r;
    r.code = at(dic, "z");
    r.discountNum = at(dic, "b");
    r.mesage = at(dic, "c");
    return r;
}

AlipayInfo AlipayInfo::responseWithDic(const ReplyField& dic) {
    AlipayInfo r;
    // Only the sign text under "c" is read.
    r.signStr = at(dic, "c");
    return r;
}

}  // namespace velmo::sdk
