#pragma once
// What the resource locator needs of the HTTP response cache, which the network manager owns:
// the two cache keys of a URL and the freshness test of a cached body. The network manager
// implements it over its cache and hands it to its locator; tests use a double.
//
// Cache keys name files under the work directory, so an implementation must give keys that stay
// inside it (no "..", no leading "/"); the locator refuses any other.

#include <optional>
#include <string>

namespace velmo {

class HttpResponseHeader;
class ResourceLocator;
class Url;

// The cache keys of one URL: with its query part, and without it.
struct UrlCacheKeyPair {
    std::string full;
    std::string withoutQuery;
};

class HttpCacheLookup {
public:
    virtual ~HttpCacheLookup() = default;
    virtual UrlCacheKeyPair cacheKey(const Url& url) const = 0;
    // Whether the cached body at bodyPath may be used without a new download. May set *redirect
    // (when not null) to the address a cached permanent redirect points to. When the decision
    // read the body's side file, *sideFile (when not null) receives its headers (an empty list
    // for an empty or unreadable file), so that the request's validators need no second read.
    virtual bool checkFreshness(const ResourceLocator& locator, const std::string& bodyPath,
                                std::string* redirect, std::optional<HttpResponseHeader>* sideFile) const = 0;
    // Whether the body just downloaded to bodyPath may answer the URL's later requests of this
    // run: its stored reply is fresh by the same rule, in any runtime mode and before any page.
    // False for a stored redirect.
    virtual bool mayReuseDownload(const std::string& bodyPath) const = 0;
};

// The text up to and including its last "/"; empty when there is none.
inline std::string urlPathDirectory(const std::string& key) {
    size_t slash = key.rfind('/');
    return slash == std::string::npos ? std::string() : key.substr(0, slash + 1);
}
inline std::string urlPathDirectory(const UrlCacheKeyPair& keys) {
    return urlPathDirectory(keys.withoutQuery);
}

// The text after the last "/"; empty when there is none.
inline std::string lastPathSegment(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

}  // namespace velmo
