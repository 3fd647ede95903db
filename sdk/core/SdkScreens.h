#pragma once
// The SDK's screens as the facade and the helper button reach them: the login window
// (QxLoginVC), the pay centre (QxPayVC) with the Alipay return handler (QxPayPlug), and the user
// centre (QxSuTabBarVC). They are built apart from the SDK core, on later floors, and installed
// here; a default answers nothing, as a window the player leaves open answers nothing. Tests
// install fakes. Main thread.

#include <functional>
#include <memory>

#include "platform/foundation/InstalledService.h"
#include "platform/foundation/Value.h"
#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

// The login window's success block: login time, user name, sign, real-name status.
using LoginWindowSuccess = std::function<void(const OptionalText& loginTime, const OptionalText& userName,
                                              const OptionalText& sign, const OptionalText& rzStatus)>;
// The pay centre's blocks: (status, money) and (error message, code text, money).
using PayCentreSuccess = std::function<void(const OptionalText& status, const OptionalText& money)>;
using PayCentreFailed =
    std::function<void(const OptionalText& error, const OptionalText& code, const OptionalText& money)>;

// What the pay centre is opened with.
struct PayCentreRequest {
    OptionalText roleId, serviceId, aliPayMoney, cpExtend, productName, productDesc;
};

// The screens come in three parts, each installed on its own (a build without the user centre
// still logs in and pays). Until a part is installed its default says in one log line which
// screen was asked for and answers nothing. Installing one says so in a log line too.

// The login window (QxLoginVC).
class SdkLoginWindow {
public:
    virtual ~SdkLoginWindow() = default;
    // QxLoginVC loadAlterLoginVCResultSuccess:failed:
    virtual void loadAlterLoginVC(LoginWindowSuccess success, CodeFailed failed);
    static SdkLoginWindow& shared();
    // Null goes back to the default.
    static void install(std::unique_ptr<SdkLoginWindow> screen);
};

// The pay centre (QxPayVC) and the Alipay return handler it pays through (QxPayPlug).
class SdkPayCentre {
public:
    virtual ~SdkPayCentre() = default;
    // QxPayVC loadToPayVCWithroleid:ServiceID:aliPayMoney:cpExtend:productName:productDesc:...
    virtual void loadToPayVC(const PayCentreRequest& request, PayCentreSuccess success, PayCentreFailed failed);
    // QxPayPlug setAlipayResultDic: (a result that any sender's URL may carry; the pay side
    // settles nothing on it alone).
    virtual void setAlipayResultDic(const platform::Value::Dictionary& result);
    static SdkPayCentre& shared();
    static void install(std::unique_ptr<SdkPayCentre> screen);
};

// The user centre (QxSuTabBarVC).
class SdkUserCentre {
public:
    virtual ~SdkUserCentre() = default;
    // A new QxSuTabBarVC presented full screen; its logout calls `logoutBlock`.
    virtual void presentUserCenter(std::function<void()> logoutBlock);
    static SdkUserCentre& shared();
    static void install(std::unique_ptr<SdkUserCentre> screen);
};

}  // namespace velmo::sdk
