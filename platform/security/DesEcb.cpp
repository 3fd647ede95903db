#include "platform/security/DesEcb.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <climits>

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

// The cipher fetched once from a library context that holds the legacy and default providers;
// null when OpenSSL has no legacy provider. Lives for the process.
EVP_CIPHER* desEcbCipher() {
    static EVP_CIPHER* cipher = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        if (!context || !OSSL_PROVIDER_load(context, "legacy") || !OSSL_PROVIDER_load(context, "default")) {
            systemLog("DesEcb: OpenSSL's legacy provider cannot be loaded; DES deciphering is unavailable");
            return static_cast<EVP_CIPHER*>(nullptr);
        }
        EVP_CIPHER* fetched = EVP_CIPHER_fetch(context, "DES-ECB", nullptr);
        if (!fetched)
            systemLog("DesEcb: OpenSSL has no DES-ECB; DES deciphering is unavailable");
        return fetched;
    }();
    return cipher;
}

}  // namespace

std::optional<std::string> DesEcb::decrypt(const Key& key, std::string_view cipherText) {
    if (cipherText.empty() || cipherText.size() % 8 != 0 || cipherText.size() > size_t(INT_MAX) - 8)
        return std::nullopt;
    EVP_CIPHER* cipher = desEcbCipher();
    if (!cipher)
        return std::nullopt;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return std::nullopt;
    std::string out(cipherText.size() + 8, '\0');
    int written = 0;
    int last = 0;
    // EVP checks the padding on the final block: every pad byte must hold the pad's length.
    bool ok = EVP_DecryptInit_ex2(ctx, cipher, key.data(), nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 1) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                                reinterpret_cast<const unsigned char*>(cipherText.data()), int(cipherText.size())) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    out.resize(size_t(written + last));
    return out;
}

}  // namespace velmo::platform
