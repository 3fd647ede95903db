#pragma once
// Text codecs the runtime shares: base64, UTF-8 and UTF-16 conversions with their own
// sequence-length table, text in a named charset to UTF-8, cutting UTF-16 text at a composed
// character sequence, the JSON text writer, and the packed system version.
//
// The UTF-8 side reads UTF-8 in its early form of up to six bytes and does not validate:
// continuation bytes are not checked, and a stray byte outside a sequence becomes the unit of its
// low seven bits. Sequences cut short by a NUL (or by the end of a counted text) are dropped, as
// are encoded surrogates and code points above U+10FFFF. Every function is pure and callable from
// any thread.

#include <rapidjson/fwd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

// Text valid as UTF-8: every byte that does not belong to a well-formed sequence (overlong
// forms, surrogates and code points above U+10FFFF are not) becomes U+FFFD.
std::string toValidUtf8(std::string_view text);

// ---- base64 (RFC 4648 alphabet, "=" padding) -----------------------------------------------

// Writes the base64 text of n bytes and a NUL into out; the text's length, or -1 when out cannot
// hold the text and its NUL.
int64_t base64EncodeTo(const void* bytes, size_t n, char* out, size_t capacity);
// (n + 2) / 3 * 4 characters.
std::string base64Encode(const void* bytes, size_t n);
// Decodes groups of four alphabet characters; every other character ("=", blanks, line breaks)
// is skipped. A last group of k characters (1 to 3) gives k - 1 bytes. The byte count, or -1
// when out would overflow.
int64_t base64DecodeTo(const char* text, size_t n, uint8_t* out, size_t capacity);
std::string base64Decode(const char* text, size_t n);

// ---- UTF-8 and UTF-16 ----------------------------------------------------------------------

// Length of a UTF-8 sequence by its first byte: 1 for 00..BF, 2 for C0..DF, 3 for E0..EF, 4 for
// F0..F7, 5 for F8..FB, 6 for FC..FD, 1 for FE and FF.
inline constexpr std::array<uint8_t, 256> kUtf8SequenceLength = [] {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : b < 0xFC ? 5 : b < 0xFE ? 6 : 1;
    return t;
}();

// UTF-8 of UTF-16 units; count -1 reads up to a 0 unit. Surrogate pairs are joined; a surrogate
// without its partner (a high one not followed by a low one, or a low one alone) is dropped.
std::string utf16ToUtf8String(const uint16_t* units, int64_t count);
// The same into `out`, whose buffer is reused: converting many texts in a row allocates only
// when one is longer than any before.
void utf16ToUtf8Into(const uint16_t* units, size_t count, std::string& out);
// The same as a NUL-terminated array from new[]; null input gives null and length 0.
char* utf16ToUtf8(const uint16_t* units, int64_t count, size_t* outLength);
// UTF-16 of UTF-8 (count -1: up to the NUL), as a 0-terminated array from new[] and its unit
// count; null input gives null and count 0.
uint16_t* utf8ToUtf16(const char* text, int64_t count, size_t* outCount);
// The UTF-8 text that utf8ToUtf16 reads from the bytes: well-formed text comes back as it is,
// and any other bytes as the decoder takes them (dropped or read as other characters).
std::string utf8AsDecoded(std::string_view text);

// WTF-8, for text that must come back exactly as a script wrote it (Web Storage keeps a
// string's UTF-16 units whatever they are): UTF-8, except that a surrogate without its partner
// is written as its own three-byte sequence (ED A0..BF 80..BF). Text without lone surrogates is
// the same in both. utf16ToUtf8String but with lone surrogates kept:
std::string utf16ToWtf8String(const uint16_t* units, size_t count);
// utf8ToUtf16 of `count` bytes but a surrogate's three-byte sequence (exactly the form above)
// gives its unit; every other byte reads as utf8ToUtf16 reads it.
uint16_t* wtf8ToUtf16(const char* text, size_t count, size_t* outCount);

// Characters by the sequence-length table; count -1 stops at the NUL. A last character that runs
// past the end (or into the NUL) is not counted.
size_t utf8CharCount(const char* text, int64_t count);
// The code point of the sequence at p: a first byte below C0 or above FD gives that byte with its
// top bit cleared; otherwise the first byte's payload and 6 bits from each continuation byte,
// stopping early at a NUL.
uint32_t utf8DecodeChar(const char* p);
// Writes the early-form UTF-8 of a code point (1 to 6 bytes) and returns its length; with a null
// out only the length.
int utf8EncodeChar(uint32_t codePoint, char* out);

// ---- charsets ------------------------------------------------------------------------------

// Text of n bytes in the named charset (an IANA name such as "GBK", "Shift_JIS", "ISO-8859-1",
// "windows-1252", "UTF-16LE"; case and surrounding blanks do not matter) as UTF-8: a
// NUL-terminated block from malloc and its length. Null for an unknown charset, null input or
// bytes the charset cannot decode (an incomplete last sequence included).
char* convertCharset(const void* bytes, size_t n, size_t* outLength, const char* charset);

// Cuts text before the composed character sequence that holds unit index n, so that a cut never
// splits what a reader sees as one character. A composed sequence is an extended grapheme
// cluster (Unicode UAX #29): a base character with its combining marks, a surrogate pair, an
// emoji with its modifiers and joiner-linked parts, a flag's two regional indicators, a Hangul
// syllable's jamo, CR LF. Text of n units or fewer comes back whole.
std::u16string truncateComposed(const std::u16string& text, size_t n);

// ---- JSON and system -----------------------------------------------------------------------

// Compact JSON text of a RapidJSON value or document (the RapidJSON writer, default precision).
std::string jsonToString(const rapidjson::Value& value);

// The operating system's release version (DeviceInfo::systemVersion, e.g. "12" on Debian 12)
// packed as major << 24 | minor << 16 | patch, each field decimal and 0 when missing; computed
// once and cached.
uint32_t systemVersion();
// Packs a version text ("17.2.1") the same way.
uint32_t packVersion(const char* text);

}  // namespace velmo
