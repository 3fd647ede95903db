// The pay calls: the three request layouts, each reply branch, the queries' text comparison and
// "" for missing values, the calls that answer nothing, and the failure texts.

#include <gtest/gtest.h>

#include "sdk/core/SdkCallTable.h"
#include "sdk/core/api/QxPayAPI.h"

using namespace velmo;
using platform::Value;
using Dictionary = Value::Dictionary;
using test::CallRow;
using test::d;
using test::failedInto;
using test::failedWithCodeInto;
using test::t;
namespace pay = sdk::QxPayAPI;

namespace {

// Runs rows in the same table format as the account calls. The helpers build one order and the two
// field layouts it is sent in.
class PayCalls : public test::SdkCallTable {
protected:
    // Every order carries the same amounts and ids. withCoupon false leaves cid unset, and a null
    // url leaves url unset. A url that is given is the path the order calls post to, as each row's
    // expected path shows.
    static pay::PayOrder order(const char* url, bool withCoupon = true) {
        pay::PayOrder o;
        o.money = "6";
        o.realMoney = "5.5";
        o.cid = withCoupon ? sdk::OptionalText("C9") : std::nullopt;
        o.sb = "0";
        o.orderNumber = "N1";
        o.discount = "0.90";
        o.roleId = "r1";
        o.serverId = "s1";
        o.productName = "gem";
        o.productDesc = "60 gems";
        o.cpExtend = "cp-1";
        o.url = url ? sdk::OptionalText(url) : std::nullopt;
        return o;
    }
    // The wallet layout, with the kind of payment under z. cid is sent only when the order has a
    // coupon.
    static Dictionary walletFields(const char* kind, bool withCoupon = true) {
        Dictionary f{{"z", kind},    {"p", "6"},  {"b", "5.5"}, {"xx", "0.90"}, {"sb", "0"},       {"c", "DEV-1"},
                     {"d", "a5"},    {"e", "c3"}, {"f", "alice"}, {"x", "r1"},  {"h", "s1"},       {"j", "g7"},
                     {"k", "gem"},   {"l", "60 gems"}, {"y", "cp-1"}, {"tr", "alt"}, {"os", "ios"}};
        if (withCoupon)
            f["cid"] = "C9";
        return f;
    }
    // The order layout. h changes per call: DEV-1 for Alipay, and kIdfa for WeChat and web pay.
    static Dictionary orderFields(const char* kind, const char* h) {
        return {{"z", kind},   {"p", "6"},  {"b", "5.5"}, {"xx", "0.90"},   {"cid", "C9"}, {"sb", "0"},
                {"c", "alice"}, {"d", "r1"}, {"e", "s1"}, {"f", "g7"},     {"x", "N1"},   {"y", "60 gems"},
                {"l", "gem"},  {"n", "cp-1"}, {"j", "a5"}, {"k", "c3"},    {"tr", "alt"}, {"h", h},
                {"os", "ios"}};
    }
};

TEST_F(PayCalls, WalletPaymentsSendTheWalletLayout) {
    auto ptb = [](std::string& o) {
        pay::doPtbPayWithMoney(order(nullptr), [&o](const sdk::PtbPay& r) { o += "ok " + d(r.orderID); },
                               failedWithCodeInto(o));
    };
    // This order has no coupon, so the expected fields leave out cid.
    auto djq = [](std::string& o) {
        pay::doDjqPayWithMoney(order(nullptr, false), [&o](const sdk::DiscountPayWay& r) { o += "ok " + d(r.orderID); },
                               failedWithCodeInto(o));
    };
    auto stars = [](std::string& o) {
        pay::doStarsPayWithMoney(order(nullptr), [&o](const sdk::DiscountPayWay& r) { o += "ok " + d(r.orderID); },
                                 failedWithCodeInto(o));
    };
    // A z of 1, or "1" as text, succeeds with b as the order id. Any other z fails with c as the
    // message and z as the code, 11 for star coins included.
    run({
        {"platform coins", ptb, "TtbpayBillion/ttbnew", walletFields("ptb"), Value(Dictionary{{"z", 1}, {"b", "O-1"}}),
         "ok O-1"},
        {"platform coins refused", ptb, "TtbpayBillion/ttbnew", walletFields("ptb"),
         Value(Dictionary{{"z", 4}, {"c", "余额不足"}, {"b", "x"}}), "failed 余额不足|4"},
        {"vouchers without a coupon", djq, "TtbpayBillion/djqpay", walletFields("djq", false),
         Value(Dictionary{{"z", "1"}, {"b", "O-2"}}), "ok O-2"},
        {"star coins", stars, "TtbpayBillion/starcoinpay", walletFields("xb"), Value(Dictionary{{"z", 11}, {"c", "free"}}),
         "failed free|11"},
    });
}

TEST_F(PayCalls, OrderPaymentsSendTheOrderLayout) {
    auto alipay = [](std::string& o) {
        pay::doAlipayAppPayWithMoney(order("AlipayappBillion/apppay"),
                                     [&o](const sdk::AlipayInfo& r) { o += "ok " + d(r.signStr); }, failedInto(o));
    };
    auto wx = [](std::string& o) {
        pay::doWxPayWithMoney(order("Wxh5otherBillion/h5pay"), [&o](const sdk::NotifyServer& r) { o += "ok " + d(r.url); },
                              failedInto(o));
    };
    Dictionary alipayFields = orderFields("zfb", "DEV-1");
    Dictionary wxFields = orderFields("wx", kIdfa);
    Dictionary h5Fields = orderFields("h5", kIdfa);
    // The web layout leaves out sb.
    h5Fields.erase("sb");
    // Alipay succeeds on z of 1 with c as the sign, fails on 11 with the bare code "11", and
    // otherwise fails with b. WeChat reads code and also accepts "11" as text. It passes data as
    // the url, "(null)" when absent, fails with msg, and fails with 服务器错误 on an undecodable reply.
    run({
        {"alipay", alipay, "AlipayappBillion/apppay", alipayFields, Value(Dictionary{{"z", 1}, {"c", "signed-order"}}),
         "ok signed-order"},
        {"alipay, no payment needed", alipay, "AlipayappBillion/apppay", alipayFields,
         Value(Dictionary{{"z", 11}, {"b", "covered"}}), "failed 11"},
        {"alipay refused", alipay, "AlipayappBillion/apppay", alipayFields, Value(Dictionary{{"z", 0}, {"b", "closed"}}),
         "failed closed"},
        {"wechat without data", wx, "Wxh5otherBillion/h5pay", wxFields, Value(Dictionary{{"code", 1}}), "ok (null)"},
        {"wechat", wx, "Wxh5otherBillion/h5pay", wxFields,
         Value(Dictionary{{"code", 1}, {"data", "https://pay.example.com/p"}}), "ok https://pay.example.com/p"},
        {"wechat, no payment needed", wx, "Wxh5otherBillion/h5pay", wxFields, Value(Dictionary{{"code", "11"}}),
         "failed 11"},
        {"wechat refused", wx, "Wxh5otherBillion/h5pay", wxFields, Value(Dictionary{{"code", 0}, {"msg", "m"}}),
         "failed m"},
        {"wechat, undecodable reply", wx, "Wxh5otherBillion/h5pay", wxFields, Value(Dictionary{{"raw", "<html>"}}),
         "failed 服务器错误"},
        {"web", [](std::string& o) {
             pay::PayOrder p = order(nullptr);
             p.payType = "h5";
             // Web pay success takes the url from c and the message from b.
             pay::doH5PayWithMoney(p, [&o](const sdk::NotifyServer& r) { o += "ok " + d(r.url) + " " + d(r.messge); },
                                   failedInto(o));
         },
         "H5pay/pay", h5Fields, Value(Dictionary{{"z", 1}, {"c", "u"}, {"b", "m"}}), "ok u m"},
    });
}

TEST_F(PayCalls, PurchasesAndQueries) {
    // The fields both coin purchases share; z is added per payment method.
    Dictionary purchase{{"b", "30"}, {"c", "alice"}, {"os", "ios"}, {"h", kIdfa}, {"j", "g7"}, {"k", "c3"}};
    Dictionary alipayPurchase = purchase;
    alipayPurchase["z"] = "zfb";
    Dictionary wxPurchase = purchase;
    wxPurchase["z"] = "wx";
    auto sdkInfo = [](std::string& o) {
        pay::doGetSdkInfo([&o](const sdk::ReplyField& data) { o += "ok " + d(test::SdkServerFixture::member(*data, "url")); },
                          failedInto(o));
    };
    auto payWays = [](std::string& o) {
        pay::GetPayWayssuccess([&o](const sdk::ReplyField& way) { o += "ok " + d(way); }, failedInto(o));
    };
    auto ways = [](Value::Array list) { return Value(Dictionary{{"code", 1}, {"data", Value(std::move(list))}}); };
    Dictionary payWayFields{{"z", "a5"}, {"b", "g7"}, {"h", kIdfa}, {"os", "ios"}};
    Dictionary kefuFields{{"z", "a5"}, {"x", "ios"}, {"v", "4"}, {"g", "g7"}, {"f", "c3"}};
    // Service info passes data on code 1 and calls nothing on other codes. Pay ways passes the
    // first entry whose z is 2, as a number or as text, so "two" wins over "later"; with no such
    // entry, nothing is called. The coin balance accepts "1" as text and passes b through.
    run({
        {"buy coins by alipay", [](std::string& o) {
             pay::doBuyPtbByAlipayWithMoney("30", [&o](const sdk::AlipayInfo& r) { o += "ok " + d(r.signStr); }, failedInto(o));
         },
         "Alipay/alipay", alipayPurchase, Value(Dictionary{{"z", 1}, {"c", "sig"}}), "ok sig"},
        {"buy coins by wechat", [](std::string& o) {
             pay::doBuyPtbByWxWithMoney("30", [&o](const sdk::NotifyServer& r) { o += "ok " + d(r.url); }, failedInto(o));
         },
         "Wxh5ptb/wxpay", wxPurchase, Value(Dictionary{{"z", 0}, {"b", "no"}}), "failed no"},
        {"service info", sdkInfo, "Service/getkefu", kefuFields,
         Value(Dictionary{{"code", 1}, {"data", Value(Dictionary{{"url", "https://k"}})}}), "ok https://k"},
        {"service info, other code", sdkInfo, "Service/getkefu", kefuFields, Value(Dictionary{{"code", 0}, {"msg", "m"}}), ""},
        {"pay ways without way 2", payWays, "PayBillion/getPayWayios", payWayFields,
         ways({Value(Dictionary{{"z", 1}, {"d", "a"}}), Value(Dictionary{{"z", 5}, {"d", "b"}})}), ""},
        {"pay ways", payWays, "PayBillion/getPayWayios", payWayFields,
         ways({Value(Dictionary{{"z", 1}, {"d", "a"}}), Value(Dictionary{{"z", "2"}, {"d", "two"}}),
               Value(Dictionary{{"z", 2}, {"d", "later"}})}),
         "ok two"},
        {"coin balance, code as text", [](std::string& o) {
             pay::GetMyPtbMoneyWithsuccess([&o](const sdk::GetMyPtbResult& r) { o += "ok " + d(r.ptb); }, failedInto(o));
         },
         "Ttbpay/getRUD", Dictionary{{"z", "a5"}, {"b", "alice"}}, Value(Dictionary{{"z", "1"}, {"b", 120}}), "ok 120"},
        {"voucher balance", [](std::string& o) {
             pay::GetMyDiscountMoneyWithsuccess([&o](const sdk::GetMyDiscountResult& r) { o += "ok " + d(r.discountNum); },
                                                failedInto(o));
         },
         "Ttbpay/getDJQ", Dictionary{{"z", "a5"}, {"b", "alice"}, {"c", "g7"}}, Value(Dictionary{{"z", 2}, {"c", "m"}}),
         "failed m"},
        {"pay records, missing page sent as empty", [](std::string& o) {
             // A missing page is sent as "" under d. The callback would print 99 only if dataArray
             // were absent.
             pay::payRecordsWithStatus("1", std::nullopt, [&o](const sdk::OrderRecords& r) {
                 o += "ok " + std::to_string(r.dataArray ? r.dataArray->size() : 99);
             }, failedInto(o));
         },
         "pay/payRecords", Dictionary{{"z", "alice"}, {"b", "a5"}, {"c", "1"}, {"d", ""}},
         Value(Dictionary{{"code", 1}, {"data", Value::Array{Value(Dictionary{{"z", "A"}})}}}), "ok 1"},
        {"game details", [](std::string& o) {
             pay::getGameDetailInfosuccess([&o](const sdk::ReplyField& data) { o += "ok " + d(data); }, failedInto(o));
         },
         "d", Dictionary{{"z", "a5"}, {"b", "g7"}}, Value(Dictionary{{"code", 1}, {"data", "x"}}), "ok x"},
        {"gift code", [](std::string& o) {
             // For the gift code and the present page, neither callback runs and the rows expect
             // no path or fields.
             pay::getGiffCodeForInfoid("1", [&o](const sdk::ReplyField&) { o += "called"; }, failedInto(o));
         },
         "", {}, Value(), ""},
        {"present page", [](std::string& o) {
             pay::GetGamePresentHtmlsuccess([&o](const sdk::ReplyField&) { o += "called"; }, failedInto(o));
         },
         "", {}, Value(), ""},
    });
}

TEST_F(PayCalls, TransportFailuresGiveTheFixedTexts) {
    // When nothing is listening, most calls report 服务器错误, and platform coins add code 501. The
    // coin balance and pay ways report 无法连接服务器 instead.
    runAgainstClosedPort({
        {"alipay", [](std::string& o) { pay::doAlipayAppPayWithMoney(order("AlipayappBillion/apppay"), nullptr, failedInto(o)); },
         "", {}, Value(), "failed 服务器错误"},
        {"wechat", [](std::string& o) { pay::doWxPayWithMoney(order("Wxh5Billion/h5pay"), nullptr, failedInto(o)); }, "", {},
         Value(), "failed 服务器错误"},
        {"platform coins", [](std::string& o) { pay::doPtbPayWithMoney(order(nullptr), nullptr, failedWithCodeInto(o)); }, "",
         {}, Value(), "failed 服务器错误|501"},
        {"buy coins", [](std::string& o) { pay::doBuyPtbByWxWithMoney("1", nullptr, failedInto(o)); }, "", {}, Value(),
         "failed 服务器错误"},
        {"service info", [](std::string& o) { pay::doGetSdkInfo(nullptr, failedInto(o)); }, "", {}, Value(),
         "failed 服务器错误"},
        {"coin balance", [](std::string& o) { pay::GetMyPtbMoneyWithsuccess(nullptr, failedInto(o)); }, "", {}, Value(),
         "failed 无法连接服务器"},
        {"pay ways", [](std::string& o) { pay::GetPayWayssuccess(nullptr, failedInto(o)); }, "", {}, Value(),
         "failed 无法连接服务器"},
    });
}

}  // namespace
