/*
 * Builds each pay request as a dictionary of short keys, posts it through NetWorkManager's
 * PostCouponURL, and turns the reply into a model or a failure message. The keys come from a
 * PayOrder or an amount plus the session values in ShareVale. Three builders cover the layouts:
 * orderRequest for Alipay app, WeChat and web orders, walletRequest for wallet payments, and
 * purchaseRequest for coin purchases. The queries build theirs key by key with field instead. post
 * and walletPay attach the transport-failure branch, so each public call supplies only its reply
 * handler.
 */
#include "sdk/core/api/QxPayAPI.h"

#include <string>

#include "sdk/core/net/HTTPDictionary.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::sdk::QxPayAPI {

using platform::Value;
using Dictionary = Value::Dictionary;
using P = SdkApiPathTable;

namespace {

// Every request reads the session when its dictionary is built, before posting, so a value set in
// ShareVale after the call does not reach that request.
ShareVale& state() { return *ShareVale::sharedInstance(); }

// Shorthands over ReplyValue: at gives the raw field, codeOf reads it as intValue and textAt as
// text.
ReplyField at(const ReplyField& reply, const char* key) { return ReplyValue::field(reply, key); }
int32_t codeOf(const ReplyField& reply, const char* key) { return ReplyValue::intValue(at(reply, key)); }
OptionalText textAt(const ReplyField& reply, const char* key) { return ReplyValue::text(at(reply, key)); }

// The transport branch drops the URLError and passes only transportMessage to failed, so callers
// never see the error's own description. The lambda keeps the pointer, so transportMessage must
// outlive the request; the callers here pass only the SdkRequest constants.
void post(const std::string& path, const Dictionary& request, NetWorkManager::Success onReply,
          MessageFailed failed, const char* transportMessage) {
    NetWorkManager::sharedInstance().PostCouponURL(path, request, std::move(onReply),
                                                   [failed, transportMessage](const platform::URLError&) {
                                                       callBlock(failed, OptionalText(transportMessage));
                                                   });
}

// Chooses the "z" kind and which keys orderRequest fills: Web takes its kind from the order and
// leaves out "sb".
enum class OrderKind { Alipay, WeChat, Web };

// The order layout of the Alipay app, WeChat and web payments.
Dictionary orderRequest(const PayOrder& o, OrderKind kind) {
    ShareVale& s = state();
    Dictionary d;
    // Alipay and WeChat fix the kind as "zfb" or "wx". Web sends the caller's payType, so a web
    // order with no payType sends no "z".
    SdkRequest::put(d, "z", kind == OrderKind::Alipay ? OptionalText("zfb")
                            : kind == OrderKind::WeChat ? OptionalText("wx")
                                                        : o.payType);
    SdkRequest::put(d, "p", o.money);
    SdkRequest::put(d, "b", o.realMoney);
    SdkRequest::put(d, "xx", o.discount);
    SdkRequest::put(d, "cid", o.cid);
    // A web order's sb is not sent even when it is set.
    if (kind != OrderKind::Web)
        SdkRequest::put(d, "sb", o.sb);
    SdkRequest::put(d, "c", s.userName());
    SdkRequest::put(d, "d", o.roleId);
    SdkRequest::put(d, "e", o.serverId);
    SdkRequest::put(d, "f", s.gameID());
    SdkRequest::put(d, "x", o.orderNumber);
    SdkRequest::put(d, "y", o.productDesc);
    SdkRequest::put(d, "l", o.productName);
    SdkRequest::put(d, "n", o.cpExtend);
    SdkRequest::put(d, "j", s.appID());
    SdkRequest::put(d, "k", s.chanelid());
    SdkRequest::put(d, "tr", s.subUserName());
    // Alipay sends the idfaStr stored in ShareVale. WeChat and web ask
    // SdkRequest::advertisingIdentifier at build time, so the layouts can send different values if
    // the two sources differ.
    SdkRequest::put(d, "h", kind == OrderKind::Alipay ? s.idfaStr() : SdkRequest::advertisingIdentifier());
    SdkRequest::put(d, "os", OptionalText("ios"));
    return d;
}

// The wallet layout of the platform-coin, voucher and star-coin payments.
Dictionary walletRequest(const PayOrder& o, const char* kind) {
    // The letters carry other fields than in orderRequest: here "c" is idfaStr and "f" the user
    // name, while there "c" is the user name. order.orderNumber and order.url are never read.
    ShareVale& s = state();
    Dictionary d;
    SdkRequest::put(d, "z", OptionalText(kind));
    SdkRequest::put(d, "p", o.money);
    SdkRequest::put(d, "b", o.realMoney);
    SdkRequest::put(d, "xx", o.discount);
    SdkRequest::put(d, "cid", o.cid);
    SdkRequest::put(d, "sb", o.sb);
    SdkRequest::put(d, "c", s.idfaStr());
    SdkRequest::put(d, "d", s.appID());
    SdkRequest::put(d, "e", s.chanelid());
    SdkRequest::put(d, "f", s.userName());
    SdkRequest::put(d, "x", o.roleId);
    SdkRequest::put(d, "h", o.serverId);
    SdkRequest::put(d, "j", s.gameID());
    SdkRequest::put(d, "k", o.productName);
    SdkRequest::put(d, "l", o.productDesc);
    SdkRequest::put(d, "y", o.cpExtend);
    SdkRequest::put(d, "tr", s.subUserName());
    SdkRequest::put(d, "os", OptionalText("ios"));
    return d;
}

// The purchase layout of buying platform coins.
Dictionary purchaseRequest(const OptionalText& money, const char* kind) {
    // Only the amount, kind, user, device, game and channel are sent: money goes as "b" exactly as
    // given, with no "p" total or discount.
    ShareVale& s = state();
    Dictionary d;
    SdkRequest::put(d, "z", OptionalText(kind));
    SdkRequest::put(d, "b", money);
    SdkRequest::put(d, "c", s.userName());
    SdkRequest::put(d, "os", OptionalText("ios"));
    SdkRequest::put(d, "h", SdkRequest::advertisingIdentifier());
    SdkRequest::put(d, "j", s.gameID());
    SdkRequest::put(d, "k", s.chanelid());
    return d;
}

// A query's key: a missing value is sent as "".
void field(Dictionary& d, const char* key, const OptionalText& value) {
    // Present text is wrapped as a Value, and absent text is handed to
    // HTTPDictionary::setObjectForField as nullopt instead of being skipped as SdkRequest::put
    // does.
    HTTPDictionary::setObjectForField(d, value ? std::optional<Value>(Value(*value)) : std::nullopt, key);
}

// Shared by the three wallet payments. Only a "z" equal to 1 builds Model, and it builds it from
// the whole reply. Any other code fails with the reply's "c" and its "z" read as text, and that
// includes a reply with no "z", which intValue turns into something other than 1 unless the reply
// holds it. success is moved into the handler, so the caller's function is consumed.
template <typename Model>
void walletPay(const char* path, const Dictionary& request, std::function<void(const Model&)> success,
               CodeFailed failed) {
    NetWorkManager::sharedInstance().PostCouponURL(
        path, request,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (codeOf(reply, "z") == 1)
                callBlock(success, Model::responseWithDic(reply));
            else
                callBlock(failed, textAt(reply, "c"), textAt(reply, "z"));
        },
        [failed](const platform::URLError&) {
            callBlock(failed, OptionalText(SdkRequest::kServerError), OptionalText(SdkRequest::kTransportCode));
        });
}

// A NotifyServer with url from "c" and messge from "b".
NotifyServer notifyServer(const ReplyField& reply) {
    // The fields stay raw ReplyField values and code keeps its default, so callers read url and
    // messge through ReplyValue.
    NotifyServer n;
    n.url = at(reply, "c");
    n.messge = at(reply, "b");
    return n;
}

}  // namespace

// The path is order.url, and an order without one posts to an empty path. A code of 11 replaces
// the reply's "b" with the text "11", so callers tell that case apart by comparing the message
// with "11".
void doAlipayAppPayWithMoney(const PayOrder& order, std::function<void(const AlipayInfo&)> success,
                             MessageFailed failed) {
    post(
        order.url.value_or(""), orderRequest(order, OrderKind::Alipay),
        [success = std::move(success), failed](const ReplyField& reply) {
            int32_t code = codeOf(reply, "z");
            if (code == 1)
                callBlock(success, AlipayInfo::responseWithDic(reply));
            else
                callBlock(failed, code == 11 ? OptionalText("11") : textAt(reply, "b"));
        },
        failed, SdkRequest::kServerError);
}

// This reply uses "code", "data" and "msg" instead of the "z", "b" and "c" of the other order
// payments. The reply is checked for absence before any field is read.
void doWxPayWithMoney(const PayOrder& order, std::function<void(const NotifyServer&)> success, MessageFailed failed) {
    post(
        order.url.value_or(""), orderRequest(order, OrderKind::WeChat),
        [success = std::move(success), failed](const ReplyField& reply) {
            if (!reply)
                return callBlock(failed, OptionalText(SdkRequest::kServerError));
            int32_t code = codeOf(reply, "code");
            if (code == 1) {
                NotifyServer n;
                n.url = at(reply, "data");
                callBlock(success, n);
            } else {
                callBlock(failed, code == 11 ? OptionalText("11") : textAt(reply, "msg"));
            }
        },
        failed, SdkRequest::kServerError);
}

// Posts to the fixed web-pay path, not order.url. On success, notifyServer takes url from "c" and
// messge from "b".
void doH5PayWithMoney(const PayOrder& order, std::function<void(const NotifyServer&)> success, MessageFailed failed) {
    post(
        P::kH5payPay, orderRequest(order, OrderKind::Web),
        [success = std::move(success), failed](const ReplyField& reply) {
            int32_t code = codeOf(reply, "z");
            if (code == 1)
                callBlock(success, notifyServer(reply));
            else
                callBlock(failed, code == 11 ? OptionalText("11") : textAt(reply, "b"));
        },
        failed, SdkRequest::kServerError);
}

// The three wallet payments differ only in path, the "z" kind ("ptb", "djq", "xb") and the model.
// PtbPay and DiscountPayWay read the same reply keys.
void doPtbPayWithMoney(const PayOrder& order, std::function<void(const PtbPay&)> success, CodeFailed failed) {
    walletPay<PtbPay>(P::kTtbpayBillionTtbnew, walletRequest(order, "ptb"), std::move(success), std::move(failed));
}

void doDjqPayWithMoney(const PayOrder& order, std::function<void(const DiscountPayWay&)> success, CodeFailed failed) {
    walletPay<DiscountPayWay>(P::kTtbpayBillionDjqpay, walletRequest(order, "djq"), std::move(success),
                              std::move(failed));
}

void doStarsPayWithMoney(const PayOrder& order, std::function<void(const DiscountPayWay&)> success,
                         CodeFailed failed) {
    walletPay<DiscountPayWay>(P::kTtbpayBillionStarcoinpay, walletRequest(order, "xb"), std::move(success),
                              std::move(failed));
}

// There is no code-11 case here: any code other than 1 fails with the reply's "b".
void doBuyPtbByAlipayWithMoney(const OptionalText& money, std::function<void(const AlipayInfo&)> success,
                               MessageFailed failed) {
    post(
        P::kAlipayAlipay, purchaseRequest(money, "zfb"),
        [success = std::move(success), failed](const ReplyField& reply) {
            if (codeOf(reply, "z") == 1)
                callBlock(success, AlipayInfo::responseWithDic(reply));
            else
                callBlock(failed, textAt(reply, "b"));
        },
        failed, SdkRequest::kServerError);
}

// Success builds the same NotifyServer as the web order, with url from "c".
void doBuyPtbByWxWithMoney(const OptionalText& money, std::function<void(const NotifyServer&)> success,
                           MessageFailed failed) {
    post(
        P::kWxh5ptbWxpay, purchaseRequest(money, "wx"),
        [success = std::move(success), failed](const ReplyField& reply) {
            if (codeOf(reply, "z") == 1)
                callBlock(success, notifyServer(reply));
            else
                callBlock(failed, textAt(reply, "b"));
        },
        failed, SdkRequest::kServerError);
}

// Sends the SDK version constant as "v" along with app, game and channel. The reply handler does
// not capture failed, so failed is reached only through the transport branch.
void doGetSdkInfo(std::function<void(const ReplyField& data)> success, MessageFailed failed) {
    ShareVale& s = state();
    Dictionary d;
    SdkRequest::put(d, "z", s.appID());
    SdkRequest::put(d, "x", OptionalText("ios"));
    SdkRequest::put(d, "v", OptionalText(P::kVersion));
    SdkRequest::put(d, "g", s.gameID());
    SdkRequest::put(d, "f", s.chanelid());
    post(
        P::kServiceGetkefu, d,
        [success = std::move(success)](const ReplyField& reply) {
            if (codeOf(reply, "code") == 1)
                callBlock(success, at(reply, "data"));
        },
        failed, SdkRequest::kServerError);
}

// Queries test the code with ReplyValue::isTextOne instead of intValue. Because they use field, a
// missing appID or user name still sends its key.
void GetMyPtbMoneyWithsuccess(std::function<void(const GetMyPtbResult&)> success, MessageFailed failed) {
    Dictionary d;
    field(d, "z", state().appID());
    field(d, "b", state().userName());
    post(
        P::kTtbpayGetRUD, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (ReplyValue::isTextOne(at(reply, "z")))
                callBlock(success, GetMyPtbResult::responseWithDic(reply));
            else
                callBlock(failed, textAt(reply, "c"));
        },
        failed, SdkRequest::kCannotConnect);
}

// Same as the platform-coin balance with the game ID added as "c". GetMyDiscountResult reads its
// count from "b".
void GetMyDiscountMoneyWithsuccess(std::function<void(const GetMyDiscountResult&)> success, MessageFailed failed) {
    Dictionary d;
    field(d, "z", state().appID());
    field(d, "b", state().userName());
    field(d, "c", state().gameID());
    post(
        P::kTtbpayGetDJQ, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (ReplyValue::isTextOne(at(reply, "z")))
                callBlock(success, GetMyDiscountResult::responseWithDic(reply));
            else
                callBlock(failed, textAt(reply, "c"));
        },
        failed, SdkRequest::kCannotConnect);
}

// status and page are sent as the caller gives them. A code of "1" succeeds even when "data" is
// not an array, and the model then holds no records.
void payRecordsWithStatus(const OptionalText& status, const OptionalText& page,
                          std::function<void(const OrderRecords&)> success, MessageFailed failed) {
    Dictionary d;
    field(d, "z", state().userName());
    field(d, "b", state().appID());
    field(d, "c", status);
    field(d, "d", page);
    post(
        P::kPayPayRecords, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (ReplyValue::isTextOne(at(reply, "code")))
                callBlock(success, OrderRecords::responseWithDic(reply));
            else
                callBlock(failed, textAt(reply, "msg"));
        },
        failed, SdkRequest::kCannotConnect);
}

// Entries are scanned in array order, and the first one whose "z" reads 2 ends the scan. A "data"
// that is missing or not an array returns with no block called, the same as an array with no
// match.
void GetPayWayssuccess(std::function<void(const ReplyField& way)> success, MessageFailed failed) {
    Dictionary d;
    field(d, "z", state().appID());
    field(d, "b", state().gameID());
    field(d, "h", SdkRequest::advertisingIdentifier());
    field(d, "os", OptionalText("ios"));
    post(
        P::kPayBillionGetPayWayios, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (!ReplyValue::isTextOne(at(reply, "code")))
                return callBlock(failed, textAt(reply, "msg"));
            ReplyField data = at(reply, "data");
            if (!data || !data->array())
                return;
            for (const Value& way : *data->array()) {
                if (ReplyValue::intValue(at(way, "z")) == 2)
                    return callBlock(success, at(way, "d"));
            }
        },
        failed, SdkRequest::kCannotConnect);
}

// Success gets the raw "data" unparsed; the caller decides how to read it.
void getGameDetailInfosuccess(std::function<void(const ReplyField& data)> success, MessageFailed failed) {
    Dictionary d;
    field(d, "z", state().appID());
    field(d, "b", state().gameID());
    post(
        P::kGameDetail, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (ReplyValue::isTextOne(at(reply, "code")))
                callBlock(success, at(reply, "data"));
            else
                callBlock(failed, textAt(reply, "msg"));
        },
        failed, SdkRequest::kCannotConnect);
}

void getGiffCodeForInfoid(const OptionalText&, std::function<void(const ReplyField&)>, MessageFailed) {}

void GetGamePresentHtmlsuccess(std::function<void(const ReplyField&)>, MessageFailed) {}

}  // namespace velmo::sdk::QxPayAPI
