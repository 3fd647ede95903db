/*
 * Turns a decoded reply into each response model by copying reply fields into the model's
 * ReplyField members. filled applies a table of member pointers and keys to one dictionary, and
 * elements does the same for every entry of an array under "data". Each responseWithDic is one
 * such table plus the few members that need conversion: isMustRZ through boolValue, and status and
 * timestamp through description. Everything else stays raw, so type checks happen where callers
 * read the fields.
 */
#include "sdk/core/api/ReplyModels.h"

#include <initializer_list>
#include <utility>

namespace velmo::sdk {

namespace {

ReplyField at(const ReplyField& dic, const char* key) { return ReplyValue::field(dic, key); }

// Which reply key fills which property: the models differ in little else.
template <typename Model>
using KeyTable = std::initializer_list<std::pair<ReplyField Model::*, const char*>>;

// Starts from a default Model and overwrites only the listed members; members missing from the
// table keep their defaults. A member listed twice takes the later key.
template <typename Model>
Model filled(const ReplyField& from, KeyTable<Model> keys) {
    Model model;
    for (const auto& [property, key] : keys)
        model.*property = at(from, key);
    return model;
}

// The elements of an array under "data", each filled from `keys`; none when it is not an array.
template <typename Model>
std::optional<std::vector<Model>> elements(const ReplyField& dic, KeyTable<Model> keys) {
    // Each array item is wrapped as a ReplyField and filled on its own, giving one model per item
    // in array order, whatever the item holds. An empty array gives an empty vector, not nullopt.
    ReplyField data = at(dic, "data");
    if (!data || !data->array())
        return std::nullopt;
    std::vector<Model> out;
    for (const platform::Value& item : *data->array())
        out.push_back(filled<Model>(ReplyField(item), keys));
    return out;
}

}  // namespace

// Reads nothing: the base response has no fields filled from the reply.
QxBaseResponse QxBaseResponse::responseWithDic(const ReplyField&) { return QxBaseResponse(); }

// Only "frz" is converted, through boolValue. The code "z" and the rest stay raw, so callers apply
// intValue or text themselves.
LoginResult LoginResult::responseWithDic(const ReplyField& dic) {
    LoginResult r = filled<LoginResult>(dic, {{&LoginResult::code, "z"},
                                              {&LoginResult::userName, "b"},
                                              {&LoginResult::urserPwd, "c"},
                                              {&LoginResult::sign, "d"},
                                              {&LoginResult::sinceTime, "e"},
                                              {&LoginResult::mesage, "x"},
                                              {&LoginResult::sid, "sid"},
                                              {&LoginResult::rz, "rz"},
                                              {&LoginResult::isCancel, "ic"},
                                              {&LoginResult::isck, "isck"},
                                              {&LoginResult::rzStatus, "nrz"},
                                              {&LoginResult::lmitTime, "lmit"}});
    r.isMustRZ = ReplyValue::boolValue(at(dic, "frz"));
    return r;
}

RegisterResult RegisterResult::responseWithDic(const ReplyField& dic) {
    return filled<RegisterResult>(dic, {{&RegisterResult::code, "z"},
                                        {&RegisterResult::userName, "b"},
                                        {&RegisterResult::userPwd, "c"},
                                        {&RegisterResult::mesage, "d"}});
}

// Shares "nrz", "lmit" and "frz" with LoginResult but reads its message from "b" instead of "x".
rzResult rzResult::responseWithDic(const ReplyField& dic) {
    rzResult r = filled<rzResult>(dic, {{&rzResult::code, "z"},
                                        {&rzResult::mesage, "b"},
                                        {&rzResult::rzStatus, "nrz"},
                                        {&rzResult::lmitTime, "lmit"}});
    r.isMustRZ = ReplyValue::boolValue(at(dic, "frz"));
    return r;
}

GetMyPtbResult GetMyPtbResult::responseWithDic(const ReplyField& dic) {
    return filled<GetMyPtbResult>(
        dic, {{&GetMyPtbResult::code, "z"}, {&GetMyPtbResult::ptb, "b"}, {&GetMyPtbResult::mesage, "c"}});
}

// content and id come from the nested "data", but code and msg come from the top level. status
// alone goes through description.
GetNotice GetNotice::responseWithDic(const ReplyField& dic) {
    ReplyField data = at(dic, "data");
    GetNotice r = filled<GetNotice>(data, {{&GetNotice::content, "content"}, {&GetNotice::noticeId, "id"}});
    r.code = at(dic, "code");
    r.mesage = at(dic, "msg");
    r.status = ReplyValue::description(at(data, "status"));
    return r;
}

LoginOut LoginOut::responseWithDic(const ReplyField& dic) {
    return filled<LoginOut>(dic, {{&LoginOut::code, "z"}, {&LoginOut::mesage, "b"}});
}

PtbPay PtbPay::responseWithDic(const ReplyField& dic) {
    return filled<PtbPay>(dic, {{&PtbPay::code, "z"}, {&PtbPay::mesage, "c"}, {&PtbPay::orderID, "b"}});
}

PayWay PayWay::responseWithDic(const ReplyField& dic) {
    PayWay r = filled<PayWay>(dic, {{&PayWay::code, "code"}, {&PayWay::mesage, "msg"}});
    // The same two members are filled twice from different tables: "code" and "msg" at the top
    // level, then "z" and "b" in each data entry. The nested PayWay entries therefore carry no
    // data of their own, and a missing array gives an empty vector.
    r.data = elements<PayWay>(dic, {{&PayWay::code, "z"}, {&PayWay::mesage, "b"}}).value_or(std::vector<PayWay>());
    return r;
}

// Every field comes from the nested "data": QQ from "b", TEL from "z", and rudRate from "c".
HelpQQAndTel HelpQQAndTel::responseWithDic(const ReplyField& dic) {
    return filled<HelpQQAndTel>(at(dic, "data"), {{&HelpQQAndTel::QQ, "b"},
                                                  {&HelpQQAndTel::TEL, "z"},
                                                  {&HelpQQAndTel::mesage, "d"},
                                                  {&HelpQQAndTel::rudRate, "c"},
                                                  {&HelpQQAndTel::libaoShow, "e"}});
}

QuickPay QuickPay::responseWithDic(const ReplyField& dic) {
    return filled<QuickPay>(dic, {{&QuickPay::code, "z"},
                                  {&QuickPay::url, "b"},
                                  {&QuickPay::mesage, "c"},
                                  {&QuickPay::orderID, "d"}});
}

// Only dataArray is set, so the reply's code and msg are not kept. Each record reads "create_time"
// and "d" into two separate time members.
OrderRecords OrderRecords::responseWithDic(const ReplyField& dic) {
    OrderRecords r;
    r.dataArray = elements<OrderRecords>(dic, {{&OrderRecords::orderID, "z"},
                                               {&OrderRecords::amount, "b"},
                                               {&OrderRecords::Paytype, "paytype"},
                                               {&OrderRecords::creatSinceTime, "create_time"},
                                               {&OrderRecords::creatTime, "d"}});
    return r;
}

GameDetail GameDetail::responseWithDic(const ReplyField& dic) {
    return filled<GameDetail>(at(dic, "data"), {{&GameDetail::iconURL, "z"},
                                                {&GameDetail::desc, "b"},
                                                {&GameDetail::downLoadURL, "e"},
                                                {&GameDetail::gameName, "f"}});
}

// Same keys as the notifyServer helper of the pay requests, plus code from "z".
NotifyServer NotifyServer::responseWithDic(const ReplyField& dic) {
    return filled<NotifyServer>(
        dic, {{&NotifyServer::code, "z"}, {&NotifyServer::messge, "b"}, {&NotifyServer::url, "c"}});
}

// All fields come from the nested "data". timestamp goes through description and the other fields
// stay raw.
WeiXinInfo WeiXinInfo::responseWithDic(const ReplyField& dic) {
    ReplyField data = at(dic, "data");
    WeiXinInfo r = filled<WeiXinInfo>(data, {{&WeiXinInfo::appid, "appid"},
                                             {&WeiXinInfo::noncestr, "noncestr"},
                                             {&WeiXinInfo::package, "package"},
                                             {&WeiXinInfo::partnerid, "partnerid"},
                                             {&WeiXinInfo::prepayid, "prepayid"},
                                             {&WeiXinInfo::sign, "sign"}});
    r.timestamp = ReplyValue::description(at(data, "timestamp"));
    return r;
}

// Same layout as PtbPay: the order ID is "b" and the message is "c".
DiscountPayWay DiscountPayWay::responseWithDic(const ReplyField& dic) {
    return filled<DiscountPayWay>(
        dic, {{&DiscountPayWay::code, "z"}, {&DiscountPayWay::mesage, "c"}, {&DiscountPayWay::orderID, "b"}});
}

GetMyDiscountResult GetMyDiscountResult::responseWithDic(const ReplyField& dic) {
    return filled<GetMyDiscountResult>(dic, {{&GetMyDiscountResult::code, "z"},
                                             {&GetMyDiscountResult::discountNum, "b"},
                                             {&GetMyDiscountResult::mesage, "c"}});
}

// Only "c" is read, into signStr. The reply's code and message are not kept.
AlipayInfo AlipayInfo::responseWithDic(const ReplyField& dic) {
    return filled<AlipayInfo>(dic, {{&AlipayInfo::signStr, "c"}});
}

}  // namespace velmo::sdk
