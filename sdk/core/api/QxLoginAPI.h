#pragma once
// The account requests, callable from any object (the category on NSObject of the device build):
// password, phone-code and token login, registration, SMS codes, the real-name check, the login
// notice, the logout, role and online-time reports, and the saved-accounts store. Each call fills
// its short keys from its arguments and ShareVale (a missing value leaves its key out), posts
// them to its path, branches on the reply's code (read as intValue; a reply that does not decode
// reads 0 and takes the failed path with no message) and writes what the session needs back to
// ShareVale. Transport failures give "服务器错误" (code "501" where the block takes one), or
// "无法连接服务器" for the token login. Nothing of a request or a reply is logged. Main thread.

#include <functional>

#include "platform/foundation/Value.h"
#include "sdk/core/api/ReplyModels.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk::QxLoginAPI {

// "Login/telregister": stores the reply's "tk" as loginToken and its "url" as iosWapBoxUrl.
void doPhoneYzmLoginWithNumber(const OptionalText& number, const OptionalText& code,
                               std::function<void(const LoginResult&)> success, CodeFailed failed);
// "login/dologin": stores the reply's "url" as iosWapBoxUrl.
void LonginWithUsername(const OptionalText& userName, const OptionalText& passWorld,
                        std::function<void(const LoginResult&)> success, CodeFailed failed);
// "Login/auto_login" with the stored token: stores the reply's "tk" as loginToken.
void doNoPwdLoginWithSuccess(std::function<void(const LoginResult&)> success, CodeFailed failed);
// "login/register".
void registerNewWithUsername(const OptionalText& userName, const OptionalText& passWorld,
                             std::function<void(const RegisterResult&)> success, MessageFailed failed);
// "Sdkhome/yzm" (plain): success gets a bare response whose mesage is "验证码已发送".
void getSdkCodeWithNumber(const OptionalText& number, const OptionalText& name, const OptionalText& type,
                          std::function<void(const QxBaseResponse&)> success, MessageFailed failed);
// "login/idcheck".
void postRealNameToServerWithRealName(const OptionalText& realName, const OptionalText& userNumber,
                                      std::function<void(const rzResult&)> success, MessageFailed failed);
// "Sdkmsg/getmsg": failed("获取失败", the reply's code) when the code is not 1.
void GetNoticeWithSuccess(std::function<void(const GetNotice&)> success, CodeFailed failed);
// "login/logout": any reply clears the user name to ""; a failure changes nothing. The password
// stays in the keychain.
void LonginOutSendToService();
// "User/setRole" with the role dictionary's "roleId", "roleName", "roleLevel", "zoneId",
// "zoneName" and "ext": failed("信息错误") when the code is not 1.
void SetRoleInfoWithInfoDic(const platform::Value::Dictionary& infoDic, std::function<void()> success,
                            MessageFailed failed);
// "login/setTime": only a code of -2 calls the block, with the reply's "b".
void doUploadUserOlineTimeBlock(std::function<void(const OptionalText& message)> block);

// The saved accounts: pairs [user name, password], newest last, one per name, kept in the
// keychain under kSavedAccountsKey. A list an earlier version left in the user defaults under the
// same key is taken over once; the defaults copy goes only once the keychain gives it back.
inline constexpr const char* kSavedAccountsKey = "Qx_accounts";
platform::Value::Array savedAccounts();
// False (nothing stored) for a model without a user name or a password.
bool userLoginInfoWriteToLocal(const LoginResult& result);

}  // namespace velmo::sdk::QxLoginAPI
