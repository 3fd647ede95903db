#pragma once
// Stands for CommonCrypto's CCCrypt as the channel configuration is deciphered with it: single DES
// in ECB mode with PKCS7 padding, decryption only, on OpenSSL libcrypto's EVP interface. OpenSSL 3
// keeps DES in its legacy provider; this file loads that provider (with the default one) into a
// library context of its own, so the rest of the process keeps OpenSSL's defaults. Where the
// legacy provider is missing, every call fails and says so once in the system log.
//
// Single DES is broken as a cipher (a 56-bit key); it is here only to read files written by the
// other party with it. Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::platform {

struct DesEcb {
    using Key = std::array<uint8_t, 8>;

    // The plain bytes, padding removed. Nothing when the input is empty or not a whole number of
    // 8-byte blocks, when the last block does not end in valid PKCS7 padding (1 to 8 bytes, each
    // holding the count), or when DES is unavailable.
    static std::optional<std::string> decrypt(const Key& key, std::string_view cipherText);
};

}  // namespace velmo::platform
