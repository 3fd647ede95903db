#pragma once
// Stands for NSURLComponents built from a string (componentsWithString:): a URL reference cut into
// its RFC 3986 components, each kept as written (percent-encoded) and readable decoded, and the
// query cut into name and value items. Nothing is normalised: the scheme and the host keep their
// case, and the host may hold any of RFC 3986's sub-delimiters ("&" included), as a registered
// name may. Building or changing URLs is left out; the system only takes URLs apart.
//
// A string that is not a URL reference by RFC 3986 (a character outside the component's set such
// as a blank or a non-ASCII byte, a bad percent escape, a scheme of other characters, a port that
// is not a number) gives no components, as the platform gives nil. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;  // none for an item without "="

    bool operator==(const URLQueryItem&) const = default;
};

class URLComponents {
public:
    static std::optional<URLComponents> fromString(std::string_view url);

    // Decoded components; none when absent, or when the decoded bytes are not UTF-8. The path is
    // present (maybe empty) whenever it decodes.
    std::optional<std::string> scheme() const { return encodedScheme; }
    std::optional<std::string> user() const { return decoded(encodedUser); }
    std::optional<std::string> password() const { return decoded(encodedPassword); }
    std::optional<std::string> host() const { return decoded(encodedHost); }
    std::optional<int32_t> port() const { return portNumber; }
    std::optional<std::string> path() const { return decoded(encodedPath); }
    std::optional<std::string> query() const { return decoded(encodedQuery); }
    std::optional<std::string> fragment() const { return decoded(encodedFragment); }

    // The components as written.
    const std::optional<std::string>& percentEncodedHost() const { return encodedHost; }
    const std::string& percentEncodedPath() const { return *encodedPath; }
    const std::optional<std::string>& percentEncodedQuery() const { return encodedQuery; }

    // The query's items in order, split at "&" and then at the first "="; names and values decoded
    // ("+" stays "+"). None without a query; an empty query gives no items. An item whose text does
    // not decode to UTF-8 keeps its encoded form.
    std::optional<std::vector<URLQueryItem>> queryItems() const;

    // The percent-decoded bytes when they are UTF-8.
    static std::optional<std::string> removingPercentEncoding(std::string_view text);
    // Every byte that `keep` refuses as %XX (upper-case hexadecimal digits).
    static std::string percentEncoding(std::string_view text, bool (*keep)(unsigned char));
    // Every byte but RFC 3986's unreserved characters as %XX: safe as one query value.
    static std::string percentEncodingValue(std::string_view text);

private:
    static std::optional<std::string> decoded(const std::optional<std::string>& encoded);

    std::optional<std::string> encodedScheme;
    std::optional<std::string> encodedUser;
    std::optional<std::string> encodedPassword;
    std::optional<std::string> encodedHost;
    std::optional<int32_t> portNumber;
    std::optional<std::string> encodedPath = std::string();
    std::optional<std::string> encodedQuery;
    std::optional<std::string> encodedFragment;
};

}  // namespace velmo::platform
