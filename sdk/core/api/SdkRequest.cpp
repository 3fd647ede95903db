/*
 * Fills request dictionaries for the account and pay calls. Each put writes its key only when the
 * value is present. putPlayer copies four values from the shared state as they stand at the call.
 */
#include "sdk/core/api/SdkRequest.h"

#include "platform/foundation/AdSupport.h"
#include "sdk/core/state/ShareVale.h"

namespace velmo::sdk {

void SdkRequest::put(platform::Value::Dictionary& request, const char* key, const OptionalText& value) {
    if (value)
        request.insert_or_assign(key, platform::Value(*value));
}

// insert_or_assign replaces an earlier value under the same key, so the later put wins.
void SdkRequest::put(platform::Value::Dictionary& request, const char* key, const ReplyField& value) {
    if (value)
        request.insert_or_assign(key, *value);
}

OptionalText SdkRequest::advertisingIdentifier() { return platform::ASIdentifierManager::advertisingIdentifier(); }

void SdkRequest::putPlayer(platform::Value::Dictionary& request) {
    std::shared_ptr<ShareVale> vale = ShareVale::sharedInstance();
    put(request, "username", vale->userName());
    put(request, "gid", vale->gameID());
    put(request, "cpsId", vale->chanelid());
    put(request, "appid", vale->appID());
}

}  // namespace velmo::sdk
