#include "platform/foundation/Base64.h"

namespace velmo::platform {

std::string base64EncodedString(const void* data, size_t length, size_t lineLength) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (!in)
        length = 0;
    size_t chars = (length + 2) / 3 * 4;
    size_t breaks = lineLength && chars ? (chars - 1) / lineLength : 0;
    std::string out;
    out.resize(chars + 2 * breaks);
    char* p = out.data();
    size_t column = 0;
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

bool Base64Decoder::slowPush(int8_t v) {
    if (spent)
        return false;
    if (v == kLineEnd && skipping != Skip::Nothing)
        return true;
    if (v == kBlank && skipping == Skip::WhiteSpace)
        return true;
    // "=" may stand only in the last two places of a group, and only "=" may follow it.
    if (v == kPad && count >= 2) {
        ++padding;
        if (++count == 4) {
            // "xx==" carries one byte, "xxx=" two; the group ends the text.
            word <<= 6 * padding;
            bytes.push_back(char(word >> 16));
            if (padding == 1)
                bytes.push_back(char(word >> 8));
            count = 0;
        }
        return true;
    }
    spent = true;
    return false;
}

bool Base64Decoder::finish() {
    return !spent && count == 0;
}

bool base64Decode(std::string_view text, std::string& out, Base64Decoder::Skip skip) {
    Base64Decoder decoder(out, skip);
    for (char c : text)
        if (!decoder.push(uint8_t(c)))
            return false;
    return decoder.finish();
}

}  // namespace velmo::platform
