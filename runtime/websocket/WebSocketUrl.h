#pragma once
// The two rewrites a script's socket URL goes through before the client sees it.

#include <string>
#include <string_view>

namespace velmo {

// Repairs the separator after the scheme: the first ":" (position 0 when there is none) and the
// slashes and backslashes right after it become "://" (without a ":", the first character and
// the slashes after it are replaced). "ws:host/path" and "ws:\\host" connect to ws://host...,
// "wss:///host" to wss://host; "wss://host" is unchanged.
std::string normalizeWebSocketUrl(std::string_view url);

// Escapes, as %XX of its UTF-8 bytes, every character that may not stand in a URL: controls,
// space, characters outside ASCII, and " < > \ ^ ` { | }, and a "%" that does not begin a %XX
// escape. Letters, digits and the URL's delimiters stay, as do valid escapes.
std::string percentEncodeUrl(std::string_view url);

}  // namespace velmo
