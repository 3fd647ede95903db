#pragma once
// The HTTP response cache. GET bodies live as files under the work directory, one per URL,
// named by the URL's cache key (UrlCacheKey.h); beside each body lies its side file (the body's
// name + "#header") holding the headers of the last exchange as "name: value" CR LF lines, plus
// the runtime's own stamps: "Velmo-Response-Time" and "Velmo-Save-Time" (decimal seconds since
// 1970, set when an exchange ends) and "Velmo-Response-Code: 301" for a stored permanent
// redirect. While a body downloads it goes to a temporary file (the body's name + "#temp" and a
// number of its own); only a finished 2xx takes the body's place, by rename.
//
// The side file is replaced whole by a 2xx or 301 response and merged (same names replaced,
// new ones appended) by a 304, which also moves the stamps and the body's time; any other
// status writes none, so a redirect or an error never changes what a stored body means.
// Validators are the side file's Last-Modified and ETag headers, looked up by name.
//
// Freshness (true: the body may be used without asking the server), in order:
//  1. never in runtime mode 1, before the game's page is known, or without a side file;
//  2. a stored 301 is fresh and hands out its Location;
//  3. no-cache, no-store or "Pragma: no-cache": not fresh;
//  4. max-age: fresh until save time + max-age (save time: Velmo-Save-Time, else the body's
//     modification time);
//  5. Expires: fresh until save time + (Expires - Date), Date falling back to
//     Velmo-Response-Time and then to the save time;
//  6. a 200 without must-revalidate: with Last-Modified no later than Date, not fresh after
//     save time + (Date - Last-Modified) / 10; without Last-Modified, not fresh unless a
//     Cache-Control or Pragma header says something;
//  7. otherwise fresh exactly when an ETag is stored.
// "Now" is the calendar clock (Clock::calendar()), the wall time even in a stepped run; tests
// install their own.
//
// The cache has no index and no overall size limit; nothing here deletes entries (a reply it
// does not keep, no-store or past the entry limit, is settled by HttpTask). The side-file writer
// runs on the transfer queue; the readers run on the main thread (and the script reader on
// workers). Files are not locked: a body is replaced by rename, so a reader sees the old or the
// new one, never half of one; a side file is rewritten in place with one write, so a reader sees
// the old text, an empty file (taken as no side file) or the new text.

#include <cstdint>
#include <string>

#include "runtime/net/HttpCacheLookup.h"

namespace velmo {

class HttpResponseHeader;
class ResourceLocator;

struct HttpValidators {
    std::string lastModified;
    std::string etag;
};

class HttpCache final : public HttpCacheLookup {
public:
    UrlCacheKeyPair cacheKey(const Url& url) const override;
    bool checkFreshness(const ResourceLocator& locator, const std::string& bodyPath, std::string* redirect,
                        std::optional<HttpResponseHeader>* sideFile = nullptr) const override;
    bool mayReuseDownload(const std::string& bodyPath) const override;

    // The side file's headers of the body at an absolute path; an empty list without a body or
    // side file.
    static HttpResponseHeader readStoredHeaders(const std::string& bodyPath);
    // The side file's Last-Modified and ETag (empty texts when it has none).
    static HttpValidators validatorsOf(const HttpResponseHeader& stored);
    // Writes the side file for a response with this status (see the top of the file). Returns 0.
    // A 304 merges into `stored`, the side file as read when the request's validators were
    // taken from it: the answer confirms that copy, and the file is not read a second time.
    static int saveHeaders(const std::string& bodyPath, const HttpResponseHeader& headers, int status,
                           const HttpResponseHeader& stored);
    // The charset of a cached page or script (its Content-Type), and a cached copy's headers as
    // a JSON object ("{}" without a side file); the URL is resolved against the page first.
    static std::string cachedCharset(ResourceLocator& locator, const std::string& url);
    static std::string cachedHeadersJson(ResourceLocator& locator, const std::string& url);

    // The side file of a body.
    static std::string sideFilePath(const std::string& bodyPath) { return bodyPath + "#header"; }
    // A new temporary name beside path: path + "#temp" and a number no other call gets, so
    // that two downloads of one URL never share a file. Any thread.
    static std::string temporaryPath(const std::string& path);

private:
    // The freshness rule on the side file of the body at bodyPath, whatever the mode or page.
    static bool storedReplyIsFresh(const std::string& bodyPath, std::string* redirect,
                                   std::optional<HttpResponseHeader>* sideFile);
};

}  // namespace velmo
