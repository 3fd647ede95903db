#pragma once
// Where the runtime can read a resource URL: the preload folder, an opened package, the bundle's
// asset root, or a fresh copy in the HTTP cache under the work directory, searched in that order.
// The first place that has it wins. Only runtime mode 0 looks in the preload folder and the asset
// root. Lookups are memoised per URL text for the life of the context, so a freshness decision is
// made once per URL; only markDownloaded changes an entry (not local → fresh copy, when the
// downloaded reply may be reused).
//
// The cache key of the URL names the places: the preload folder and the asset root hold the key
// (or its part below the game's own cache folder), the cache holds it under the work directory.
// A key that would leave those folders is refused. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmo {

class HttpCacheLookup;
class HttpResponseHeader;

struct ResourceLocation {
    enum Kind : int32_t {
        kNotLocal = 0,   // path: where its cached copy belongs
        kCached = 2,     // a fresh copy in the HTTP cache
        kPreload = 3,    // the preload folder
        kPackage = 4,    // path: an entry name in an opened package
        kAssetRoot = 5,  // path: relative to the application bundle
        kStoredRedirect = 6,  // path: the cache body file; redirect: where the stored 301 points
    };
    std::string url;
    std::string path;
    std::string redirect;
    int32_t kind = kNotLocal;
    // Not local, but path holds this run's download of the URL, a reply the cache would not
    // reuse: what asked for it (a page's script, a font) reads it there, while a new request of
    // the URL asks the server again.
    bool downloaded = false;
};

class ResourceLocator {
public:
    // `cache` (not owned) outlives the locator. Reads the option "assetsRoot" (default "game/").
    ResourceLocator(int32_t mode, const HttpCacheLookup& cache);

    // An absolute folder; a relative or empty path is ignored.
    void setPreloadPath(const std::string& path);
    // The game's entry URL: its base (without query, fragment and last path segment) and the
    // game's folder in the cache. An empty URL is ignored.
    void setGameUrl(const std::string& url);
    // Forgets the base URL and the preload folder and closes every opened package. The memo, the
    // asset root and the game's cache folder stay.
    void reset();

    // The reference resolved against base, printed; empty when the result has no scheme.
    static std::string resolveUrl(const std::string& base, const std::string& reference);
    // Looks the URL up (memoised). False only for an empty URL, a null out, or a URL whose cache
    // key would leave the work directory. A stored permanent redirect is kind 6; `redirect`, when
    // not null, receives its target (empty for every other kind).
    // When the lookup (not the memo) read a cached body's side file for its freshness, *sideFile
    // (when not null) receives its headers; it stays empty otherwise.
    bool locate(const std::string& url, ResourceLocation* out, std::string* redirect,
                std::optional<HttpResponseHeader>* sideFile = nullptr);
    // locate of the reference resolved against the base URL.
    bool resolve(const std::string& reference, ResourceLocation* out);
    // After a download into the cache: the URL's memo entry changes from not local to cached when
    // the stored reply is fresh by the cache's rule; otherwise it is marked downloaded, and the
    // next request asks the server.
    void markDownloaded(const std::string& url);

    // The part of a cache key below the game's cache folder: the key's last segment when there
    // is no game folder, the rest after it when the key starts with it, else the whole key.
    std::string preloadRelativePath(const std::string& key) const;

    int32_t getMode() const { return mode; }
    const std::string& getBaseUrl() const { return baseUrl; }
    const std::string& getPreloadPath() const { return preloadPath; }
    const std::string& getAssetsRoot() const { return assetsRoot; }
    const std::string& getGameKey() const { return gameKey; }

private:
    ResourceLocation search(const std::string& url, const std::string& fullKey, const std::string& keyWithoutQuery,
                            std::optional<HttpResponseHeader>* sideFile) const;

    const HttpCacheLookup& cache;
    std::string baseUrl;
    std::unordered_map<std::string, ResourceLocation> memo;
    std::string assetsRoot;
    std::string preloadPath;
    std::string gameKey;
    int32_t mode;
};

}  // namespace velmo
