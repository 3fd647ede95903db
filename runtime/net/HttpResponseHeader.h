#pragma once
// The runtime's list of HTTP headers. The transfer fills it from a response head, the task keeps
// it, the HTTP cache writes it to and reads it from side files, and listeners receive it as a
// JSON object.
//
// Names keep the case they arrived with and may repeat; lookups ignore ASCII case and take the
// first match. The text form is one "name: value" CR LF line per header, the side-file format;
// parsing it takes CR-terminated lines only, so a last line without CR (a cut file) is dropped.
// The JSON form keeps order and duplicates; bytes that are not UTF-8 become U+FFFD so that the
// text stays valid JSON whatever a server sent.
//
// The runtime's own headers begin with "Velmo-": "Velmo-Response-Code" (a stored 301),
// "Velmo-Response-Time" and "Velmo-Save-Time" (decimal seconds since 1970). The typed readers
// here read them; the cache drops a server's own "Velmo-" headers before storing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/AsciiText.h"

#include "runtime/core/TextCodecs.h"

namespace velmo {

// The Cache-Control directives the cache acts on.
struct CacheControl {
    enum Flag : uint32_t {
        NoCache = 1,
        NoStore = 2,
        MaxAge = 16,
        MustRevalidate = 32,
        PragmaNoCache = 64,  // no Cache-Control, and "Pragma: no-cache"
    };
    uint32_t flags = 0;
    int32_t maxAge = 0;  // seconds, 0 to 2,147,483,647

    // Adds the flags of a directive list (the value of a Cache-Control header) to out: names
    // compare ignoring case; "max-age" counts only with a value, which is clamped; unknown
    // directives are ignored.
    static void parse(CacheControl& out, const char* text, size_t length);
};

class HttpResponseHeader {
public:
    using Field = std::pair<std::string, std::string>;
    using Fields = std::vector<Field>;

    // The list becomes the CR LF lines of text (see the top of the file).
    void parseText(std::string_view text);
    // Appends "name: value" split at the first ":", both trimmed of white space; a line without
    // ":" is ignored. Duplicates are appended.
    void addLine(const char* text, size_t length);
    // Appends a header already split from its line, both parts trimmed of white space.
    void addField(std::string_view name, std::string_view value);
    void add(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
    // Appends the headers of more, moved rather than copied, both parts trimmed of white space.
    void addFields(Fields&& more);

    Fields::const_iterator find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != fields.end(); }
    // The first match's value (lower-cased on request); "" without one.
    std::string get(std::string_view name, bool lowerCase = false) const;
    // With a match: no value removes that header, a value replaces its value (the stored name
    // stays). Without one: a value is appended, no value does nothing.
    void set(std::string_view name, std::optional<std::string_view> value);
    // set for each header of other, in order.
    void setAll(const HttpResponseHeader& other);
    // Removes every header whose name begins with prefix (any case).
    void removeWithPrefix(std::string_view prefix);
    void clear() { fields.clear(); }

    std::string toText() const;
    std::string toJson() const;

    // "Velmo-Response-Code" as a number; 200 when absent or empty.
    long responseCode() const;
    std::string location() const { return get("Location"); }
    // A date header (HTTP date forms, lenient) in seconds: false, output untouched, when absent
    // or empty; false with 0 stored when it does not parse.
    bool getDate(std::string_view name, int64_t* seconds) const;
    bool date(int64_t* seconds) const { return getDate("Date", seconds); }
    bool expires(int64_t* seconds) const { return getDate("Expires", seconds); }
    bool lastModified(int64_t* seconds) const { return getDate("Last-Modified", seconds); }
    // The runtime's stamps hold decimal seconds: true when present and not empty.
    bool responseTime(int64_t* seconds) const { return getStamp("Velmo-Response-Time", seconds); }
    bool saveTime(int64_t* seconds) const { return getStamp("Velmo-Save-Time", seconds); }
    // Adds the Cache-Control flags to out (the caller starts with zero flags). True when a
    // Cache-Control header was read, or else whether a Pragma header was present.
    bool cacheControl(CacheControl& out) const;
    // The charset parameter of Content-Type; "" without one.
    std::string contentCharset() const;

    const Fields& all() const { return fields; }
    size_t size() const { return fields.size(); }
    bool empty() const { return fields.empty(); }

private:
    bool getStamp(std::string_view name, int64_t* seconds) const;

    Fields fields;
};

// The first "charset" parameter of a header value such as "text/html; charset=UTF-8", trimmed,
// quotes and case kept; "" without one.
std::string parseCharsetParameter(const char* value, size_t length);

// Move a range's start forward past white space, or its end back before it (blank, tab, CR,
// LF, vertical tab, form feed). Both stop at the other end of the range.
const char* trimLeadingSpace(const char* begin, const char* end);
const char* trimTrailingSpace(const char* begin, const char* end);

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return platform::equalsIgnoringAsciiCase(a, b);
}

}  // namespace velmo
