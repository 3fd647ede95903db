#pragma once
// Stands for NSData's base64 methods (base64EncodedStringWithOptions: with its line-length and
// line-end options; initWithBase64EncodedString:options: without the option that ignores unknown
// characters): RFC 4648's standard alphabet with "=" padding.
//
// Decoding is strict: only alphabet characters and the final padding are accepted, in groups of
// four; a decoder may be told to pass over line ends (CR and LF) or all white space between the
// characters, as property-list <data> and line-broken texts need. Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::platform {

inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The base64 text of the bytes. With a line length (64 or 76 on the platform), the text is cut
// into lines of that many characters joined by CR LF, with no line end after the last line.
std::string base64EncodedString(const void* bytes, size_t length, size_t lineLength = 0);

// Feeds characters one at a time (a reader that computes its characters can decode without
// building the text first). The fed characters are strict base64 when every push returned true
// and finish returns true.
class Base64Decoder {
public:
    enum class Skip : uint8_t { Nothing, LineEnds, WhiteSpace };

    explicit Base64Decoder(std::string& out, Skip skip = Skip::Nothing) : bytes(out), skipping(skip) {}

    // False when the character cannot stand here (the decoder is then spent).
    bool push(uint32_t c) {
        int8_t v = c < 128 ? kValues.v[c] : kInvalid;
        if (v >= 0 && padding == 0) [[likely]] {
            word = word << 6 | uint32_t(v);
            if (++count == 4) {
                const char group[3] = {char(word >> 16), char(word >> 8), char(word)};
                bytes.append(group, 3);
                count = 0;
                word = 0;
            }
            return true;
        }
        return slowPush(v);
    }
    // True when the text ended after a whole group (padding included).
    bool finish();

private:
    static constexpr int8_t kInvalid = -1;
    static constexpr int8_t kPad = -2;
    static constexpr int8_t kLineEnd = -3;
    static constexpr int8_t kBlank = -4;
    struct Table {
        int8_t v[128];
    };
    static constexpr Table kValues = [] {
        Table t{};
        for (int8_t& v : t.v)
            v = kInvalid;
        for (int i = 0; i < 64; ++i)
            t.v[uint8_t(kBase64Alphabet[i])] = int8_t(i);
        t.v[uint8_t('=')] = kPad;
        t.v[uint8_t('\r')] = kLineEnd;
        t.v[uint8_t('\n')] = kLineEnd;
        t.v[uint8_t(' ')] = kBlank;
        t.v[uint8_t('\t')] = kBlank;
        t.v[uint8_t('\f')] = kBlank;
        t.v[uint8_t('\v')] = kBlank;
        return t;
    }();

    bool slowPush(int8_t v);

    std::string& bytes;
    Skip skipping;
    uint32_t word = 0;
    int count = 0;    // characters of the current group
    int padding = 0;  // "=" seen in the current (last) group
    bool spent = false;
};

// The bytes of a whole base64 text into out (appended); false when the text is not strict base64.
bool base64Decode(std::string_view text, std::string& out, Base64Decoder::Skip skip = Base64Decoder::Skip::Nothing);

}  // namespace velmo::platform
