// Any byte sequence must pass the SDK's readers of outside bytes without a crash, a leak or
// undefined behaviour: a reply body (as it comes, and gzipped so that the inner layers are
// reached), a property list, a keyed archive, a URL, and the reply path of the server calls (a
// body decoded, or JSON of any shape, read by every reply model). The first byte picks the
// reader; the rest is the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URLComponents.h"
#include "sdk/core/net/BVMGzipUtility.h"
#include "sdk/core/net/DecodeGzipBase64.h"
#include "sdk/core/api/ReplyModels.h"

using namespace velmo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A bundle whose settings hold a shift table ('A' + k mod 26), so the reader gets past it: made
    // in the temporary folder (TMPDIR, else /tmp) and removed once the settings are read.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmo-sdk-fuzz-XXXXXX";
    if (!mkdtemp(folder.data()))
        abort();
    std::string table;
    for (int k = 0; k < 64; ++k)
        table += std::string(k ? "," : "") + "\"" + char('A' + k % 26) + "\"";
    std::string settings = "{\"sdk.shiftTable\":[" + table + "]}";
    std::string path = std::string(folder) + "/settings.json";
    if (!platform::writeFileAtomically(path, settings.data(), settings.size()))
        abort();
    setenv("VELMO_BUNDLE", folder.c_str(), 1);
    platform::Bundle::reload();
    platform::Settings::reload();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    platform::setSystemLogSink([](std::string_view) {});  // the readers' log lines are expected
    return 0;
}

namespace {

// Every model reads the reply, and the helpers read its code keys.
void readEveryModel(const sdk::ReplyField& reply) {
    sdk::QxBaseResponse::responseWithDic(reply);
    sdk::LoginResult::responseWithDic(reply);
    sdk::RegisterResult::responseWithDic(reply);
    sdk::rzResult::responseWithDic(reply);
    sdk::GetMyPtbResult::responseWithDic(reply);
    sdk::GetNotice::responseWithDic(reply);
    sdk::LoginOut::responseWithDic(reply);
    sdk::PtbPay::responseWithDic(reply);
    sdk::PayWay::responseWithDic(reply);
    sdk::HelpQQAndTel::responseWithDic(reply);
    sdk::QuickPay::responseWithDic(reply);
    sdk::OrderRecords::responseWithDic(reply);
    sdk::GameDetail::responseWithDic(reply);
    sdk::NotifyServer::responseWithDic(reply);
    sdk::WeiXinInfo::responseWithDic(reply);
    sdk::DiscountPayWay::responseWithDic(reply);
    sdk::GetMyDiscountResult::responseWithDic(reply);
    sdk::AlipayInfo::responseWithDic(reply);
    for (const char* key : {"z", "code", "a", "b", "data"}) {
        sdk::ReplyField value = sdk::ReplyValue::field(reply, key);
        sdk::ReplyValue::intValue(value);
        sdk::ReplyValue::isTextOne(value);
        sdk::ReplyValue::text(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 9) {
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
    case 6:
        readEveryModel(sdk::DecodeGzipBase64::decodingJSON(input));
        break;
    case 7:
        if (auto body = sdk::BVMGzipUtility::gzipData(input))
            readEveryModel(sdk::DecodeGzipBase64::decodingJSON(*body));
        break;
    case 8: {
        platform::Value reply;
        if (platform::Value::fromJson(input, reply))
            readEveryModel(reply);
        break;
    }
    }
    return 0;
}
