/*
 * Checks ZipArchive's indexing, reading and opening, and rc4Crypt, against packages made by the
 * ZipTestData helper. Each test opens a package by path, from a byte buffer, or both, then queries
 * it through entryCount, contains, getEntryInfo and read. readText wraps read so that every check
 * compares std::string values, and a failed read becomes the text "<null>". A read that succeeds
 * returns a block that readText releases with free, so it checks and frees each one. The Rc4 tests
 * check fixed vectors and confirm that deciphering enc.zip with the fixture key gives plain.zip.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ZipTestData.h"
#include "runtime/core/Rc4.h"
#include "runtime/core/ZipArchive.h"

using namespace velmo;
using velmo::test::ZipTestData;

namespace {

// Every test gets the shared test data through here; a failed generation is recorded as a
// non-fatal failure, so its cause is reported before the test's own assertions fail.
const ZipTestData& data() {
    const ZipTestData& d = ZipTestData::get();
    EXPECT_TRUE(d.ok()) << "make_test_zips.py failed";
    return d;
}

// An entry's text, or "<null>" when the read fails.
std::string readText(ZipArchive& zip, const std::string& name) {
    // The size starts at 99 so that a failed read must visibly reset it to 0; if read left the
    // out-parameter alone, the check below would fail.
    uint64_t size = 99;
    uint8_t* bytes = zip.read(name, &size);
    if (!bytes) {
        EXPECT_EQ(size, 0u);
        return "<null>";
    }
    // Reading bytes[size] relies on read allocating one byte past the content. For an empty entry,
    // size is 0 and this NUL is the block's only byte.
    EXPECT_EQ(bytes[size], 0) << "a NUL follows the bytes";
    std::string text(reinterpret_cast<char*>(bytes), size);
    // The block is released with free, so read's result must come from the malloc family.
    free(bytes);
    return text;
}

}  // namespace

TEST(ZipArchive, IndexesFilesNotDirectories) {
    ZipArchive zip;
    ASSERT_TRUE(zip.open(data().path("dirs.zip")));
    // The directory record "assets/" is not counted. The one file is found only under its full
    // path and never under its bare name.
    EXPECT_EQ(zip.entryCount(), 1u);
    EXPECT_FALSE(zip.contains("assets/"));
    EXPECT_FALSE(zip.contains("a.txt"));
    EXPECT_EQ(readText(zip, "assets/a.txt"), "inside a folder");
    ZipEntryStat stat;
    zip.getEntryInfo("assets/a.txt", &stat);
    EXPECT_EQ(stat.size, 15u);
    // stat.time is taken as seconds since the epoch and converted with localtime_r in the local
    // zone, so the entry's stored stamp must come back as the local time 2021-03-04 05:06:08.
    struct tm local {};
    time_t when = time_t(stat.time);
    localtime_r(&when, &local);
    EXPECT_EQ(local.tm_year + 1900, 2021);
    EXPECT_EQ(local.tm_mon + 1, 3);
    EXPECT_EQ(local.tm_mday, 4);
    EXPECT_EQ(local.tm_hour, 5);
    EXPECT_EQ(local.tm_min, 6);
    EXPECT_EQ(local.tm_sec, 8);
    // For a missing name, getEntryInfo zeroes stat instead of leaving the previous entry's size
    // and time in it.
    zip.getEntryInfo("missing", &stat);
    EXPECT_EQ(stat.size, 0u);
    EXPECT_EQ(stat.time, 0u);
}

TEST(ZipArchive, EntriesReadFromPathAndFromMemory) {
    struct Case {
        const char* package;
        const char* entry;
        std::string expected;
    } cases[] = {
        {"dup.zip", "same.txt", "first"},  // the first in the central directory wins
        {"longname.zip", nullptr, "long name"},
        {"empty.zip", "empty.bin", ""},  // a block holding only the NUL
        {"plain.zip", "img/bom.txt", "\xef\xbb\xbfmarked"},
        {"outer.zip", "outer.txt", "outer"},
    };
    // The longname.zip case has a null entry, so it is read under this 3000-character name.
    const std::string longName(3000, 'n');
    for (const Case& c : cases) {
        std::string entry = c.entry ? c.entry : longName;
        ZipArchive fromPath;
        ASSERT_TRUE(fromPath.open(data().path(c.package))) << c.package;
        EXPECT_EQ(readText(fromPath, entry), c.expected) << c.package;

        // The same package is opened a second time from memory, which holds both opening paths to
        // identical results.
        std::vector<uint8_t> bytes = data().bytes(c.package);
        ZipArchive fromMemory;
        ASSERT_TRUE(fromMemory.openMemory(bytes.data(), bytes.size())) << c.package;
        EXPECT_EQ(readText(fromMemory, entry), c.expected) << c.package;
    }
}

TEST(ZipArchive, PackageInsideAPackageOpensFromMemory) {
    ZipArchive outer;
    ASSERT_TRUE(outer.open(data().path("outer.zip")));
    uint64_t size = 0;
    // read returns the bytes of the nested package, and the inner archive is then opened over that
    // buffer.
    uint8_t* inner = outer.read("pkg/inner.zip", &size);
    ASSERT_NE(inner, nullptr);
    ZipArchive nested;
    ASSERT_TRUE(nested.openMemory(inner, size));
    EXPECT_EQ(readText(nested, "inner.txt"), "from the inner package");
    // nested is closed before inner is freed, so the buffer outlives the archive opened over it.
    nested.close();
    free(inner);
}

TEST(ZipArchive, ForgedSizesGiveNullNeverAnOverflow) {
    const char* forged[] = {
        "forged-stored-size.zip",   "forged-deflate-ratio.zip", "forged-zip64-max.zip",
        "forged-zip64-wrap.zip",    "forged-short-by-one.zip",  "forged-long-by-ten.zip",
        "forged-csize-past-end.zip",
    };
    ZipArchive control;
    // The control package comes from the same writer, and its f.bin reads in full at 360 bytes. So
    // the null results below come from the forged size fields alone.
    ASSERT_TRUE(control.open(data().path("raw-ok.zip")));
    EXPECT_EQ(readText(control, "f.bin").size(), 360u) << "the unforged writer is sound";
    // Each forged package misstates f.bin's sizes. Reading f.bin must give null with size 0, while
    // ok.bin in the same archive still reads, so the failure stays within one entry.
    for (const char* name : forged) {
        std::vector<uint8_t> bytes = data().bytes(name);
        ZipArchive zip;
        ASSERT_TRUE(zip.openMemory(bytes.data(), bytes.size())) << name;
        EXPECT_EQ(readText(zip, "f.bin"), "<null>") << name;
        EXPECT_EQ(readText(zip, "ok.bin"), "intact") << name << ": the other entry still reads";
    }
}

TEST(ZipArchive, NamesThatLeaveThePackageAreNotIndexed) {
    ZipArchive zip;
    ASSERT_TRUE(zip.open(data().path("unsafe.zip")));
    // Names that climb out of the package, are absolute, or hold a NUL are dropped when the
    // archive is indexed, and none of the shorter tails checked here is indexed in their place.
    for (const char* name : {"../evil.txt", "/abs.txt", "a/../../b.txt", "evil.txt", "b.txt", "nul.txt"})
        EXPECT_FALSE(zip.contains(name)) << name;
    // Dots are refused only as a whole ".." segment, so "..hidden" and "a..b" are ordinary names.
    EXPECT_EQ(readText(zip, "ok/..hidden"), "fine");
    EXPECT_EQ(readText(zip, "ok/a..b/c"), "fine");
    // Only the two "ok/" names remain, so the count also proves the NUL-holding name was not
    // indexed under some other key.
    EXPECT_EQ(zip.entryCount(), 2u) << "a name with a NUL is not indexed";
}

TEST(ZipArchive, ContainedRelativePaths) {
    using namespace std::string_literals;
    // The s suffix builds a std::string that keeps the embedded NUL, so those cases reach
    // isContainedRelativePath at full length. An empty path, a leading slash, any ".." segment or
    // any NUL fails. "./a" passes, and "a//../b" fails because ".." still stands as a segment.
    struct Case {
        std::string path;
        bool contained;
    } cases[] = {
        {"a.txt", true},   {"a/b/c.png", true}, {"..a", true},     {"a/..b/c", true},
        {"./a", true},     {"", false},         {"/etc/x", false}, {"..", false},
        {"../a", false},   {"a/..", false},     {"a/../b", false}, {"a//../b", false},
        {"a.png\0/../../x"s, false}, {"a\0"s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isContainedRelativePath(c.path), c.contained) << '"' << c.path << '"';
}

TEST(ZipArchive, FailedOpensLeaveItClosed) {
    // Each of these five opens must fail and leave the archive closed with nothing indexed: a
    // missing file, a non-zip, an empty path, still-enciphered bytes and a null buffer.
    ZipArchive zip;
    EXPECT_FALSE(zip.open(data().path("missing.zip")));
    EXPECT_FALSE(zip.open(data().path("not-a-zip.zip")));
    EXPECT_FALSE(zip.open(data().path("")));
    std::vector<uint8_t> enciphered = data().bytes("enc.zip");
    EXPECT_FALSE(zip.openMemory(enciphered.data(), enciphered.size())) << "still enciphered";
    EXPECT_FALSE(zip.openMemory(nullptr, 0));
    EXPECT_FALSE(zip.isOpen());
    EXPECT_FALSE(zip.contains("game.js"));
    EXPECT_EQ(readText(zip, "game.js"), "<null>");
    // A successful open after a failed one, and a close that forgets every entry.
    ASSERT_TRUE(zip.open(data().path("plain.zip")));
    // The failed opens left nothing behind to stop a later open from succeeding. close then drops
    // the index, so contains turns false again.
    EXPECT_TRUE(zip.contains("game.js"));
    zip.close();
    EXPECT_FALSE(zip.contains("game.js"));
}

TEST(Rc4, KnownVectors) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipherHex;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const Case& c : cases) {
        std::string text = c.plain;
        // rc4Crypt works in place on text. The loop after it writes each byte as two lowercase hex
        // digits, so the result can be compared with the expected string.
        rc4Crypt(reinterpret_cast<const uint8_t*>(c.key), strlen(c.key),
                 reinterpret_cast<uint8_t*>(text.data()), text.size());
        std::string hex;
        for (unsigned char ch : text) {
            char pair[3];
            snprintf(pair, sizeof pair, "%02x", ch);
            hex += pair;
        }
        EXPECT_EQ(hex, c.cipherHex) << c.key;
    }
}

TEST(Rc4, DeciphersAPackageLikeTheReference) {
    std::vector<uint8_t> enciphered = data().bytes("enc.zip");
    std::vector<uint8_t> plain = data().bytes("plain.zip");
    ASSERT_FALSE(enciphered.empty());
    // Deciphering enc.zip with the fixture key must give plain.zip byte for byte. The cipher is
    // its own inverse, so the same call both enciphers and deciphers.
    rc4Crypt(reinterpret_cast<const uint8_t*>(ZipTestData::kKey), strlen(ZipTestData::kKey),
             enciphered.data(), enciphered.size());
    EXPECT_EQ(enciphered, plain);
    // An empty key changes nothing.
    std::vector<uint8_t> copy = plain;
    rc4Crypt(reinterpret_cast<const uint8_t*>(""), 0, copy.data(), copy.size());
    EXPECT_EQ(copy, plain);
}
