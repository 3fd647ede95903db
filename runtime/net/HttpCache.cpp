#include "runtime/net/HttpCache.h"

#include <sys/time.h>

#include <algorithm>
#include <atomic>

#include "platform/foundation/Clock.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/Logger.h"
#include "runtime/net/HttpResponseHeader.h"
#include "runtime/net/ResourceLocator.h"
#include "runtime/net/UrlCacheKey.h"

namespace velmo {

namespace {

bool readSideFile(const std::string& bodyPath, HttpResponseHeader& out) {
    ByteBuffer text = readSmallFile(HttpCache::sideFilePath(bodyPath));
    if (text.isNull())
        return false;
    out.parseText(std::string_view(text.c_str(), text.size()));
    return !out.empty();
}

int64_t nowSeconds() { return platform::Clock::calendar().wallNow().tv_sec; }

int64_t saveTimeOf(const HttpResponseHeader& headers, const std::string& bodyPath) {
    int64_t saved = 0;
    if (headers.saveTime(&saved) && saved > 0)
        return saved;
    return getFileModifiedTime(bodyPath);
}

std::atomic<uint64_t> temporarySerial{0};

}  // namespace

std::string HttpCache::temporaryPath(const std::string& path) {
    return path + "#temp" + std::to_string(++temporarySerial);
}

UrlCacheKeyPair HttpCache::cacheKey(const Url& url) const { return UrlCacheKey(url); }

bool HttpCache::checkFreshness(const ResourceLocator& locator, const std::string& bodyPath, std::string* redirect,
                               std::optional<HttpResponseHeader>* sideFile) const {
    if (redirect)
        redirect->clear();
    if (locator.getMode() == 1 || locator.getBaseUrl().empty())
        return false;
    return storedReplyIsFresh(bodyPath, redirect, sideFile);
}

bool HttpCache::mayReuseDownload(const std::string& bodyPath) const {
    std::string redirect;
    return storedReplyIsFresh(bodyPath, &redirect, nullptr) && redirect.empty();
}

bool HttpCache::storedReplyIsFresh(const std::string& bodyPath, std::string* redirect,
                                   std::optional<HttpResponseHeader>* sideFile) {
    if (bodyPath.empty())
        return false;
    std::optional<HttpResponseHeader> read;
    if (!sideFile)
        sideFile = &read;
    sideFile->emplace();
    const HttpResponseHeader& headers = **sideFile;
    if (!readSideFile(bodyPath, **sideFile))
        return false;

    if (headers.responseCode() == 301) {
        // A stored permanent redirect without a target is a damaged entry, not a redirect.
        std::string target = headers.location();
        if (target.empty())
            return false;
        if (redirect)
            *redirect = target;
        return true;
    }

    CacheControl control;
    bool controlSeen = headers.cacheControl(control);
    if (control.flags & (CacheControl::NoCache | CacheControl::NoStore | CacheControl::PragmaNoCache))
        return false;
    const int64_t now = nowSeconds();
    if (control.flags & CacheControl::MaxAge)
        return now <= saveTimeOf(headers, bodyPath) + control.maxAge;

    int64_t responseDate = 0;
    if (!headers.date(&responseDate) || responseDate == 0) {
        responseDate = 0;
        headers.responseTime(&responseDate);
    }
    int64_t expires = 0;
    if (headers.expires(&expires)) {
        int64_t saved = saveTimeOf(headers, bodyPath);
        // Without any date the lifetime counts from the save time: Expires itself is the end.
        int64_t date = responseDate > 0 ? responseDate : saved;
        return now <= saved + (expires - date);
    }
    if (headers.responseCode() == 200 && !(control.flags & CacheControl::MustRevalidate)) {
        int64_t modified = 0;
        if (headers.lastModified(&modified)) {
            if (modified <= responseDate &&
                saveTimeOf(headers, bodyPath) + (responseDate - modified) / 10 < now)
                return false;
        } else if (!controlSeen) {
            return false;
        }
    }
    return headers.has("etag");
}

HttpResponseHeader HttpCache::readStoredHeaders(const std::string& bodyPath) {
    HttpResponseHeader headers;
    if (!bodyPath.empty() && bodyPath[0] == '/' && isRegularFile(bodyPath))
        readSideFile(bodyPath, headers);
    return headers;
}

HttpValidators HttpCache::validatorsOf(const HttpResponseHeader& stored) {
    return HttpValidators{stored.get("Last-Modified"), stored.get("ETag")};
}

int HttpCache::saveHeaders(const std::string& bodyPath, const HttpResponseHeader& headers, int status,
                           const HttpResponseHeader& stored) {
    if (bodyPath.empty())
        return 0;
    // A 2xx or 301 list is written as it is; a 304 is merged into a copy of the stored one.
    // A 304 updates what it carries, but its length (if any) is not the stored body's.
    auto merges = [](std::string_view name) { return !equalsIgnoringCase(name, "Content-Length"); };
    const HttpResponseHeader* written = &headers;
    HttpResponseHeader merged;
    // Rewriting a file makes ext4 write it out at once (about a millisecond, more under load).
    // Revalidations of one resource within a second merge to the same list; the file kept then
    // already says what would be written.
    bool unchanged = false;
    if (status == 304) {
        // Most often every field the answer carries is stored with that value already: then
        // the merge is the stored list itself, and no copy of it is made to find that out.
        unchanged = !stored.empty() && std::all_of(headers.all().begin(), headers.all().end(), [&](const auto& field) {
            auto it = stored.find(field.first);
            return !merges(field.first) || (it != stored.all().end() && it->second == field.second);
        });
        if (!unchanged) {
            merged = stored;
            for (const auto& [name, value] : headers.all())
                if (merges(name))
                    merged.set(name, std::string_view(value));
            unchanged = !stored.empty() && merged.all() == stored.all();
        }
        written = &merged;
    } else if (!((status >= 200 && status < 300) || status == 301)) {
        return 0;
    }
    if (!unchanged) {
        // In place, in one write: a reader at that moment finds an empty side file (no
        // validators, not fresh: the next request asks the server), never half of one.
        std::string sidePath = sideFilePath(bodyPath);
        std::string text = written->toText();
        if (!writeFileMakingFolder(sidePath, text.data(), text.size())) {
            // What a full disk left is no list to trust; without one the copy is asked about.
            removeFile(sidePath);
            VELMO_LOGW("HTTP cache: could not write %s", sidePath.c_str());
            return 0;
        }
    }
    if (status == 304) {
        // The body was confirmed now: its time moves with the side file's stamps.
        timeval now = platform::Clock::calendar().wallNow();
        timeval times[2] = {now, now};
        utimes(bodyPath.c_str(), times);
    }
    return 0;
}

std::string HttpCache::cachedCharset(ResourceLocator& locator, const std::string& url) {
    ResourceLocation location;
    HttpResponseHeader headers;
    if (!locator.resolve(url, &location) || !isAbsolutePath(location.path) ||
        !isRegularFile(location.path) || !readSideFile(location.path, headers))
        return std::string();
    return headers.contentCharset();
}

std::string HttpCache::cachedHeadersJson(ResourceLocator& locator, const std::string& url) {
    ResourceLocation location;
    HttpResponseHeader headers;
    if (!locator.resolve(url, &location) || !isAbsolutePath(location.path) ||
        !isRegularFile(location.path) || !readSideFile(location.path, headers))
        return "{}";
    return headers.toJson();
}

}  // namespace velmo
