#pragma once
// The runtime's date reader for HTTP headers ("Date", "Expires", "Last-Modified"): one
// case-insensitive pass over the text that reads the three HTTP date forms (RFC 1123
// "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 "Sunday, 06-Nov-94 08:49:37 GMT", asctime
// "Sun Nov  6 08:49:37 1994") and many looser ones: ISO "2020-01-02T10:20:30Z", numeric dates
// month first ("1/2/2020" is 2 January) unless the first number cannot be a month, zone names
// (PST to JST), numeric offsets ("+0900"), fractions of seconds and AM/PM.
//
// A date without a zone is read as UTC when assumeUtc is set, else as local time; the asctime
// form and the zone name "UTC" (which is not among the names) count as zone-less, as the
// platform's reader did, although HTTP means GMT there.

#include <cstdint>

namespace velmo {

// Microseconds since 1970-01-01T00:00:00Z into *microseconds; 0 on success, -1 when the text
// (null, empty, over 1,001 tokens) has no day, month or year, or a year of 32,768 or more.
int parseHttpDate(const char* text, bool assumeUtc, int64_t* microseconds);

}  // namespace velmo
