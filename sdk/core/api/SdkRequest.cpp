#include "sdk/core/api/SdkRequest.h"

#include "platform/foundation/AdSupport.h"

namespace velmo::sdk {

void SdkRequest::put(platform::Value::Dictionary& request, const char* key, const OptionalText& value) {
    if (value)
        request.insert_or_assign(key, platform::Value(*value));
}

void SdkRequest::put(platform::Value::Dictionary& request, const char* key, const ReplyField& value) {
    if (value)
        request.insert_or_assign(key, *value);
}

OptionalText SdkRequest::advertisingIdentifier() { return platform::ASIdentifierManager::advertisingIdentifier(); }

}  // namespace velmo::sdk
