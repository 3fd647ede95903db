/*
 * Checks PropertyList::read on XML and binary lists made by plistlib against expected trees kept
 * as JSON, and that malformed input reads as null with exactly one log line naming the input. Also
 * covers the XML forms the reader accepts and readDictionaryFile, which answers an empty
 * dictionary for a missing file or a root that is not a dictionary.
 */
#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"
#include "TestTempDir.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyList.h"

using namespace velmo;
using platform::PropertyList;
using platform::Value;

namespace {

std::string fixturePath(const std::string& name) {
    return std::string(getenv("VELMO_TEST_DATA")) + "/platform/plist/" + name;
}

std::string fixture(const std::string& name) {
    return test::fileContents(fixturePath(name));
}

// A JSON fixture that fails to parse fails the test that asked for it.
Value expected(const std::string& name) {
    Value v;
    EXPECT_TRUE(Value::fromJson(fixture(name), v)) << name;
    return v;
}

// The fixtures come from Python's plistlib (make_fixtures.py); the expected trees from the same run.
TEST(PropertyList, XmlAndBinaryListsFromPlistlibReadBackEqual) {
    for (const char* name : {"sample.xml.plist", "sample.binary.plist"}) {
        Value read = PropertyList::read(fixture(name), name);
        ASSERT_TRUE(read.dictionary()) << name;
        Value::Dictionary got = *read.dictionary();
        // The data entry is checked against its raw bytes and then erased, so the rest can be
        // compared with the JSON tree.
        ASSERT_TRUE(got.count("bytes")) << name;
        EXPECT_EQ(got["bytes"], Value(std::string("\x00\xffraw", 5))) << name << ": data as its raw bytes";
        got.erase("bytes");
        EXPECT_EQ(Value(got).toJson(), expected("sample.expected.json").toJson()) << name;
        // After the JSON text comparison, Value equality also tells integers apart from other
        // kinds.
        EXPECT_EQ(Value(got), expected("sample.expected.json")) << name << ": kinds kept (integers stay integers)";
    }
}

TEST(PropertyList, BinaryUidsAreKeptInTheXmlFormsShape) {
    Value read = PropertyList::read(fixture("archive.binary.plist"), "archive");
    ASSERT_TRUE(read.dictionary());
    const Value& top = read.dictionary()->at("$top");
    ASSERT_TRUE(top.dictionary());
    // A binary UID reads as a dictionary holding "CF$UID", the shape the XML form writes, so both
    // forms give equal trees.
    EXPECT_EQ(top.dictionary()->at("root"), Value(Value::Dictionary{{"CF$UID", Value(1)}}));
    EXPECT_EQ(read, PropertyList::read(fixture("archive.xml.plist"), "archive xml"))
        << "both forms of one archive read as one tree";
}

TEST(PropertyList, MalformedListsGiveNullAndOneLogLine) {
    std::string sample = fixture("sample.binary.plist");
    // Nesting past the limit: 300 arrays inside each other.
    std::string deep = "<plist>";
    for (int i = 0; i < 300; ++i)
        deep += "<array>";
    for (int i = 0; i < 300; ++i)
        deep += "</array>";
    deep += "</plist>";
    struct Case {
        std::string name;
        std::string bytes;
    } cases[] = {
        {"cyclic-reference", fixture("cyclic-reference.plist")},
        {"offset-out-of-range", fixture("offset-out-of-range.plist")},
        {"truncated", fixture("truncated.plist")},
        {"header only", "bplist00"},
        {"sample with its trailer cut", sample.substr(0, sample.size() - 1)},
        {"empty", ""},
        {"not a list", "hello"},
        {"unclosed xml", "<plist><dict><key>a</key><string>b</string>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><string>b</string></dict></plist>"},
        {"unknown element", "<plist><thing/></plist>"},
        {"bad integer", "<plist><integer>12x</integer></plist>"},
        {"bad entity", "<plist><string>&bogus;</string></plist>"},
        {"bad data", "<plist><data>!!!</data></plist>"},
        {"two values", "<plist><true/></plist><false/>"},
        {"too deep", deep},
    };

    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_TRUE(PropertyList::read(c.bytes, c.name).isNull()) << c.name;
        EXPECT_EQ(log.lines().size(), 1u) << c.name;
        // Each case's name is passed as the input's name, and the one log line must contain it.
        EXPECT_EQ(log.count(c.name), 1u) << c.name << ": the line names the input";
    }
}

TEST(PropertyList, XmlTextIsReadAsXmlWritesIt) {
    // Covers a byte-order mark, a declaration and a comment before the root, entity and numeric
    // character references, CR LF read as LF, CDATA taken literally, a hex integer and an empty
    // string element.
    Value read = PropertyList::read(
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- note --><plist version=\"1.0\"><dict>"
        "<key>a&amp;b</key><string>&lt;&#x4E2D;&#25991;&gt;\r\nx<![CDATA[<raw>]]></string>"
        "<key>hex</key><integer>0x1F</integer><key>neg</key><integer>-42</integer>"
        "<key>self</key><string/><key>t</key><true/><key>d</key><date>1970-01-02T00:00:01Z</date>"
        "</dict></plist>",
        "inline");
    ASSERT_TRUE(read.dictionary());
    const Value::Dictionary& d = *read.dictionary();
    EXPECT_EQ(d.at("a&b"), Value("<\xE4\xB8\xAD\xE6\x96\x87>\nx<raw>"));
    EXPECT_EQ(d.at("hex"), Value(31));
    EXPECT_EQ(d.at("neg"), Value(-42));
    EXPECT_EQ(d.at("self"), Value(""));
    EXPECT_EQ(d.at("t"), Value(true));
    // A date reads as seconds since 1970: one day and one second is 86400 + 1 = 86401.
    EXPECT_EQ(d.at("d"), Value(86401.0));
}

TEST(PropertyList, DictionaryFilesAnswerEmptyForAnythingElse) {
    test::TempDir tmp;
    {
        test::LogCapture log;
        // A missing file gives an empty result with no log line, while the array-rooted file below
        // gives one with a single line.
        EXPECT_TRUE(PropertyList::readDictionaryFile(tmp / "missing.plist").empty());
        EXPECT_TRUE(log.lines().empty()) << "a missing file is no fault";
    }
    EXPECT_EQ(PropertyList::readDictionaryFile(fixturePath("sample.xml.plist")).count("ascii"), 1u);
    std::string list = "<plist><array><string>a</string></array></plist>";
    // Written to the temp directory so that a real file with an array root exists for the read.
    ASSERT_TRUE(platform::writeFileAtomically(tmp / "array.plist", list.data(), list.size()));
    test::LogCapture log;
    EXPECT_TRUE(PropertyList::readDictionaryFile(tmp / "array.plist").empty());
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
