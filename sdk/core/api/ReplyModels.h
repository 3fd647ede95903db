#pragma once
// The reply models: small value objects that the account and pay calls build from the server's
// replies before handing them to the screens. Each is filled by its own responseWithDic from
// fixed short keys; a property keeps the reply's value as it came (a text or a number, as the
// server sent it) and a missing key leaves it empty. Property names are the interface and keep
// their spelling: `mesage`, `urserPwd`, `messge`, `Paytype`. Only three conversions happen:
// `isMustRZ` (boolValue of "frz"), the "%@" text of `status` and `timestamp`, and the element
// lists of `OrderRecords` and `PayWay`. A reply that is not a dictionary fills nothing. Pure.

#include <optional>
#include <string>
#include <vector>

#include "sdk/core/api/ReplyValue.h"

namespace velmo::sdk {

struct QxBaseResponse {
    ReplyField code;
    ReplyField mesage;
    // The base class reads nothing: a new empty object whatever it is given.
    static QxBaseResponse responseWithDic(const ReplyField& dic);
};

struct LoginResult : QxBaseResponse {
    ReplyField userName, urserPwd, sign, sinceTime, sid, rz, isCancel, isck, rzStatus, lmitTime;
    bool isMustRZ = false;
    static LoginResult responseWithDic(const ReplyField& dic);
};

struct RegisterResult : QxBaseResponse {
    ReplyField userName, userPwd;
    ReplyField sign, sinceTime;  // declared by the interface, never filled
    static RegisterResult responseWithDic(const ReplyField& dic);
};

struct rzResult : QxBaseResponse {
    bool isMustRZ = false;
    ReplyField rzStatus, lmitTime;
    static rzResult responseWithDic(const ReplyField& dic);
};

struct GetMyPtbResult : QxBaseResponse {
    ReplyField ptb;
    static GetMyPtbResult responseWithDic(const ReplyField& dic);
};

struct GetNotice : QxBaseResponse {
    ReplyField content, noticeId;
    std::string status = "(null)";
    static GetNotice responseWithDic(const ReplyField& dic);
};

struct LoginOut : QxBaseResponse {
    static LoginOut responseWithDic(const ReplyField& dic);
};

struct PtbPay : QxBaseResponse {
    ReplyField orderID;
    static PtbPay responseWithDic(const ReplyField& dic);
};

struct PayWay : QxBaseResponse {
    std::vector<PayWay> data;
    static PayWay responseWithDic(const ReplyField& dic);
};

struct HelpQQAndTel : QxBaseResponse {
    ReplyField QQ, TEL, rudRate, libaoShow;
    static HelpQQAndTel responseWithDic(const ReplyField& dic);
};

struct QuickPay : QxBaseResponse {
    ReplyField url, orderID;
    static QuickPay responseWithDic(const ReplyField& dic);
};

struct OrderRecords : QxBaseResponse {
    ReplyField orderID, amount, Paytype, creatSinceTime, creatTime;
    // None when the reply's "data" is not an array.
    std::optional<std::vector<OrderRecords>> dataArray;
    static OrderRecords responseWithDic(const ReplyField& dic);
};

struct GameDetail : QxBaseResponse {
    ReplyField iconURL, desc, downLoadURL, gameName;
    static GameDetail responseWithDic(const ReplyField& dic);
};

struct NotifyServer : QxBaseResponse {
    ReplyField messge, url;
    static NotifyServer responseWithDic(const ReplyField& dic);
};

struct WeiXinInfo : QxBaseResponse {
    ReplyField appid, noncestr, package, partnerid, prepayid, sign;
    std::string timestamp = "(null)";
    static WeiXinInfo responseWithDic(const ReplyField& dic);
};

struct DiscountPayWay : QxBaseResponse {
    ReplyField orderID;
    static DiscountPayWay responseWithDic(const ReplyField& dic);
};

struct GetMyDiscountResult : QxBaseResponse {
    ReplyField discountNum;
    static GetMyDiscountResult responseWithDic(const ReplyField& dic);
};

struct AlipayInfo : QxBaseResponse {
    ReplyField signStr;
    static AlipayInfo responseWithDic(const ReplyField& dic);
};

}  // namespace velmo::sdk
