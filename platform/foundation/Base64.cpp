/*
 * Encodes bytes to base64 with optional CR LF line breaks, and decodes it strictly through a
 * 256-entry class table built at compile time from kBase64Alphabet. The encoder sizes its output
 * exactly before writing. The decoder reserves an upper bound, writes through a raw pointer and
 * trims the string to what it wrote. Neither keeps any shared state.
 */
#include "platform/foundation/Base64.h"

#include <cstdint>

namespace velmo::platform {

namespace {

// Every non-alphabet class is negative, so one sign test tells alphabet characters from all
// others.
constexpr int8_t kInvalid = -1;
constexpr int8_t kPad = -2;
constexpr int8_t kLineEnd = -3;
constexpr int8_t kBlank = -4;

// 0..63 for the alphabet; a negative class for everything else.
constexpr auto kValues = [] {
    struct Table {
        int8_t v[256];
    } t{};
    for (int8_t& v : t.v)
        v = kInvalid;
    for (int i = 0; i < 64; ++i)
        t.v[uint8_t(kBase64Alphabet[i])] = int8_t(i);
    t.v[uint8_t('=')] = kPad;
    t.v[uint8_t('\r')] = kLineEnd;
    t.v[uint8_t('\n')] = kLineEnd;
    for (char c : {' ', '\t', '\f', '\v'})
        t.v[uint8_t(c)] = kBlank;
    return t;
}();

}  // namespace

std::string base64EncodedString(const void* data, size_t length, size_t lineLength) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (!in)
        length = 0;
    // Four characters for each started group of three bytes, and a CR LF between full lines: 5
    // bytes with lineLength 4 give 8 characters and (8-1)/4 = 1 break, 10 characters in all.
    size_t chars = (length + 2) / 3 * 4;
    size_t breaks = lineLength && chars ? (chars - 1) / lineLength : 0;
    std::string out;
    out.resize(chars + 2 * breaks);
    char* p = out.data();
    size_t column = 0;
    // The break goes in before a character once the line is full, so the text never ends with CR
    // LF.
    auto put = [&](char c) {
        if (lineLength && column == lineLength) {
            *p++ = '\r';
            *p++ = '\n';
            column = 0;
        }
        *p++ = c;
        ++column;
    };
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t w = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        put(kBase64Alphabet[w >> 18]);
        put(kBase64Alphabet[(w >> 12) & 63]);
        put(kBase64Alphabet[(w >> 6) & 63]);
        put(kBase64Alphabet[w & 63]);
    }
    if (size_t rest = length - i) {
        uint32_t w = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        put(kBase64Alphabet[w >> 18]);
        put(kBase64Alphabet[(w >> 12) & 63]);
        put(rest == 2 ? kBase64Alphabet[(w >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

bool base64Decode(std::string_view text, std::string& out, Base64Skip skip) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    size_t start = out.size();
    // Four characters never give more than three bytes, so this bound covers every write; the
    // final resize trims it.
    out.resize(start + text.size() / 4 * 3 + 3);
    char* o = out.data() + start;
    uint32_t word = 0;
    int count = 0;    // characters of the current group
    int padding = 0;  // "=" seen; only "=" may follow, and the group then ends the text
    while (p < end) {
        // Whole groups of four alphabet characters, the common case.
        if (count == 0 && padding == 0 && end - p >= 4) {
            int a = kValues.v[p[0]], b = kValues.v[p[1]], c = kValues.v[p[2]], d = kValues.v[p[3]];
            // An OR of the four classes is negative when any one is, so only four alphabet
            // characters take the fast path; padding, skipped and invalid characters go to the
            // loop below.
            if ((a | b | c | d) >= 0) {
                uint32_t w = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
                o[0] = char(w >> 16);
                o[1] = char(w >> 8);
                o[2] = char(w);
                o += 3;
                p += 4;
                continue;
            }
        }
        int v = kValues.v[*p++];
        if (v == kLineEnd && skip != Base64Skip::Nothing)
            continue;
        if (v == kBlank && skip == Base64Skip::WhiteSpace)
            continue;
        // Once padding has been seen, an alphabet character falls to the failure branch, so
        // padding can only end the text.
        if (v >= 0 && padding == 0) {
            word = word << 6 | uint32_t(v);
            if (++count == 4) {
                *o++ = char(word >> 16);
                *o++ = char(word >> 8);
                *o++ = char(word);
                count = 0;
                word = 0;
            }
        } else if (v == kPad && count >= 2) {
            // "xx==" carries one byte, "xxx=" two.
            ++padding;
            if (++count == 4) {
                // The missing characters' bits become zeros: "xx==" holds 12 bits, shifted by 12
                // to 24, and gives the top byte; "xxx=" holds 18, shifted by 6, and gives two.
                word <<= 6 * padding;
                *o++ = char(word >> 16);
                if (padding == 1)
                    *o++ = char(word >> 8);
                count = 0;
            }
        } else {
            out.resize(size_t(o - out.data()));
            return false;
        }
    }
    out.resize(size_t(o - out.data()));
    // A text that ends inside a group fails here.
    return count == 0;
}

}  // namespace velmo::platform
