/*
 * Decides which URLs a page loads and which may go to the application's URL opener: only http(s)
 * URLs with a host load, and besides them only schemes set as companions open. Schemes are
 * compared lowercased, and log lines keep a URL only up to its query or fragment.
 */
#include "platform/uikit/UrlPolicy.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/SystemLog.h"
#include "platform/uikit/UIApplication.h"

namespace velmo::platform {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

UrlPolicy& UrlPolicy::shared() {
    static UrlPolicy policy;
    return policy;
}

std::string UrlPolicy::schemeOf(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    for (size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return lower(url.substr(0, colon));
}

bool UrlPolicy::mayLoad(std::string_view url) {
    std::string scheme = schemeOf(url);
    if (scheme != "http" && scheme != "https")
        return false;
    std::string_view rest = url.substr(scheme.size() + 1);
    // "//" and a host that is not empty.
    return rest.size() > 2 && rest.substr(0, 2) == "//" && rest[2] != '/' && rest[2] != '?' && rest[2] != '#';
}

// A URL without "?" or "#" is kept whole.
std::string UrlPolicy::shownInLog(std::string_view url) { return std::string(url.substr(0, url.find_first_of("?#"))); }

void UrlPolicy::setCompanionSchemes(std::vector<std::string> schemes) {
    // Each call replaces the whole list; empty names are dropped.
    companions.clear();
    for (const std::string& scheme : schemes) {
        if (!scheme.empty())
            companions.push_back(lower(scheme));
    }
}

bool UrlPolicy::mayOpen(std::string_view url) const {
    if (mayLoad(url))
        return true;
    std::string scheme = schemeOf(url);
    // A URL without a valid scheme never opens.
    return !scheme.empty() && std::find(companions.begin(), companions.end(), scheme) != companions.end();
}

bool UrlPolicy::open(const std::string& url) const {
    if (!mayOpen(url)) {
        std::string scheme = schemeOf(url);
        systemLog("URL not opened: scheme \"%s\" is neither http(s) nor a companion's", scheme.c_str());
        return false;
    }
    return UIApplication::shared().openURL(url);
}

}  // namespace velmo::platform
