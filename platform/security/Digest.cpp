#include "platform/security/Digest.h"

#include <openssl/evp.h>

#include <cstdlib>

#include "platform/foundation/SystemLog.h"

namespace velmo::platform {

namespace {

// EVP_Digest fails only when the library cannot allocate its context or the algorithm is
// missing from every loaded provider; MD5 and SHA-256 are in OpenSSL's default provider, so a
// failure means a broken installation, not bad input. No digest at all is safer than a wrong
// one (keychain items would share a name, signs would be refused), so the process stops.
template <size_t N>
std::array<uint8_t, N> evpDigest(const EVP_MD* md, const void* bytes, size_t length) {
    std::array<uint8_t, N> out{};
    unsigned int written = 0;
    if (EVP_Digest(bytes, length, out.data(), &written, md, nullptr) != 1 || written != N) {
        systemLog("Digest: libcrypto cannot compute %s; the OpenSSL installation is broken", EVP_MD_get0_name(md));
        abort();
    }
    return out;
}

}  // namespace

Md5::Digest Md5::digest(const void* bytes, size_t length) {
    return evpDigest<16>(EVP_md5(), bytes, length);
}

std::string Md5::hex(std::string_view bytes) {
    Digest d = digest(bytes.data(), bytes.size());
    return lowerHex(d.data(), d.size());
}

Sha256::Digest Sha256::digest(const void* bytes, size_t length) {
    return evpDigest<32>(EVP_sha256(), bytes, length);
}

std::string Sha256::hex(std::string_view bytes) {
    Digest d = digest(bytes.data(), bytes.size());
    return lowerHex(d.data(), d.size());
}

std::string lowerHex(const uint8_t* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

}  // namespace velmo::platform
