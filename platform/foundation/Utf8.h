#pragma once
// UTF-8 as Foundation's strings check and write it: well-formed sequences only (no overlong
// forms, no encoded surrogates, nothing above U+10FFFF), as NSString's UTF-8 decoding requires.
// Pure; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::platform {

// True when the bytes are well-formed UTF-8 (RFC 3629).
bool isValidUtf8(std::string_view bytes);

// The code point of the sequence at bytes[i], advancing i past it; an ill-formed sequence gives
// U+FFFD and advances one byte.
uint32_t nextCodePoint(std::string_view bytes, size_t& i);

// The UTF-16 units of UTF-8 text (ill-formed sequences become U+FFFD).
std::u16string utf16FromUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point (below U+110000; surrogates are the caller's to avoid).
void appendUtf8(std::string& out, uint32_t codePoint);

// Appends UTF-16 units as UTF-8, joining surrogate pairs. A surrogate without its partner, which
// UTF-8 cannot carry, becomes U+FFFD; the result is false when that happened.
bool appendUtf16AsUtf8(std::string& out, const char16_t* units, size_t count);

}  // namespace velmo::platform
