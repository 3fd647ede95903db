#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "runtime/net/HttpDate.h"

using namespace velmo;

namespace {

// Sets TZ for one scope (the reader's local-time cases depend on it).
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = getenv("TZ");
        hadOld = old != nullptr;
        if (old)
            saved = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (hadOld)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld = false;
    std::string saved;
};

struct DateCase {
    const char* text;
    int64_t utcSeconds;  // the time when the text's own zone (or UTC) applies
    bool local;          // no zone in the text: read as local time
    int64_t micros = 0;
};

const DateCase kDates[] = {
    // The three HTTP forms.
    {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777, false},
    {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777, false},
    {"Sun Nov  6 08:49:37 1994", 784111777, true},  // asctime: no zone, local time
    // Zones by name and by offset; "UTC" is not a known name.
    {"Sun, 06 Nov 1994 08:49:37 UTC", 784111777, true},
    {"Sun, 06 Nov 1994 08:49:37 UT", 784111777, false},
    {"Sun, 06 Nov 1994 08:49:37 PST", 784111777 + 8 * 3600, false},
    {"Sun, 06 Nov 1994 08:49:37 PDT", 784111777 + 7 * 3600, false},
    {"Sun, 06 Nov 1994 08:49:37 JST", 784111777 - 9 * 3600, false},
    {"Sun, 06 Nov 1994 08:49:37 +0900", 784111777 - 9 * 3600, false},
    {"Sun, 06 Nov 1994 08:49:37 -08", 784111777 + 8 * 3600, false},
    {"Sun, 06 Nov 1994 08:49:37 GMT+0130", 784111777 - 90 * 60, false},
    {"Sun, 06 Nov 1994 08:49:37 EST +0900", 784111777 + 5 * 3600, false},  // offset after a zone: skipped
    {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777, false},
    // ISO and numeric dates.
    {"2020-01-02T10:20:30Z", 1577960430, false},
    {"2020-01-02T10:20:30.123456789Z", 1577960430, false, 123456},
    {"1994-11-06 08:49:37.5 GMT", 784111777, false, 500000},
    {"1/2/2020", 1577923200, true},   // month first
    {"13/2/2020", 1581552000, true},  // a first number over 12 is the day
    {"2020-02-31T00:00:00Z", 1583107200, false},  // carried into March
    {"1969-12-31T23:59:59Z", -1, false},
    {"Thu, 01 Jan 1970 00:00:00 GMT", 0, false},
    {"1 Jan 1960 00:00:00", -315619200, true},  // before 1970: the epoch's offset
    // Two-digit years, AM and PM, a dropped time.
    {"06-Nov-69 00:00:00 GMT", 3150921600, false},
    {"06-Nov-70 00:00:00 GMT", 26697600, false},
    {"Nov 6 1994 8:49:37 pm GMT", 784111777 + 12 * 3600, false},
    {"Nov 6 1994 12:49:37 AM GMT", 784111777 - 8 * 3600, false},
    {"06 Nov 1994 08:49:377 GMT", 784080000, false},
};

const char* const kNotDates[] = {
    "", "garbage", "Nov 1994", "6 Nov", "6 Nov 40000", "13/14/2020", "Sun, 06 Nov",
};

}  // namespace

TEST(HttpDate, ReadsTheHttpFormsAndLooserOnesInTwoZones) {
    // Zone-less dates are local time; the rest must not depend on the machine's zone.
    for (auto [zone, offset] : {std::pair<const char*, int64_t>{"UTC", 0}, {"Asia/Tokyo", 9 * 3600}}) {
        ZoneScope scope(zone);
        for (const DateCase& c : kDates) {
            int64_t micros = -42;
            ASSERT_EQ(parseHttpDate(c.text, false, &micros), 0) << c.text << " in " << zone;
            int64_t expected = (c.utcSeconds - (c.local ? offset : 0)) * 1000000 + c.micros;
            EXPECT_EQ(micros, expected) << c.text << " in " << zone;
            // With assumeUtc the zone-less ones read as UTC.
            ASSERT_EQ(parseHttpDate(c.text, true, &micros), 0);
            EXPECT_EQ(micros, c.utcSeconds * 1000000 + c.micros) << c.text << " as UTC in " << zone;
        }
    }
}

TEST(HttpDate, RefusesTextsWithoutADate) {
    for (const char* text : kNotDates) {
        int64_t micros = 0;
        EXPECT_EQ(parseHttpDate(text, true, &micros), -1) << text;
    }
    int64_t micros = 0;
    EXPECT_EQ(parseHttpDate(nullptr, true, &micros), -1);

    // Over 1,001 tokens is no date, even when one is in there.
    std::string many = "Sun, 06 Nov 1994 08:49:37 GMT";
    for (int i = 0; i < 1001; ++i)
        many += " x";
    EXPECT_EQ(parseHttpDate(many.c_str(), true, &micros), -1);
    std::string fewer = "Sun, 06 Nov 1994 08:49:37 GMT";
    for (int i = 0; i < 990; ++i)
        fewer += " x";
    EXPECT_EQ(parseHttpDate(fewer.c_str(), true, &micros), 0);
}
