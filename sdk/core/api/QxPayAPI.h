#pragma once
// The pay requests, callable from any object (the category on NSObject of the device build): the
// game order's payment by Alipay app, WeChat or web page, or from the wallet (platform coins,
// vouchers, star coins); buying platform coins by Alipay or WeChat; balance, record, pay-way and
// game-detail queries; and the service-info request of start-up. All go over the encoded
// transport. Codes compare by intValue, except the queries that compare the code's text with "1"
// (the number 1 counts). A missing value leaves its key out, except in the queries, which send it
// as "". Transport failures give "服务器错误" ("501" where the block takes a code) or, for the
// queries, "无法连接服务器". Amounts are sent as the caller gives them: the server must compute
// what is due itself. Nothing of a request or a reply is logged. Main thread.

#include <functional>

#include "sdk/core/api/ReplyModels.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk::QxPayAPI {

// The arguments of the order and wallet payments, as the pay centre fills them.
struct PayOrder {
    OptionalText money, realMoney, cid, sb, orderNumber, discount, payType;
    OptionalText roleId, serverId, productName, productDesc, cpExtend;
    OptionalText url;  // the pay way's path (Alipay app and WeChat payments)
};

// Order payments. "z"/"code" 11 (the order needs no payment) fails with the text "11".
void doAlipayAppPayWithMoney(const PayOrder& order, std::function<void(const AlipayInfo&)> success,
                             MessageFailed failed);
// Succeeds with a NotifyServer whose url is the reply's "data"; a reply that does not decode fails
// with "服务器错误".
void doWxPayWithMoney(const PayOrder& order, std::function<void(const NotifyServer&)> success, MessageFailed failed);
// "H5pay/pay" with payType as the pay kind.
void doH5PayWithMoney(const PayOrder& order, std::function<void(const NotifyServer&)> success, MessageFailed failed);

// Wallet payments: failed(reply "c", reply "z"). The orderNumber argument is not sent.
void doPtbPayWithMoney(const PayOrder& order, std::function<void(const PtbPay&)> success, CodeFailed failed);
void doDjqPayWithMoney(const PayOrder& order, std::function<void(const DiscountPayWay&)> success, CodeFailed failed);
void doStarsPayWithMoney(const PayOrder& order, std::function<void(const DiscountPayWay&)> success,
                         CodeFailed failed);

// Platform-coin purchases; money is the amount in yuan.
void doBuyPtbByAlipayWithMoney(const OptionalText& money, std::function<void(const AlipayInfo&)> success,
                               MessageFailed failed);
void doBuyPtbByWxWithMoney(const OptionalText& money, std::function<void(const NotifyServer&)> success,
                           MessageFailed failed);

// Service info: success gets the reply's "data"; a code other than 1 calls no block.
void doGetSdkInfo(std::function<void(const ReplyField& data)> success, MessageFailed failed);
void GetMyPtbMoneyWithsuccess(std::function<void(const GetMyPtbResult&)> success, MessageFailed failed);
void GetMyDiscountMoneyWithsuccess(std::function<void(const GetMyDiscountResult&)> success, MessageFailed failed);
void payRecordsWithStatus(const OptionalText& status, const OptionalText& page,
                          std::function<void(const OrderRecords&)> success, MessageFailed failed);
// Success gets "d" of the first pay way whose "z" is 2; without one no block is called.
void GetPayWayssuccess(std::function<void(const ReplyField& way)> success, MessageFailed failed);
// Posts to the base URL followed by "d"; success gets the reply's "data".
void getGameDetailInfosuccess(std::function<void(const ReplyField& data)> success, MessageFailed failed);
// These two send nothing and call nothing.
void getGiffCodeForInfoid(const OptionalText& infoid, std::function<void(const ReplyField&)> success,
                          MessageFailed failed);
void GetGamePresentHtmlsuccess(std::function<void(const ReplyField&)> success, MessageFailed failed);

}  // namespace velmo::sdk::QxPayAPI
