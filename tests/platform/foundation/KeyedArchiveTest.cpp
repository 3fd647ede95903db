/*
 * Checks that unarchiveDictionary turns a property list laid out as a keyed archive into a Value
 * dictionary by following its UIDs, and that any malformed archive gives an empty dictionary with
 * exactly one log line. Fixtures are read from the directory named by VELMO_TEST_DATA.
 */
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/foundation/KeyedArchive.h"

using namespace velmo;
using platform::KeyedArchive;
using platform::Value;

namespace {

std::string fixture(const std::string& name) {
    return test::fileContents(std::string(getenv("VELMO_TEST_DATA")) + "/platform/plist/" + name);
}

// archive.*.plist lay out a dictionary as NSKeyedArchiver does (made with plistlib, see
// make_fixtures.py): keys and values by UID, a mutable string, a nested dictionary and array,
// "$null" for a missing value.
TEST(KeyedArchive, ArchivesFromPlistlibReadBackEqual) {
    Value expected;
    ASSERT_TRUE(Value::fromJson(fixture("archive.expected.json"), expected));
    for (const char* name : {"archive.binary.plist", "archive.xml.plist"}) {
        // The binary and XML forms of one archive must both match the same expected tree.
        Value::Dictionary root = KeyedArchive::unarchiveDictionary(fixture(name), name);
        EXPECT_EQ(Value(root), expected) << name;
        EXPECT_EQ(root["nothing"], Value()) << name << ": $null reads as null";
    }
}

// A plain property list and a root that is an integer rather than a UID fail just like corrupt
// bytes; a LogCapture is made per row so each row's line count starts at zero.
TEST(KeyedArchive, MalformedArchivesGiveAnEmptyResultAndOneLogLine) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cyclic UID", fixture("cyclic-uid.plist")},
        {"UID out of range", fixture("uid-out-of-range.plist")},
        {"not a property list", "garbage"},
        {"a plain property list", fixture("sample.binary.plist")},
        {"no root", "<plist><dict><key>$top</key><dict/><key>$objects</key><array/></dict></plist>"},
        {"root not a UID", "<plist><dict><key>$top</key><dict><key>root</key><integer>1</integer></dict>"
                           "<key>$objects</key><array><string>$null</string></array></dict></plist>"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_TRUE(KeyedArchive::unarchiveDictionary(c.bytes, c.name).empty()) << c.name;
        EXPECT_EQ(log.lines().size(), 1u) << c.name;
    }
}

}  // namespace
