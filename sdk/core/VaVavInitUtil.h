#pragma once
// The SDK's start-up: installs the application's URL cache (4 MiB in memory, 32 MiB on disk under
// "nsurlcache"), asks the server for the service information ("Service/getkefu") and keeps the
// update address it may announce. While that address passes isURL, every login request shows
// the forced-update prompt (QxUpdateView) instead of the login window. Each showAlterView adds
// one more prompt; a prompt never closes. Main thread.

#include "sdk/core/api/SdkRequest.h"

namespace velmo::sdk {

class VaVavInitUtil {
public:
    static constexpr uint64_t kMemoryCapacity = 4 * 1024 * 1024;
    static constexpr uint64_t kDiskCapacity = 32 * 1024 * 1024;
    static constexpr const char* kDiskPath = "nsurlcache";

    // The singleton, made on first call (put back by the process reset).
    static VaVavInitUtil& sharedInstance();

    void initDidFinishLaunchingWithOptions();
    const OptionalText& updateUrl() const { return update; }
    void setUpdateUrl(OptionalText value) { update = std::move(value); }
    // A new prompt centred on the screen in the key window; nothing without a key window.
    void showAlterView();

private:
    OptionalText update;
};

}  // namespace velmo::sdk
