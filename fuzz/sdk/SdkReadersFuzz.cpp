// Any byte sequence must pass the SDK's readers of outside bytes without a crash, a leak or
// undefined behaviour: a reply body (as it comes, and gzipped so that the inner layers are
// reached), a property list, a keyed archive, a URL. The first byte picks the reader; the rest
// is the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLComponents.h"
#include "sdk/core/BVMGzipUtility.h"
#include "sdk/core/DecodeGzipBase64.h"

using namespace velmo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A bundle whose settings hold a shift table ('A' + k mod 26), so the reader gets past it.
    char folder[] = "/tmp/velmo-sdk-fuzz-XXXXXX";
    if (!mkdtemp(folder))
        abort();
    std::string table;
    for (int k = 0; k < 64; ++k)
        table += std::string(k ? "," : "") + "\"" + char('A' + k % 26) + "\"";
    std::string settings = "{\"sdk.shiftTable\":[" + table + "]}";
    std::string path = std::string(folder) + "/settings.json";
    if (!platform::writeFileAtomically(path, settings.data(), settings.size()))
        abort();
    setenv("VELMO_BUNDLE", folder, 1);
    platform::Bundle::reload();
    platform::Settings::reload();
    platform::setSystemLogSink([](std::string_view) {});  // the readers' log lines are expected
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
    case 0:
        sdk::DecodeGzipBase64::decodingJSON(input);
        break;
    case 1:
        if (auto body = sdk::BVMGzipUtility::gzipData(input))
            sdk::DecodeGzipBase64::decodingJSON(*body);
        break;
    case 2:
        if (auto body = sdk::BVMGzipUtility::gzipData(input))
            sdk::DecodeGzipBase64::bvm_decodingJSON(*body);
        break;
    case 3:
        platform::PropertyList::read(input, "fuzz");
        break;
    case 4:
        platform::KeyedArchive::unarchive(input, "fuzz");
        break;
    case 5:
        if (auto url = platform::URLComponents::fromString(input)) {
            url->scheme();
            url->user();
            url->password();
            url->host();
            url->path();
            url->query();
            url->fragment();
            url->queryItems();
        }
        break;
    }
    return 0;
}
