#pragma once
// ASCII case for protocol text (HTTP field names, methods, scheme names): the letters A to Z
// only, whatever the locale, and NUL bytes compared like any other byte.

#include <cstdint>
#include <string_view>

namespace velmo::platform {

inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The blanks a protocol line may carry around its parts (HTTP's optional white space among them).
inline bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

inline std::string_view trimmedAsciiSpace(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A set of bytes fixed at compile time: the ASCII letters and digits and the given punctuation.
// A lookup per byte, for protocol text checked or encoded a byte at a time.
class AsciiSet {
public:
    constexpr explicit AsciiSet(std::string_view punctuation) {
        for (int c = 0; c < 256; ++c)
            members[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        for (char c : punctuation)
            members[uint8_t(c)] = true;
    }
    constexpr bool contains(char c) const { return members[uint8_t(c)]; }

private:
    bool members[256] = {};
};

}  // namespace velmo::platform
