/*
 * Checks, decodes and encodes UTF-8 by the strict rules of RFC 3629, all through sequenceLength,
 * which validates one sequence and gives its length. isValidUtf8 and nextCodePoint step by that
 * length; utf16FromUtf8 turns each decoded code point into one or two UTF-16 units, and
 * appendUtf16AsUtf8 goes the other way through appendUtf8, putting U+FFFD where a unit cannot be
 * carried.
 */
#include "platform/foundation/Utf8.h"

#include <cstring>

namespace velmo::platform {

namespace {

// The length of the well-formed sequence at p (1 to 4), or 0 when it is ill-formed.
size_t sequenceLength(const uint8_t* p, const uint8_t* end) {
    uint8_t b = *p;
    if (b < 0x80)
        return 1;
    size_t n;
    uint8_t lo = 0x80;  // bounds of the second byte, which rule out overlong forms,
    uint8_t hi = 0xBF;  // surrogates and code points past U+10FFFF
    // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong two-byte forms,
    // and 0xF5 up lies past U+10FFFF, so none of them begins a sequence.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // E0 with a second byte below A0 would be an overlong form of a code point under U+0800;
        // ED with one above 9F would encode a surrogate, U+D800 to U+DFFF.
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length check comes before any byte past p is read, so a sequence cut off by the end
    // counts as ill-formed and is never read past end.
    if (size_t(end - p) < n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return n;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // ASCII runs, the common case, eight bytes at a time.
        while (end - p >= 8) {
            uint64_t word;
            // memcpy reads the eight bytes without needing alignment; any byte with its top bit
            // set makes the masked word non-zero and leaves that word to the byte-by-byte checks
            // below.
            memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        size_t n = sequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

uint32_t nextCodePoint(std::string_view bytes, size_t& i) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + i;
    size_t n = sequenceLength(p, reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size());
    // i must be below bytes.size(). For example C3 A9 gives n = 2, c = 0xC3 & 0x1F = 3, then 3 <<
    // 6 | 0x29 = 0xE9.
    if (n == 0) {
        ++i;
        return 0xFFFD;
    }
    i += n;
    static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t c = p[0] & kLeadMask[n];
    for (size_t k = 1; k < n; ++k)
        c = c << 6 | (p[k] & 0x3F);
    return c;
}

std::u16string utf16FromUtf8(std::string_view bytes) {
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit, so the byte count bounds the result.
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        uint32_t c = nextCodePoint(bytes, i);
        // U+1F600 becomes 0xD800 + (0xF600 >> 10) = D83D, then 0xDC00 + 0x200 = DE00.
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | c >> 6));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | c >> 12));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | c >> 18));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

bool appendUtf16AsUtf8(std::string& out, const char16_t* units, size_t count) {
    bool whole = true;
    for (size_t i = 0; i < count; ++i) {
        uint32_t u = units[i];
        // A high surrogate joins only with a low one right after it; D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            appendUtf8(out, 0xFFFD);
            whole = false;
        } else {
            appendUtf8(out, u);
        }
    }
    return whole;
}

}  // namespace velmo::platform
