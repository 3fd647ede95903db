#pragma once
// ASCII case for protocol text (HTTP field names, methods, scheme names): the letters A to Z
// only, whatever the locale, and NUL bytes compared like any other byte.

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

}  // namespace velmo::platform
