/*
 * Tests FileUtils::shared(), the process-wide file access object. It reads from opened zip
 * packages first, then the application bundle, and reads absolute paths from the file system,
 * converting text by byte-order mark or by named charset. Before each test the fixture points
 * VELMO_BUNDLE at a fresh temporary folder, reloads platform::Bundle and resets FileUtils.
 * Afterwards it closes the packages and resets again, so the shared object's state does not carry
 * into the next test. The zip files come from ZipTestData, which must build successfully first.
 * The last test reads from several threads while the main thread opens and closes packages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestTempDir.h"
#include "ZipTestData.h"
#include "platform/foundation/Bundle.h"
#include "runtime/core/FileHelpers.h"
#include "runtime/core/FileUtils.h"

using namespace velmo;
using velmo::test::TempDir;
using velmo::test::ZipTestData;

namespace {

// Makes any missing folders first, so a test can place a file deep in the bundle or root folder
// with one call; failures are not reported.
void writeBytes(const std::string& path, const std::string& bytes) {
    createParentDirectories(path);
    std::ofstream(path, std::ios::binary) << bytes;
}

// With no '/', rfind returns npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string lastSegment(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string text(const ByteBuffer& buffer) {
    // A null buffer maps to an empty string, so a failed read and an empty result compare the same
    // in these tests.
    return buffer.isNull() ? std::string() : std::string(buffer.c_str(), buffer.size());
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ZipTestData::get().ok());
        // The overwrite flag 1 replaces any existing VELMO_BUNDLE; Bundle::reload must follow for
        // the new folder to take effect, and files().reset() after it drops state left by earlier
        // tests.
        setenv("VELMO_BUNDLE", bundle.path().c_str(), 1);
        platform::Bundle::reload();
        files().reset();
    }
    void TearDown() override {
        // Packages are closed before the reset, so the next test starts with none open.
        files().closeArchives();
        files().reset();
    }
    static FileUtils& files() { return FileUtils::shared(); }
    static std::string zip(const std::string& name) { return ZipTestData::get().path(name); }

    TempDir root;
    TempDir bundle;
};

}  // namespace

TEST_F(FileUtilsTest, ByteOrderMarksAndCharsets) {
    struct Case {
        const char* name;
        std::string bytes;
        bool binary;
        const char* charset;
        std::string expected;
    } cases[] = {
        {"bom only", "\xEF\xBB\xBF", false, "", ""},
        {"bom then A", "\xEF\xBB\xBF" "A", false, "", "A"},
        {"bom wins over charset", "\xEF\xBB\xBF\xD6\xD0", false, "GBK", "\xD6\xD0"},
        {"utf-16 be", std::string("\xFE\xFF\x00\x41\x00\x42", 6), false, "", "AB"},
        {"utf-16 le", std::string("\xFF\xFE\x41\x00\x42\x00", 6), false, "", "AB"},
        {"utf-16 odd byte", std::string("\xFF\xFE\x41\x00\x42\x00\x43", 7), false, "", "AB"},
        {"utf-16 pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), false, "", "\xF0\x9F\x98\x80"},
        {"mark only", "\xFF\xFE", false, "", ""},
        {"mark only, binary", "\xFF\xFE", true, "", "\xFF\xFE"},
        {"binary keeps bom", "\xEF\xBB\xBF" "A", true, "", "\xEF\xBB\xBF" "A"},
        {"utf8 in capitals", "\xD6\xD0", false, "UTF8", "\xD6\xD0"},
        {"Utf-8", "\xD6\xD0", false, "Utf-8", "\xD6\xD0"},
        {"gbk", "\xD6\xD0\xCE\xC4", false, "GBK", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"gbk cut short", "\xD6\xD0\xCE", false, "GBK", "\xD6\xD0\xCE"},
        {"unknown charset", "abc", false, "no-such-charset", "abc"},
        {"empty", "", false, "GBK", ""},
    };
    // Each case overwrites the same file. In binary mode the bytes come back unchanged. Otherwise
    // a UTF-8 mark is removed and takes priority over the charset. A UTF-16 mark in either byte
    // order is converted to UTF-8, and an odd trailing byte is dropped. "UTF8" and "Utf-8" match
    // regardless of case and need no conversion. Input that ends partway through a GBK character,
    // or names an unknown charset, comes back as it was read.
    for (const Case& c : cases) {
        std::string path = root / "case.txt";
        writeBytes(path, c.bytes);
        ByteBuffer read = files().readFileWithCharset(path, c.binary, c.charset);
        EXPECT_EQ(text(read), c.expected) << c.name;
        // An empty result may be null, so the NUL check runs only when a buffer came back.
        if (!read.isNull()) {
            EXPECT_EQ(read.data()[read.size()], 0) << c.name << ": NUL after the bytes";
        }
    }
}

TEST_F(FileUtilsTest, ReadOrderPackagesThenBundle) {
    writeBytes(bundle / "img/bom.txt", "from the bundle");
    writeBytes(bundle / "only-bundle.txt", "\xEF\xBB\xBF" "bundle text");
    writeBytes(root / "outside.txt", "outside");
    // plain.zip holds its own img/bom.txt, which takes the place of the bundle's copy of that
    // name.
    ASSERT_TRUE(files().loadArchive(zip("plain.zip")));
    struct Case {
        std::string path;
        bool binary;
        std::string expected;
    } cases[] = {
        // A package's text is returned as stored, mark included.
        {"img/bom.txt", false, "\xEF\xBB\xBFmarked"},
        {"only-bundle.txt", false, "bundle text"},
        {"missing.txt", false, ""},
        {"../" + lastSegment(root.path()) + "/outside.txt", false, ""},
        {root / "outside.txt", true, "outside"},
    };
    // A relative path that climbs out with ../ finds nothing even though the file exists; the same
    // file is read when given by its absolute path.
    for (const Case& c : cases)
        EXPECT_EQ(text(files().readFileWithCharset(c.path, c.binary, "")), c.expected) << c.path;
}

TEST_F(FileUtilsTest, ExistsAndIsDirectory) {
    writeBytes(bundle / "b/file.txt", "x");
    writeBytes(root / "a/file.txt", "x");
    ASSERT_TRUE(files().loadArchive(zip("dirs.zip")));
    struct Case {
        std::string path;
        bool exists;
        bool directory;
    } cases[] = {
        {"", false, false},
        {root / "a/file.txt", true, false},
        {root / "a", false, true},
        {root / "missing", false, false},
        {"assets/a.txt", true, false},  // in the package
        {"b/file.txt", true, false},    // in the bundle
        {"b", false, true},
        {"../b/file.txt", false, false},
    };
    // exists is true only for files and isDirectory only for folders, in the file system and the
    // bundle alike; a ../ path is false for both.
    for (const Case& c : cases) {
        EXPECT_EQ(files().exists(c.path), c.exists) << c.path;
        EXPECT_EQ(files().isDirectory(c.path), c.directory) << c.path;
    }
}

TEST_F(FileUtilsTest, WorkDirectoryAndParentFolders) {
    struct Case {
        const char* path;
        const char* stored;
    } cases[] = {{"/a/b", "/a/b/"}, {"/a/b/", "/a/b/"}, {"", "/"}};
    // setWorkDirectory adds a missing trailing '/' and stores "/" for an empty path; reset()
    // clears it back to empty.
    for (const Case& c : cases) {
        files().setWorkDirectory(c.path);
        EXPECT_EQ(files().getWorkDirectory(), c.stored);
    }
    files().reset();
    EXPECT_EQ(files().getWorkDirectory(), "");

    // With no '/' there is no parent folder, and the call returns false, unlike
    // createParentDirectories, which returns true for a bare name.
    EXPECT_FALSE(files().createParentDirectory("no-slash"));
    EXPECT_TRUE(files().createParentDirectory(root / "x/y/file.bin"));
    EXPECT_TRUE(isDirectoryPath(root / "x/y"));
    // A second call for a parent that already exists still succeeds.
    EXPECT_TRUE(files().createParentDirectory(root / "x/y/other.bin"));
    EXPECT_TRUE(files().writeFile(root / "x/y/file.bin", "ab", 2));
    EXPECT_TRUE(files().appendFile(root / "x/y/file.bin", "cd", 2));
    EXPECT_TRUE(files().renameFile(root / "x/y/file.bin", root / "x/moved.bin"));
    EXPECT_EQ(text(files().readFileWithCharset(root / "x/moved.bin", true, "")), "abcd");
    EXPECT_TRUE(files().removeFile(root / "x/moved.bin"));
    EXPECT_FALSE(files().exists(root / "x/moved.bin"));
}

TEST_F(FileUtilsTest, EncipheredPackagesNeedTheirKey) {
    struct Case {
        const char* package;
        const char* key;
        bool opens;
    } cases[] = {
        {"enc.zip", ZipTestData::kKey, true},
        {"enc.zip", "", false},
        {"enc.zip", "wrong-key", false},
        {"plain.zip", ZipTestData::kKey, false},
        {"plain.zip", "", true},
    };
    // Each case starts with no open packages. The key must match exactly, opening an unencrypted
    // package with a key fails, and after a failed open game.js is not found.
    for (const Case& c : cases) {
        files().closeArchives();
        files().setArchiveKey(c.key);
        EXPECT_EQ(files().loadArchive(zip(c.package)), c.opens) << c.package << " key " << c.key;
        EXPECT_EQ(files().archivesContain("game.js"), c.opens);
        if (c.opens) {
            // Both packages yield a 600-byte game.js, so an encrypted read must return the full
            // length of the plain one.
            EXPECT_EQ(text(files().readFileWithCharset("game.js", false, "")).size(), 600u);
        }
    }
}

TEST_F(FileUtilsTest, RegistryOrderNestingAndClose) {
    ArchiveRegistry& registry = files().archives();
    ASSERT_TRUE(files().loadArchive(zip("outer.zip")));
    // A relative path opens a package that lies inside an opened package.
    ASSERT_TRUE(files().loadArchive("pkg/inner.zip"));
    EXPECT_EQ(text(files().readFileWithCharset("inner.txt", false, "")), "from the inner package");
    // A damaged copy in an earlier package falls through to a sound one in a later package.
    ASSERT_TRUE(files().loadArchive(zip("forged-short-by-one.zip")));
    ASSERT_TRUE(files().loadArchive(zip("raw-ok.zip")));
    // The 360 bytes come from raw-ok.zip: forged-short-by-one.zip lists f.bin first, but its copy
    // fails to read, so the lookup moves on to the next package.
    EXPECT_EQ(text(files().readFromArchives("f.bin")).size(), 360u);
    ZipEntryStat stat = files().getArchiveEntryInfo("f.bin");
    EXPECT_EQ(stat.size, 359u) << "info comes from the first package that indexes the name";
    // The same package twice is listed twice.
    ASSERT_TRUE(files().loadArchive(zip("outer.zip")));
    // outer, inner, forged-short-by-one, raw-ok and outer again make five entries.
    EXPECT_EQ(registry.packageCount(), 5u);
    EXPECT_FALSE(files().loadArchive(zip("missing.zip")));
    // A failed open, whether by absolute or relative path, adds nothing to the registry.
    EXPECT_FALSE(files().loadArchive("missing-relative.zip"));
    EXPECT_EQ(registry.packageCount(), 5u);
    files().closeArchives();
    EXPECT_EQ(registry.packageCount(), 0u);
    for (const char* name : {"inner.txt", "outer.txt", "f.bin"})
        EXPECT_FALSE(files().archivesContain(name)) << name;
    // With no packages open, the entry info for any name has size 0.
    EXPECT_EQ(files().getArchiveEntryInfo("f.bin").size, 0u);
}

TEST_F(FileUtilsTest, WorkersReadWhileTheMainThreadOpensAndCloses) {
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // An empty result is accepted because outer.txt is absent while the packages are closed;
        // any content other than "outer" counts as a wrong read.
        readers.emplace_back([&] {
            while (!done.load()) {
                std::string got = text(files().readFromArchives("outer.txt"));
                if (!got.empty() && got != "outer")
                    ++wrong;
            }
        });
    }
    // Fifty rounds of open, open and close run against the readers; the return values are ignored
    // because only the readers' results are checked.
    for (int round = 0; round < 50; ++round) {
        files().loadArchive(zip("outer.zip"));
        files().loadArchive(zip("dirs.zip"));
        files().closeArchives();
    }
    done = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
