/*
 * Exercises the plain file helpers, each test in a fresh temporary folder. Whole-file reads put a
 * NUL after the bytes and return a null buffer for an empty file, a missing file, a folder or an
 * empty path. Writes truncate, refuse a null source with a nonzero size, and report a full device
 * as a failure. Appends are limited to absolute paths. Folder creation, renames, removals, path
 * tests and the bundle and Documents locations are covered too. Files are made with writeFileBytes
 * and checked through the read functions or test::fileContents, so reading and writing are
 * verified against each other.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "TestTempDir.h"
#include "platform/foundation/AppFolders.h"
#include "runtime/core/FileHelpers.h"

using namespace velmo;

namespace {

TEST(FileHelpers, ReadWholeFileEndsWithANul) {
    test::TempDir tmp;
    ASSERT_TRUE(writeFileBytes(tmp / "f", "abc", 3));
    ByteBuffer b = readWholeFile(tmp / "f");
    ASSERT_EQ(b.size(), 3u);
    // Index 3 of a 3-byte buffer is only readable because the buffer keeps one NUL byte past
    // size(), which is also what lets c_str() act as a C string.
    EXPECT_EQ(b.data()[3], 0);
    EXPECT_STREQ(b.c_str(), "abc");

    ASSERT_TRUE(writeFileBytes(tmp / "empty", "", 0));
    // An empty file gives a null buffer rather than an empty non-null one, the same result as a
    // missing file.
    EXPECT_TRUE(readWholeFile(tmp / "empty").isNull());
    EXPECT_TRUE(readWholeFile(tmp / "missing").isNull());
    EXPECT_TRUE(readWholeFile(tmp.path()).isNull()) << "a folder reads as nothing";
    EXPECT_TRUE(readWholeFile("").isNull());
}

TEST(FileHelpers, ReadSmallFileReadsWholeFilesOfAnySize) {
    test::TempDir tmp;
    // Around the first block's 4096 bytes and the next: a read that fills a block must be followed
    // by more.
    for (size_t size : {size_t(1), size_t(265), size_t(4095), size_t(4096), size_t(4097), size_t(8192), size_t(20000)}) {
        std::string bytes(size, 0);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char('a' + i % 26);
        std::string f = tmp / ("f" + std::to_string(size));
        ASSERT_TRUE(writeFileBytes(f, bytes.data(), bytes.size()));
        ByteBuffer b = readSmallFile(f);
        ASSERT_EQ(size_t(b.size()), size);
        EXPECT_EQ(std::string(b.c_str(), size), bytes) << size;
        // The NUL must follow even when the size is an exact multiple of 4096, as with 4096 or
        // 8192, where the terminator lies past the last filled block.
        EXPECT_EQ(b.data()[size], 0) << size;
    }
    ASSERT_TRUE(writeFileBytes(tmp / "empty", "", 0));
    EXPECT_TRUE(readSmallFile(tmp / "empty").isNull());
    EXPECT_TRUE(readSmallFile(tmp / "missing").isNull());
    EXPECT_TRUE(readSmallFile(tmp.path()).isNull()) << "a folder reads as nothing";
    EXPECT_TRUE(readSmallFile("").isNull());
}

TEST(FileHelpers, WriteCreatesTruncatesAndRefusesNullBytes) {
    test::TempDir tmp;
    std::string f = tmp / "f";
    EXPECT_TRUE(writeFileBytes(f, "hello", 5));
    // A null pointer with size 0 is accepted and still truncates the file; only a null pointer
    // with a nonzero size is refused.
    EXPECT_TRUE(writeFileBytes(f, nullptr, 0));
    EXPECT_TRUE(isRegularFile(f));
    EXPECT_EQ(test::fileContents(f), "") << "size 0 truncates";
    EXPECT_FALSE(writeFileBytes(f, nullptr, 4));
    EXPECT_FALSE(writeFileBytes(tmp / "no/such/folder/f", "x", 1));
    // /dev/full opens but fails every write with ENOSPC, so the result must come from the write
    // and not only from the open.
    EXPECT_FALSE(writeFileBytes("/dev/full", "x", 1)) << "a full disk is a failure, not a success";
}

TEST(FileHelpers, WriteMakingFolderMakesOnlyWhatIsMissing) {
    test::TempDir tmp;
    struct Case {
        std::string path;
        const char* why;
    } made[] = {
        {tmp / "f", "the folder exists"},
        {tmp / "one/f", "one level missing"},
        {tmp / "one/two/three/f", "several levels missing"},
        {tmp / "one/f", "again: the file is replaced"},
    };
    // The cases run in order on one folder: the last one rewrites one/f after the second case made
    // it, which checks that an existing folder is reused and the file replaced.
    for (const Case& c : made) {
        EXPECT_TRUE(writeFileMakingFolder(c.path, c.why, strlen(c.why))) << c.why;
        EXPECT_EQ(test::fileContents(c.path), c.why);
    }
    ASSERT_TRUE(writeFileBytes(tmp / "plain", "x", 1));
    // Folder creation stops at a regular file in the path, and the call fails rather than
    // replacing that file.
    EXPECT_FALSE(writeFileMakingFolder(tmp / "plain/f", "x", 1)) << "a file where the folder would be";
    EXPECT_FALSE(writeFileMakingFolder(tmp / "f", nullptr, 1));
    EXPECT_FALSE(writeFileMakingFolder("/dev/full", "x", 1));
    // The trailing slash leaves no file name, so the open fails with -1.
    EXPECT_EQ(openFileForWriting(tmp / "dir/"), -1) << "a folder's path names no file";
}

TEST(FileHelpers, LargeFileRoundTripsInPieces) {
    test::TempDir tmp;
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    // sub does not exist yet, so this open also has to make the folder; the returned descriptor is
    // the caller's to close.
    int fd = openFileForWriting(tmp / "sub/big");
    ASSERT_GE(fd, 0);
    // 100 KiB does not divide 3 MiB + 17 evenly, so the last writeAllBytes call gets the short
    // remainder from std::min.
    const size_t piece = 100 * 1024;
    for (size_t at = 0; at < bytes.size(); at += piece)
        ASSERT_TRUE(writeAllBytes(fd, bytes.data() + at, std::min(piece, bytes.size() - at)));
    ASSERT_EQ(close(fd), 0);
    ByteBuffer back = readWholeFile(tmp / "sub/big");
    ASSERT_EQ(size_t(back.size()), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.c_str()));
}

TEST(FileHelpers, AppendOnlyToAbsolutePaths) {
    test::TempDir tmp;
    std::string f = tmp / "log.txt";
    EXPECT_TRUE(appendFileBytes(f, "ab", 2));
    EXPECT_TRUE(appendFileBytes(f, "cd", 2));
    // An empty append with a null pointer succeeds and changes nothing.
    EXPECT_TRUE(appendFileBytes(f, nullptr, 0));
    EXPECT_EQ(test::fileContents(f), "abcd");

    struct Case {
        std::string path;
        const char* bytes;
        uint64_t size;
    } refused[] = {{"", "x", 1}, {"relative.txt", "x", 1}, {f, nullptr, 1}, {"/dev/full", "x", 1}};
    // Each case must fail: an empty path, a relative path, a null source with size 1, or
    // /dev/full, where the write itself fails.
    for (const Case& c : refused)
        EXPECT_FALSE(appendFileBytes(c.path, c.bytes, c.size)) << "\"" << c.path << "\"";
    EXPECT_FALSE(isRegularFile("relative.txt")) << "nothing written for a relative path";
    // The refused null-source append to f must leave its earlier contents as they were.
    EXPECT_EQ(test::fileContents(f), "abcd");
}

TEST(FileHelpers, RemoveRenameAndTests) {
    test::TempDir tmp;
    std::string a = tmp / "a", b = tmp / "b";
    ASSERT_TRUE(writeFileBytes(a, "1", 1));
    EXPECT_TRUE(isRegularFile(a));
    EXPECT_FALSE(isDirectoryPath(a));
    EXPECT_TRUE(isDirectoryPath(tmp.path()));
    EXPECT_FALSE(isRegularFile(tmp.path()));
    EXPECT_GT(getFileModifiedTime(a), 1600000000);
    // A missing file reports a time of 0.
    EXPECT_EQ(getFileModifiedTime(tmp / "missing"), 0);

    EXPECT_TRUE(renameFilePath(a, b));
    EXPECT_FALSE(isRegularFile(a));
    EXPECT_EQ(test::fileContents(b), "1");
    // a is gone after the first rename, so renaming it again fails; removeFile fails in the same
    // way on a second call.
    EXPECT_FALSE(renameFilePath(a, b));
    EXPECT_TRUE(removeFile(b));
    EXPECT_FALSE(removeFile(b));
    // Both predicates are plain functions with the same signature, so one loop checks that an
    // empty path is neither a file nor a folder.
    for (auto* test : {isRegularFile, isDirectoryPath})
        EXPECT_FALSE(test(""));
}

TEST(FileHelpers, AbsolutePaths) {
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {{"/a", true}, {"/", true}, {"~", true}, {"~/x", true}, {"~user/x", true},
                 {"a/b", false}, {"./a", false}, {"", false}, {" /a", false}};
    // A leading '~' counts as absolute in both forms, including ~user, while a leading space makes
    // the path relative, so no trimming is done.
    for (const Case& c : cases) {
        EXPECT_EQ(isAbsolutePath(c.path), c.absolute) << c.path;
        EXPECT_EQ(isAbsolutePathC(c.path), c.absolute) << c.path;
    }
    // Only the C-string form can take nullptr, which it reports as not absolute.
    EXPECT_FALSE(isAbsolutePathC(nullptr));
}

TEST(FileHelpers, CreateDirectories) {
    test::TempDir tmp;
    const std::string t = tmp.path();
    struct Case {
        std::string path;
        bool ok;
        std::string madeFolder;  // a folder that must exist afterwards (empty: none)
    } cases[] = {
        {t, true, t},                                   // exists already
        {t + "/a", true, t + "/a"},
        {t + "/b/c/d", true, t + "/b/c/d"},
        {t + "/e/f/", true, t + "/e/f"},                // a trailing "/" makes the same folders
        {t + "/g//h", true, t + "/g/h"},
        {t + "/file/x", false, ""},                     // a file stands in the way
        {"velmo-no-such-relative/x", false, ""},        // relative, first part missing
        {"velmo-no-such-relative", false, ""},          // no "/" at all
        {"", false, ""},
    };
    // The file t/file has to exist before the loop so that the "a file stands in the way" case
    // meets it.
    ASSERT_TRUE(writeFileBytes(t + "/file", "x", 1));
    for (const Case& c : cases) {
        // The cases run in order on one folder; a failing case has an empty madeFolder and checks
        // only the return value.
        EXPECT_EQ(createDirectories(c.path), c.ok) << "\"" << c.path << "\"";
        if (!c.madeFolder.empty()) {
            EXPECT_TRUE(isDirectoryPath(c.madeFolder)) << c.madeFolder;
        }
    }
    // The failed relative case must not leave a folder behind in the working directory.
    EXPECT_FALSE(isDirectoryPath("velmo-no-such-relative"));
}

TEST(FileHelpers, CreateParentDirectories) {
    test::TempDir tmp;
    const std::string t = tmp.path();
    struct Case {
        std::string path;
        bool ok;
        std::string madeFolder;
    } cases[] = {
        {"name.txt", true, ""},      // no "/": nothing to make
        {"/name.txt", true, ""},     // only the root
        {"/", true, ""},
        {"", false, ""},
        {t + "/p/q/file.txt", true, t + "/p/q"},
        {t + "/r/s/", true, t + "/r"},   // a trailing "/": the parent of the last folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(createParentDirectories(c.path), c.ok) << "\"" << c.path << "\"";
        if (!c.madeFolder.empty()) {
            EXPECT_TRUE(isDirectoryPath(c.madeFolder)) << c.madeFolder;
        }
    }
    // For t/r/s/ only r is made, so the last part before a trailing slash is treated as a name and
    // not as a folder.
    EXPECT_FALSE(isDirectoryPath(t + "/r/s"));
    // The name.txt case only succeeds; it creates no file.
    EXPECT_FALSE(isRegularFile("name.txt"));
}

TEST(FileHelpers, OpenFileStream) {
    test::TempDir tmp;
    // The caller owns the returned FILE* and must fclose it before the contents are checked, or
    // buffered bytes may not yet be written.
    FILE* f = openFileStream(tmp / "s", "wb");
    ASSERT_NE(f, nullptr);
    fputs("xy", f);
    fclose(f);
    EXPECT_EQ(test::fileContents(tmp / "s"), "xy");
    // Opening a missing file for reading gives nullptr.
    EXPECT_EQ(openFileStream(tmp / "missing", "rb"), nullptr);
}

TEST(FileHelpers, BundleFilesComeFromTheBundleFolder) {
    // These checks rely on the bundle at VELMO_FOUNDATION_BUNDLE holding assets/hello.txt and a
    // folder assets/sub.
    ByteBuffer hello = readBundleFile("assets/hello.txt");
    EXPECT_STREQ(hello.c_str(), "hello bundle");
    EXPECT_TRUE(bundleFileExists("assets/hello.txt"));
    // bundleFileExists is false for a folder, while isDirectoryInBundle is true only for folders.
    EXPECT_FALSE(bundleFileExists("assets"));
    EXPECT_FALSE(bundleFileExists("assets/missing.txt"));
    EXPECT_TRUE(isDirectoryInBundle("assets/sub"));
    EXPECT_FALSE(isDirectoryInBundle("assets/hello.txt"));
    EXPECT_TRUE(readBundleFile("missing").isNull());
    EXPECT_EQ(getBundleResourcePath(), VELMO_FOUNDATION_BUNDLE);
}

TEST(FileHelpers, DocumentsLiveInTheApplicationHome) {
    std::string documents = getDocumentsDirectory();
    // Documents is a fixed subfolder of AppFolders::home() and already exists when its path is
    // returned.
    EXPECT_EQ(documents, platform::AppFolders::home() + "/Documents");
    EXPECT_TRUE(isDirectoryPath(documents));
}

}  // namespace
