/*
 * Maps a URL to the place its bytes can be read from: a preload folder, an opened package, the
 * bundled assets root, or the work directory's cache file with its freshness and any stored
 * redirect. locate memoizes each URL's result, search tries the places in order, and
 * markDownloaded updates a memo entry after a download. setGameUrl supplies the base that resolve
 * uses and the game key that turns keys into package-relative paths.
 */
#include "runtime/net/ResourceLocator.h"

#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"
#include "runtime/core/Logger.h"
#include "runtime/core/Options.h"
#include "runtime/core/Url.h"
#include "runtime/core/ZipArchive.h"
#include "runtime/net/HttpCache.h"
#include "runtime/net/HttpCacheLookup.h"

namespace velmo {

ResourceLocator::ResourceLocator(int32_t mode, const HttpCacheLookup& cache)
    : cache(cache), assetsRoot(Options::shared().getString("assetsRoot", "game/")), mode(mode) {
    // A load factor of 1 lets the memo fill to one entry per bucket before it rehashes.
    memo.max_load_factor(1.0f);
}

void ResourceLocator::setPreloadPath(const std::string& path) {
    // An empty or relative path is ignored, leaving any earlier preload path in place.
    if (path.empty() || !isAbsolutePath(path))
        return;
    preloadPath = path;
    // The trailing slash lets keys be appended directly.
    if (preloadPath.back() != '/')
        preloadPath += '/';
}

void ResourceLocator::setGameUrl(const std::string& url) {
    if (url.empty())
        return;
    Url base(url);
    // Query, fragment and last path segment are dropped, so the base names the game's directory.
    base.clearQuery();
    base.clearFragment();
    base.removeLastPathSegment();
    baseUrl = base.toString();
    gameKey = urlPathDirectory(cache.cacheKey(base));
}

void ResourceLocator::reset() {
    baseUrl.clear();
    preloadPath.clear();
    FileUtils::shared().closeArchives();
}

std::string ResourceLocator::resolveUrl(const std::string& base, const std::string& reference) {
    Url resolved(base, reference);
    return resolved.isValid() ? resolved.toString() : std::string();
}

std::string ResourceLocator::preloadRelativePath(const std::string& key) const {
    // Without a game key only the key's last segment is kept; a key outside the game's directory
    // is returned whole.
    if (gameKey.empty())
        return lastPathSegment(key);
    if (key.compare(0, gameKey.size(), gameKey) == 0)
        return key.substr(gameKey.size());
    return key;
}

bool ResourceLocator::locate(const std::string& url, ResourceLocation* out, std::string* redirect,
                             std::optional<HttpResponseHeader>* sideFile) {
    if (url.empty() || !out)
        return false;
    // A memo hit skips the key and file checks entirely.
    auto found = memo.find(url);
    if (found != memo.end()) {
        *out = found->second;
        if (redirect)
            *redirect = out->redirect;
        return true;
    }
    UrlCacheKeyPair keys = cache.cacheKey(Url(url));
    // Keys name files under our folders: one that could climb out is never used as a path.
    if (!isContainedRelativePath(keys.full) || !isContainedRelativePath(keys.withoutQuery)) {
        VELMO_LOGE("resource key \"%s\" of %s leaves the cache folder", keys.full.c_str(),
                   url.c_str());
        return false;
    }
    // A miss everywhere is memoized too: search still returns a kNotLocal location, and locate
    // returns true.
    ResourceLocation location = search(url, keys.full, keys.withoutQuery, sideFile);
    *out = memo.emplace(url, std::move(location)).first->second;
    if (redirect)
        *redirect = out->redirect;
    return true;
}

ResourceLocation ResourceLocator::search(const std::string& url, const std::string& fullKey,
                                         const std::string& keyWithoutQuery,
                                         std::optional<HttpResponseHeader>* sideFile) const {
    ResourceLocation location;
    location.url = url;
    const std::string rel = preloadRelativePath(keyWithoutQuery);
    const bool relInside = isContainedRelativePath(rel);
    FileUtils& files = FileUtils::shared();

    // Only mode 0 consults the preload folder and the assets root; in the preload folder the full
    // key is tried before the game-relative path.
    if (mode == 0 && !preloadPath.empty()) {
        std::string candidate = preloadPath + keyWithoutQuery;
        if (!isRegularFile(candidate) && relInside)
            candidate = preloadPath + rel;
        if (isRegularFile(candidate)) {
            location.path = candidate;
            location.kind = ResourceLocation::kPreload;
            return location;
        }
    }
    if (relInside && files.archivesContain(rel)) {
        location.path = rel;
        location.kind = ResourceLocation::kPackage;
        return location;
    }
    if (mode == 0 && relInside && bundleFileExists(assetsRoot + rel)) {
        location.path = assetsRoot + rel;
        location.kind = ResourceLocation::kAssetRoot;
        return location;
    }
    // The cache file is named by the full key, query included, unlike the local places, which use
    // the key without its query.
    location.path = files.getWorkDirectory() + fullKey;
    location.kind = ResourceLocation::kNotLocal;
    // A stored permanent redirect keeps only its side file, so either file marks a cached copy.
    const bool body = isRegularFile(location.path);
    if (!body && !isRegularFile(HttpCache::sideFilePath(location.path)))
        return location;
    // A side file is handed out only where HttpCache::readStoredHeaders would read it: beside a
    // body at an absolute path (without a body it gives no validators).
    const bool givesValidators = body && location.path[0] == '/';
    // Only a fresh copy changes the kind; a stale one stays kNotLocal with its path set.
    if (cache.checkFreshness(*this, location.path, &location.redirect, givesValidators ? sideFile : nullptr))
        location.kind = location.redirect.empty() ? ResourceLocation::kCached : ResourceLocation::kStoredRedirect;
    return location;
}

bool ResourceLocator::resolve(const std::string& reference, ResourceLocation* out) {
    if (!out)
        return false;
    // The reference is resolved against the game's base URL; an invalid result is empty, which
    // makes locate return false.
    return locate(resolveUrl(baseUrl, reference), out, nullptr);
}

void ResourceLocator::markDownloaded(const std::string& url) {
    auto found = memo.find(url);
    // Only an entry still marked kNotLocal changes; an unknown URL or a local hit is left alone.
    if (found == memo.end() || found->second.kind != ResourceLocation::kNotLocal)
        return;
    // A reply the cache would not reuse (no-store, no-cache, or already stale) must be asked for
    // again: a game polling a score or status URL would otherwise see its first answer forever.
    if (cache.mayReuseDownload(found->second.path))
        found->second.kind = ResourceLocation::kCached;
    else
        found->second.downloaded = true;
}

}  // namespace velmo
