/*
 * Turns a loose date text into microseconds since the Unix epoch in two stages. DateScanner walks
 * the text once, token by token, and fills one DateFields record; each field keeps the first value
 * found for it. parseHttpDate then rejects a record without day, month or year and carries an
 * out-of-range month into the year. It counts days with daysFromCivil and converts to UTC: by the
 * zone and numeric offset if either was read, else as UTC when asked, else as local time through
 * mktime or a fixed local offset.
 */
#include "runtime/net/HttpDate.h"

#include <cstring>
#include <ctime>

namespace velmo {

namespace {

// A text with more tokens than this is not a date (and would cost time to scan).
constexpr int kMaxTokens = 1001;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

size_t digitRun(const char* p) {
    size_t n = 0;
    while (isDigit(p[n]))
        ++n;
    return n;
}

// The value of a digit run; runs longer than 9 digits saturate (no field reads them).
int64_t digitValue(const char* p, size_t n) {
    int64_t v = 0;
    // Only the first ten digits count: "12345678901" yields 1234567890.
    for (size_t i = 0; i < n && i < 10; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

struct ZoneName {
    const char* name;
    int minutes;   // offset from UTC
    bool daylight; // one hour more
};

// Zone names the reader knows, by their first three letters (UT is matched apart).
constexpr ZoneName kZones[] = {
    {"pst", -480, false}, {"pdt", -480, true}, {"mst", -420, false}, {"mdt", -420, true},
    {"cst", -360, false}, {"cdt", -360, true}, {"est", -300, false}, {"edt", -300, true},
    {"ast", -240, false}, {"nst", -210, false}, {"gmt", 0, false},   {"bst", 0, true},
    {"met", 60, false},   {"eet", 120, false},  {"jst", 540, false},
};
constexpr const char* kWeekdays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};

struct DateFields {
    bool weekdayKnown = false;
    int day = -1, month = -1, year = -1;  // month 1..12
    int hour = -1, minute = -1, second = -1, micros = -1;
    bool zoneKnown = false;
    bool zoneIsGmt = false;
    int zoneMinutes = 0;
    bool daylight = false;
    bool offsetKnown = false;
    int offsetMinutes = 0;
};

class DateScanner {
public:
    DateScanner(const char* text, DateFields& f) : text(text), p(text), f(f) {}

    // Each pass reads one token, then moves p to the end of that word and skips separators; the
    // token cap bounds the work on long texts.
    bool scan() {
        skipSeparators();
        int tokens = 0;
        while (*p) {
            if (++tokens > kMaxTokens)
                return false;
            const char* start = p;
            if (isLetter(*p))
                readWord();
            else if (*p == '+' || *p == '-')
                readOffset();
            else if (isDigit(*p))
                readNumber();
            while (*p && !atWordEnd())
                ++p;
            // Keeps the loop moving when no reader and no word skip advanced p, so scan always
            // ends.
            if (p == start)
                ++p;
            skipSeparators();
        }
        return true;
    }

private:
    bool tBeforeDigit(const char* q) const { return lower(*q) == 't' && isDigit(q[1]); }

    bool atWordEnd() const {
        // A 't' before a digit also ends a word, so "2020-01-02T10:20" splits into the date and
        // the time.
        return std::strchr("\t ()+,-/;[]", *p) != nullptr || tBeforeDigit(p);
    }

    void skipSeparators() {
        for (;;) {
            char c = *p;
            if (c != 0 && std::strchr(" \t(),/;[]", c)) {
                ++p;
            } else if (c == '-') {
                // Between a word and the year ("Nov-94"), or not before a digit: a separator.
                // Before a digit it starts a numeric offset.
                bool afterLetter = p > text && isLetter(p[-1]);
                // "06-Nov-94": the first '-' precedes a letter and the second follows "Nov" with
                // no year yet, so both are skipped. In "08:49:37 -0800" the '-' follows a digit
                // and precedes one, so readOffset takes it.
                if ((afterLetter && f.year < 0) || !isDigit(p[1]))
                    ++p;
                else
                    return;
            } else if (tBeforeDigit(p)) {
                ++p;
            } else {
                return;
            }
        }
    }

    bool wordIs(const char* three) const {
        // Compares only three letters, so "Sunday" matches "sun" and "December" matches "dec". A
        // short word stops at its NUL before reading past it.
        return lower(p[0]) == three[0] && lower(p[1]) == three[1] && lower(p[2]) == three[2];
    }

    void readWord() {
        // A word is tried as weekday, then month, then zone; each kind is taken only once, so a
        // second month name falls through to the zone names.
        if (!f.weekdayKnown) {
            for (const char* name : kWeekdays)
                if (wordIs(name)) {
                    f.weekdayKnown = true;  // read and not used: the date decides the weekday
                    return;
                }
        }
        if (f.month < 0) {
            for (int m = 0; m < 12; ++m)
                if (wordIs(kMonths[m])) {
                    f.month = m + 1;
                    return;
                }
        }
        if (f.zoneKnown)
            return;
        for (const ZoneName& zone : kZones) {
            if (wordIs(zone.name)) {
                // Only "gmt" is both zero and non-daylight, so only it, "UT" or "Z" lets a
                // following numeric offset apply ("GMT+0200").
                setZone(zone.minutes, zone.daylight, zone.minutes == 0 && !zone.daylight);
                return;
            }
        }
        // "UT" only when no letter follows, so that "UTC" is no zone.
        if (lower(p[0]) == 'u' && lower(p[1]) == 't' && !isLetter(p[2]))
            setZone(0, false, true);
    }

    void setZone(int minutes, bool daylight, bool gmt) {
        f.zoneKnown = true;
        f.zoneMinutes = minutes;
        f.daylight = daylight;
        f.zoneIsGmt = gmt;
    }

    void readOffset() {
        int sign = *p == '-' ? -1 : 1;
        const char* digits = p + 1;
        size_t n = digitRun(digits);
        // Example "+0530": four digits, v = 530, so the offset is 5*60 + 30 = 330 minutes; "-8"
        // gives -480. Three, five or more digits set nothing but are still skipped.
        if (!f.offsetKnown && (!f.zoneKnown || f.zoneIsGmt)) {
            int64_t v = digitValue(digits, n);
            bool valid = true;
            if (n == 1 || n == 2)
                f.offsetMinutes = int(sign * v * 60);
            else if (n == 4)
                f.offsetMinutes = int(sign * ((v / 100) * 60 + v % 100));
            else
                valid = false;
            if (valid) {
                f.offsetKnown = true;
                // Marks the zone as GMT at zero, so the total offset is offsetMinutes alone.
                setZone(0, false, true);
            }
        }
        p = digits + n;  // after another zone the sign and its digits are skipped
    }

    void readNumber() {
        size_t n = digitRun(p);
        char next = p[n];
        // A colon after digits starts a time unless both hour and minute are already set.
        if (next == ':' && !(f.hour >= 0 && f.minute >= 0)) {
            readTime(n);
            return;
        }
        // "1/2/2020" or "2020-01-02" is read as one numeric date, but only while no month is
        // known.
        if ((next == '-' || next == '/') && isDigit(p[n + 1]) && f.month < 0) {
            readNumericDate();
            return;
        }
        int64_t v = digitValue(p, n);
        p += n;
        if (isLetter(next))
            return;  // "1st", "3rd": not a field
        if (n == 1) {
            if (f.day < 0)
                f.day = int(v);
        } else if (n == 2) {
            // A two-digit number is the day while none is set and it is below 32, else the year.
            // Values 70..99 map to 19xx and 00..69 to 20xx, so "06 Nov 94" gives 1994.
            if (f.day < 0 && v < 32)
                f.day = int(v);
            else if (f.year < 0)
                f.year = int(v > 69 ? v + 1900 : v + 2000);
        } else if (n == 4 || n == 5) {
            if (f.year < 0)
                f.year = int(v);
        }
    }

    // hh:mm[:ss][.frac] with 1 or 2 digits each, then "Z" or AM/PM. A part of the wrong length
    // drops the whole time.
    void readTime(size_t hourDigits) {
        const char* q = p;
        // fail leaves p past the digits read so far, so they are not scanned again, and no time
        // field is set.
        auto fail = [&] { p = q; };
        if (hourDigits > 2) {
            q += hourDigits;
            return fail();
        }
        int hour = int(digitValue(q, hourDigits));
        q += hourDigits + 1;
        size_t n = digitRun(q);
        if (n < 1 || n > 2) {
            q += n;
            return fail();
        }
        int minute = int(digitValue(q, n));
        q += n;
        int second = 0;
        // Seconds are optional and taken only when a digit follows the colon.
        if (*q == ':' && isDigit(q[1])) {
            n = digitRun(q + 1);
            if (n > 2) {
                q += 1 + n;
                return fail();
            }
            second = int(digitValue(q + 1, n));
            q += 1 + n;
        }
        int micros = 0;
        if (*q == '.' && isDigit(q[1])) {
            n = digitRun(q + 1);
            // The first six fraction digits scale to microseconds: ".5" gives 500000 and ".123"
            // gives 123000; later digits are skipped.
            int scale = 100000;
            for (size_t i = 0; i < n && i < 6; ++i, scale /= 10)
                micros += (q[1 + i] - '0') * scale;
            q += 1 + n;
        }
        if (lower(*q) == 'z') {
            if (!f.zoneKnown)
                setZone(0, false, true);
            ++q;
        } else if (hour <= 12) {
            const char* r = q;
            while (*r == ' ' || *r == '\t')
                ++r;
            if (lower(r[0]) == 'p' && lower(r[1]) == 'm') {
                if (hour != 12)
                    hour += 12;
            } else if (lower(r[0]) == 'a' && lower(r[1]) == 'm') {
                if (hour == 12)
                    hour = 0;
            }
        }
        // Hour, minute and second are not range-checked here; parseHttpDate folds overflow into
        // the day count.
        f.hour = hour;
        f.minute = minute;
        f.second = second;
        f.micros = micros;
        p = q;
    }

    // a-b-c or a/b/c: year first when a cannot be a day, else month first unless a > 12.
    void readNumericDate() {
        const char* q = p;
        size_t n1 = digitRun(q);
        int64_t a = digitValue(q, n1);
        q += n1 + 1;
        size_t n2 = digitRun(q);
        int64_t b = digitValue(q, n2);
        q += n2;
        // The date is taken only for lengths 1, 2 or 4, then 1 or 2, then 1, 2, 4 or 5, ending at
        // a non-alphanumeric byte or a 't' before a digit. Otherwise p just moves past what was
        // read.
        bool shape = (n1 == 1 || n1 == 2 || n1 == 4) && (n2 == 1 || n2 == 2) &&
                     (*q == '-' || *q == '/') && isDigit(q[1]);
        size_t n3 = 0;
        int64_t c = 0;
        if (shape) {
            ++q;
            n3 = digitRun(q);
            c = digitValue(q, n3);
            q += n3;
            shape = (n3 == 1 || n3 == 2 || n3 == 4 || n3 == 5) &&
                    (tBeforeDigit(q) || (!isDigit(*q) && !isLetter(*q)));
        }
        p = q;
        if (!shape)
            return;
        // Year first: "2020-01-02" gives 2020, month 1, day 2. A first number of 0..69 maps to
        // 20xx and 70..99 to 19xx.
        if (a > 31 || a == 0) {
            int64_t year = a < 70 ? a + 2000 : a < 100 ? a + 1900 : a;
            if (b > 12 || c > 31)
                return;
            f.year = int(year);
            f.month = int(b);
            f.day = int(c);
            return;
        }
        // With neither of the first two numbers usable as a month, no field is set.
        if (a >= 13 && b >= 13)
            return;
        // "13/2/20" gives day 13, month 2 and year 2020; "1/2/2020" gives month 1 and day 2.
        f.year = int(c > 69 ? (c < 100 ? c + 1900 : c) : c + 2000);
        if (a < 13) {
            f.month = int(a);
            f.day = int(b);
        } else {
            f.day = int(a);
            f.month = int(b);
        }
    }

    const char* text;
    const char* p;
    DateFields& f;
};

// Days from 1970-01-01 to the first of the month, proleptic Gregorian (month 1..12).
int64_t daysFromCivil(int64_t y, int64_t m) {
    // Counts from March so the leap day ends the year. Check with 1970, month 1: y = 1969, era =
    // 4, yoe = 369, doy = 306, doe = 135080, and 4*146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

int parseHttpDate(const char* text, bool assumeUtc, int64_t* microseconds) {
    if (!text || !*text || !microseconds)
        return -1;
    DateFields f;
    if (!DateScanner(text, f).scan())
        return -1;
    // Only the date is required; missing time fields count as 0.
    if (f.day < 0 || f.month < 0 || f.year < 0 || f.year >= 32768)
        return -1;
    int64_t hour = f.hour < 0 ? 0 : f.hour, minute = f.minute < 0 ? 0 : f.minute;
    int64_t second = f.second < 0 ? 0 : f.second, micros = f.micros < 0 ? 0 : f.micros;

    // Out-of-range fields carry over (day 31 of February is in March; 24:00 is the next day).
    int64_t monthIndex = f.month - 1;
    // Floor division for a month below 1: month 0 of 2020 (from "2020-0-05") gives year 2019 and
    // monthIndex 11, which is December.
    int64_t year = f.year + (monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12);
    monthIndex -= (year - f.year) * 12;
    // Adding day - 1 lets day 0 fall on the previous month's last day.
    int64_t days = daysFromCivil(year, monthIndex + 1) + (f.day - 1);
    int64_t utcSeconds = days * 86400 + hour * 3600 + minute * 60 + second;

    if (f.zoneKnown || f.offsetKnown) {
        // "08:00 PDT": -480 minutes plus one daylight hour gives an offset of -25200 s, so the UTC
        // time is 15:00.
        int64_t offset = int64_t(f.zoneMinutes + f.offsetMinutes) * 60 + (f.daylight ? 3600 : 0);
        *microseconds = (utcSeconds - offset) * 1000000 + micros;
        return 0;
    }
    if (assumeUtc) {
        *microseconds = utcSeconds * 1000000 + micros;
        return 0;
    }
    if (year >= 1970) {
        struct tm local = {};
        local.tm_year = int(f.year - 1900);
        local.tm_mon = int(f.month - 1);
        local.tm_mday = f.day;
        local.tm_hour = int(hour);
        local.tm_min = int(minute);
        local.tm_sec = int(second);
        // -1 leaves it to mktime to decide whether daylight time applies; mktime also normalizes
        // out-of-range fields itself.
        local.tm_isdst = -1;
        time_t t = mktime(&local);
        if (t != time_t(-1)) {
            *microseconds = int64_t(t) * 1000000 + micros;
            return 0;
        }
    }
    // Before 1970 (or when mktime cannot say) the zone's offset of the epoch's second day.
    time_t dayAfterEpoch = 86400;
    struct tm probe = {};
    // tm_gmtoff is the seconds east of UTC that localtime_r reports for that instant.
    localtime_r(&dayAfterEpoch, &probe);
    *microseconds = (utcSeconds - probe.tm_gmtoff) * 1000000 + micros;
    return 0;
}

}  // namespace velmo
