#pragma once
// Stands for CommonCrypto's one-shot digests (CC_MD5, CC_SHA256), on OpenSSL libcrypto's EVP
// interface. MD5 is kept for what the system computes with it (request signs, which the server
// checks); it protects nothing against a deliberate forgery. Pure; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::platform {

struct Md5 {
    using Digest = std::array<uint8_t, 16>;
    static Digest digest(const void* bytes, size_t length);
    // 32 lower-case hexadecimal digits.
    static std::string hex(std::string_view bytes);
};

struct Sha256 {
    using Digest = std::array<uint8_t, 32>;
    static Digest digest(const void* bytes, size_t length);
    // 64 lower-case hexadecimal digits.
    static std::string hex(std::string_view bytes);
};

// Each byte as two lower-case hexadecimal digits, in order.
std::string lowerHex(const uint8_t* bytes, size_t length);

}  // namespace velmo::platform
