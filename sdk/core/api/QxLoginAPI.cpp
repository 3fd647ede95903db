/*
 * Builds and posts the SDK's account requests: logins, registration, verification codes, real-name
 * checks, notices, logout, and role and online-time reports, plus the saved-account list in the
 * keychain. Each request is a dictionary of short keys filled from the caller's values and the
 * shared ShareVale state. It is posted through NetWorkManager, or through BVMTmxNetTool for the
 * code request, and the reply handler tests a numeric code before calling the success or failure
 * block through callBlock. The three logins share loginRequest and postLogin, which write the new
 * token or box address into the shared state before success is reported. Saved accounts move from
 * the user defaults into the keychain on a read that finds the keychain empty.
 */
#include "sdk/core/api/QxLoginAPI.h"

#include <memory>

#include "platform/foundation/SystemLog.h"
#include "sdk/core/net/BVMTmxNetTool.h"
#include "sdk/core/net/NetWorkManager.h"
#include "sdk/core/state/QxKeyChain.h"
#include "sdk/core/net/SdkApiPathTable.h"
#include "sdk/core/state/SdkStorage.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::sdk::QxLoginAPI {

using platform::Value;
using Dictionary = Value::Dictionary;
using P = SdkApiPathTable;

namespace {

// The live shared state (the singleton holds it for as long as a call runs).
ShareVale& state() { return *ShareVale::sharedInstance(); }

ReplyField at(const ReplyField& reply, const char* key) { return ReplyValue::field(reply, key); }
int32_t codeOf(const ReplyField& reply, const char* key) { return ReplyValue::intValue(at(reply, key)); }
OptionalText textAt(const ReplyField& reply, const char* key) { return ReplyValue::text(at(reply, key)); }

// The keys the three logins share.
Dictionary loginRequest(const OptionalText& user, const OptionalText& password) {
    ShareVale& s = state();
    Dictionary d;
    // "z" and "b" carry the caller's user and password; the other keys are read from the shared
    // state at the time of the call.
    SdkRequest::put(d, "z", user);
    SdkRequest::put(d, "b", password);
    SdkRequest::put(d, "c", s.phoneType());
    SdkRequest::put(d, "d", s.gameID());
    SdkRequest::put(d, "e", SdkRequest::advertisingIdentifier());
    SdkRequest::put(d, "f", s.chanelid());
    SdkRequest::put(d, "x", s.appID());
    return d;
}

// Posts a login request; on code 1 `store` runs before the success block.
void postLogin(const char* path, const Dictionary& request, const char* transportMessage,
               std::function<void(const ReplyField&)> store, std::function<void(const LoginResult&)> success,
               CodeFailed failed) {
    NetWorkManager::sharedInstance().PostCouponURL(
        path, request,
        [store = std::move(store), success, failed](const ReplyField& reply) {
            // Only code 1 counts as success. `store` writes into the shared state before the
            // success block runs, so that block already sees the new token or address.
            if (codeOf(reply, "z") == 1) {
                store(reply);
                callBlock(success, LoginResult::responseWithDic(reply));
            } else {
                // The failure block gets the message at "x" and, as text, the same "z" field the
                // success test read as a number.
                callBlock(failed, textAt(reply, "x"), textAt(reply, "z"));
            }
        },
        [failed, transportMessage](const platform::URLError&) {
            // A transport failure gives the caller's fixed message with
            // SdkRequest::kTransportCode, so the failure block can tell it apart from a server
            // answer.
            callBlock(failed, OptionalText(transportMessage), OptionalText(SdkRequest::kTransportCode));
        });
}

}  // namespace

void doPhoneYzmLoginWithNumber(const OptionalText& number, const OptionalText& code,
                               std::function<void(const LoginResult&)> success, CodeFailed failed) {
    ShareVale& s = state();
    // No password is sent; the phone number and the code under "i" stand in for it.
    Dictionary d = loginRequest(number, std::nullopt);
    SdkRequest::put(d, "h", s.version());
    SdkRequest::put(d, "i", code);
    postLogin(
        P::kLoginTelregister, d, SdkRequest::kServerError,
        [](const ReplyField& reply) {
            // This login replaces both the login token and the box address.
            state().setLoginToken(textAt(reply, "tk"));
            state().iosWapBoxUrl = textAt(reply, "url");
        },
        std::move(success), std::move(failed));
}

void LonginWithUsername(const OptionalText& userName, const OptionalText& passWorld,
                        std::function<void(const LoginResult&)> success, CodeFailed failed) {
    postLogin(
        P::kLoginDologin, loginRequest(userName, passWorld), SdkRequest::kServerError,
        [](const ReplyField& reply) { state().iosWapBoxUrl = textAt(reply, "url"); }, std::move(success),
        std::move(failed));
}

void doNoPwdLoginWithSuccess(std::function<void(const LoginResult&)> success, CodeFailed failed) {
    ShareVale& s = state();
    // Sends the stored name with an empty password and the stored token; a reply with code 1
    // replaces the token and leaves the address as it was.
    Dictionary d = loginRequest(s.userName(), OptionalText(""));
    SdkRequest::put(d, "tk", s.loginToken());
    postLogin(
        P::kLoginAutoLogin, d, SdkRequest::kCannotConnect,
        [](const ReplyField& reply) { state().setLoginToken(textAt(reply, "tk")); }, std::move(success),
        std::move(failed));
}

void registerNewWithUsername(const OptionalText& userName, const OptionalText& passWorld,
                             std::function<void(const RegisterResult&)> success, MessageFailed failed) {
    Dictionary d = loginRequest(userName, passWorld);
    SdkRequest::put(d, "h", state().version());
    NetWorkManager::sharedInstance().PostCouponURL(
        P::kLoginRegister, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            // The failure block reads its message at "d" rather than "x", and it gets no code.
            if (codeOf(reply, "z") == 1)
                callBlock(success, RegisterResult::responseWithDic(reply));
            else
                callBlock(failed, textAt(reply, "d"));
        },
        [failed](const platform::URLError&) { callBlock(failed, OptionalText(SdkRequest::kServerError)); });
}

void getSdkCodeWithNumber(const OptionalText& number, const OptionalText& name, const OptionalText& type,
                          std::function<void(const QxBaseResponse&)> success, MessageFailed failed) {
    Dictionary d;
    SdkRequest::put(d, "sj", number);
    SdkRequest::put(d, "username", name);
    SdkRequest::put(d, "type", type);
    // Sent through BVMTmxNetTool, unlike the other requests here. Success is code 1 under "a", and
    // the reply's content is not passed on: the success block gets a response holding only a fixed
    // message.
    BVMTmxNetTool::sharedTool().PostWithURLString(
        P::kSdkhomeYzm, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (codeOf(reply, "a") == 1) {
                QxBaseResponse sent;
                sent.mesage = Value("验证码已发送");
                callBlock(success, sent);
            } else {
                callBlock(failed, textAt(reply, "b"));
            }
        },
        [failed](const platform::URLError&) { callBlock(failed, OptionalText(SdkRequest::kServerError)); });
}

void postRealNameToServerWithRealName(const OptionalText& realName, const OptionalText& userNumber,
                                      std::function<void(const rzResult&)> success, MessageFailed failed) {
    ShareVale& s = state();
    Dictionary d;
    // The id number and name come from the caller; the user and game come from the shared state.
    SdkRequest::put(d, "id", userNumber);
    SdkRequest::put(d, "r", realName);
    SdkRequest::put(d, "i", s.userName());
    SdkRequest::put(d, "g", s.gameID());
    NetWorkManager::sharedInstance().PostCouponURL(
        P::kLoginIdcheck, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (codeOf(reply, "z") == 1)
                callBlock(success, rzResult::responseWithDic(reply));
            else
                callBlock(failed, textAt(reply, "b"));
        },
        [failed](const platform::URLError&) { callBlock(failed, OptionalText(SdkRequest::kServerError)); });
}

void GetNoticeWithSuccess(std::function<void(const GetNotice&)> success, CodeFailed failed) {
    ShareVale& s = state();
    Dictionary d;
    SdkRequest::put(d, "z", s.userName());
    SdkRequest::put(d, "b", s.chanelid());
    SdkRequest::put(d, "c", s.gameID());
    NetWorkManager::sharedInstance().PostCouponURL(
        P::kSdkmsgGetmsg, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (codeOf(reply, "code") == 1)
                callBlock(success, GetNotice::responseWithDic(reply));
            else
                callBlock(failed, OptionalText("获取失败"), textAt(reply, "code"));
        },
        [failed](const platform::URLError&) {
            callBlock(failed, OptionalText(SdkRequest::kServerError), OptionalText(SdkRequest::kTransportCode));
        });
}

void LonginOutSendToService() {
    ShareVale& s = state();
    Dictionary d;
    SdkRequest::put(d, "z", s.userName());
    SdkRequest::put(d, "b", s.phoneType());
    SdkRequest::put(d, "c", s.gameID());
    SdkRequest::put(d, "e", s.chanelid());
    SdkRequest::put(d, "f", s.appID());
    SdkRequest::put(d, "h", s.version());
    SdkRequest::put(d, "d", SdkRequest::advertisingIdentifier());
    NetWorkManager::sharedInstance().PostCouponURL(
        P::kLoginLogout, d, [](const ReplyField&) { state().setUserName(OptionalText("")); },
        [](const platform::URLError&) {});
}

void SetRoleInfoWithInfoDic(const Dictionary& infoDic, std::function<void()> success, MessageFailed failed) {
    ShareVale& s = state();
    // A key missing from infoDic gives an empty field. The lambda holds infoDic by reference and
    // is used only before this function returns.
    auto role = [&](const char* key) -> ReplyField {
        auto it = infoDic.find(key);
        return it == infoDic.end() ? ReplyField() : ReplyField(it->second);
    };
    Dictionary d;
    SdkRequest::put(d, "z", s.userName());
    SdkRequest::put(d, "b", s.gameID());
    SdkRequest::put(d, "c", role("roleId"));
    SdkRequest::put(d, "d", role("roleName"));
    SdkRequest::put(d, "e", role("roleLevel"));
    SdkRequest::put(d, "f", role("zoneId"));
    SdkRequest::put(d, "x", role("zoneName"));
    SdkRequest::put(d, "h", role("ext"));
    SdkRequest::put(d, "i", s.appID());
    SdkRequest::put(d, "xh", s.subUserName());
    NetWorkManager::sharedInstance().PostCouponURL(
        P::kUserSetRole, d,
        [success = std::move(success), failed](const ReplyField& reply) {
            if (codeOf(reply, "code") == 1)
                callBlock(success);
            else
                callBlock(failed, OptionalText("信息错误"));
        },
        [failed](const platform::URLError&) { callBlock(failed, OptionalText(SdkRequest::kServerError)); });
}

void doUploadUserOlineTimeBlock(std::function<void(const OptionalText& message)> block) {
    ShareVale& s = state();
    Dictionary d;
    SdkRequest::put(d, "n", s.userName());
    SdkRequest::put(d, "g", s.gameID());
    NetWorkManager::sharedInstance().PostCouponURL(
        P::kLoginSetTime, d,
        [block = std::move(block)](const ReplyField& reply) {
            // The block runs only for code -2, with the message under "b"; every other reply and
            // every transport failure is silent.
            if (codeOf(reply, "z") == -2)
                callBlock(block, textAt(reply, "b"));
        },
        [](const platform::URLError&) {});
}

Value::Array savedAccounts() {
    // Once the keychain holds anything under the key it wins: a non-array there gives an empty
    // list, and the defaults are not read.
    if (std::optional<Value> list = QxKeyChain::load(kSavedAccountsKey))
        return list->array() ? *list->array() : Value::Array();
    platform::UserDefaults& defaults = SdkStorage::defaults();
    Value old = defaults.objectForKey(kSavedAccountsKey);
    if (!old.array())
        return Value::Array();
    // Taken over from the defaults: removed there only once the keychain gives the same list back.
    if (QxKeyChain::save(kSavedAccountsKey, old) && QxKeyChain::load(kSavedAccountsKey) == old) {
        defaults.removeObjectForKey(kSavedAccountsKey);
        defaults.synchronize();
    } else {
        platform::systemLog("SDK: the saved accounts stay in the defaults: the keychain did not keep them");
    }
    // The defaults list is returned whether or not the move succeeded.
    return *old.array();
}

bool userLoginInfoWriteToLocal(const LoginResult& result) {
    // Both name and password must be present; nothing is written otherwise.
    if (!result.userName || !result.urserPwd) {
        platform::systemLog("SDK: an account without a name or a password is not saved");
        return false;
    }
    Value::Array list = savedAccounts();
    for (auto it = list.begin(); it != list.end(); ++it) {
        const Value::Array* pair = it->array();
        // Only the first entry whose first element is this name is removed before the new pair is
        // added.
        if (pair && !pair->empty() && pair->front() == *result.userName) {
            list.erase(it);
            break;
        }
    }
    Value::Array pair;
    pair.push_back(*result.userName);
    pair.push_back(*result.urserPwd);
    // Appended last, so the newest login ends the list as a [name, password] pair; the answer is
    // whether the keychain save succeeded.
    list.emplace_back(std::move(pair));
    const Value stored(list);
    return QxKeyChain::save(kSavedAccountsKey, stored);
}

}  // namespace velmo::sdk::QxLoginAPI
