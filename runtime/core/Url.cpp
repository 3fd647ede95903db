#include "runtime/core/Url.h"

#include <cstring>
#include <string_view>

namespace velmo {

namespace {

// Characters allowed in a scheme after its first letter (which is a to z). They are the scheme
// characters of RFC 3986 that the runtime has always accepted: "+", "-", ".", the digits 1, 2
// and 4 and the letters e to z. Letters a to d keep out data:, blob:, about:, javascript: and
// mailto:, whose texts this value would print back wrongly; those stay references for callers to
// recognise. "http", "https", "file", "ws", "wss", "ftp" and the runtime's own "velmo" parse.
constexpr auto kSchemeCharacters = [] {
    struct Table {
        bool allowed[128];
    } t{};
    for (char c : {'+', '-', '.', '1', '2', '4'})
        t.allowed[int(c)] = true;
    for (char c = 'e'; c <= 'z'; ++c)
        t.allowed[int(c)] = true;
    return t;
}();
constexpr bool schemeAllows(std::string_view letters) {
    for (char c : letters) {
        if (!kSchemeCharacters.allowed[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}
static_assert(schemeAllows("http") && schemeAllows("https") && schemeAllows("file") && schemeAllows("velmo"),
              "http, https, file and velmo must parse");

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The first c in [from, end) of s, or end.
size_t findIn(const char* s, size_t from, size_t end, char c) {
    const void* hit = from < end ? memchr(s + from, c, end - from) : nullptr;
    return hit ? size_t(static_cast<const char*>(hit) - s) : end;
}

}  // namespace

Url::Url(const std::string& text) {
    assign(text);
}

Url::Url(const std::string& base, const std::string& reference) {
    resolve(base, reference);
}

void Url::assign(const std::string& newText) {
    text.assign(newText.c_str());
    parse();
}

void Url::parse() {
    schemeAt = hostAt = pathAt = queryAt = fragmentAt = -1;
    if (text.size() > size_t(INT32_MAX))
        return;
    char* s = text.data();
    size_t n = text.size();
    size_t begin = 0;
    while (begin < n && isBlank(s[begin]))
        ++begin;

    size_t colon = findIn(s, begin, n, ':');
    if (colon == n || colon == begin)
        return;  // no scheme, or an empty one
    for (size_t i = begin; i < colon; ++i)
        s[i] = lower(s[i]);
    if (s[begin] < 'a' || s[begin] > 'z')
        return;
    for (size_t i = begin + 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 128 || !kSchemeCharacters.allowed[c])
            return;
    }
    s[colon] = '\0';
    size_t hostBegin = colon + 1;
    if (colon + 2 < n && s[colon + 1] == '/' && s[colon + 2] == '/')
        hostBegin = colon + 3;

    size_t end = n;
    size_t hash = findIn(s, hostBegin, end, '#');
    if (hash < end) {
        s[hash] = '\0';
        fragmentAt = int32_t(hash + 1);
        end = hash;
    }
    size_t question = findIn(s, hostBegin, end, '?');
    if (question < end) {
        s[question] = '\0';
        queryAt = int32_t(question + 1);
        end = question;
    }
    size_t slash = findIn(s, hostBegin, end, '/');
    if (slash < end) {
        s[slash] = '\0';
        pathAt = int32_t(slash + 1);
        resolvePath(slash + 1, end);
        end = slash;
    }
    // User information keeps its case; the host name and port after it are lower-cased.
    size_t at = findIn(s, hostBegin, end, '@');
    for (size_t i = at < end ? at + 1 : hostBegin; i < end; ++i)
        s[i] = lower(s[i]);

    schemeAt = int32_t(begin);
    hostAt = int32_t(hostBegin);
}

// Removes "." and ".." segments of the path in [begin, end), left to right, in place. A "."
// goes with its "/"; a ".." takes the segment before it along (never climbing above the path's
// start). A final "." or ".." leaves the path ending in "/".
void Url::resolvePath(size_t begin, size_t end) {
    char* s = text.data();
    size_t w = begin;  // the output so far, always empty or ending in "/" while segments remain
    for (size_t r = begin;;) {
        size_t segmentEnd = findIn(s, r, end, '/');
        bool slash = segmentEnd < end;
        size_t length = segmentEnd - r;
        if (length == 1 && s[r] == '.') {
            // dropped with its "/"
        } else if (length == 2 && s[r] == '.' && s[r + 1] == '.') {
            if (w > begin) {
                size_t k = w - 1;  // the "/" that ends the previous segment
                while (k > begin && s[k - 1] != '/')
                    --k;
                w = k;
            }
        } else {
            memmove(s + w, s + r, length);
            w += length;
            if (slash)
                s[w++] = '/';
        }
        if (!slash)
            break;
        r = segmentEnd + 1;
    }
    s[w] = '\0';
}

void Url::removeLastPathSegment() {
    const char* p = path();
    if (!p)
        return;
    const char* last = strrchr(p, '/');
    if (!last) {
        pathAt = -1;
        return;
    }
    text[size_t(last - text.c_str()) + 1] = '\0';
}

void Url::resolve(const std::string& base, const std::string& reference) {
    size_t begin = 0;
    while (begin < reference.size() && isBlank(reference[begin]))
        ++begin;
    std::string ref = reference.substr(begin);
    assign(ref);
    if (isValid())
        return;
    Url b(base);
    if (!b.isValid())
        return;  // the result is the reference, without a scheme
    std::string composed;
    if (ref.empty() || ref[0] != '/') {
        b.clearQuery();
        b.clearFragment();
        b.removeLastPathSegment();
        composed = b.toString() + ref;
    } else if (ref.size() < 2 || ref[1] != '/') {
        b.clearPath();
        b.clearQuery();
        b.clearFragment();
        composed = b.toString() + ref.substr(1);
    } else {
        composed = std::string(b.scheme()) + ":" + ref;
    }
    assign(composed);
}

std::string Url::toString() const {
    std::string out;
    if (const char* s = scheme()) {
        out += s;
        out += "://";
    }
    if (const char* h = host())
        out += h;
    out += '/';
    if (const char* p = path())
        out += p;
    if (const char* q = query()) {
        out += '?';
        out += q;
    }
    return out;
}

}  // namespace velmo
