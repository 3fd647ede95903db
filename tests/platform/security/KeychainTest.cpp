/*
 * Exercises Keychain, which keeps one file per (service, account) query inside its own folder. The
 * first test runs an item through its life: add, replace, copy and remove, each answered with a
 * KeychainStatus. The others check that the folder's and items' permission modes are set
 * explicitly, that an item's file name comes only from a SHA-256 of the query, that a failed
 * rename keeps the old value, and that unreadable items or a blocked folder are reported as
 * errors. The helpers modeOf and entries read permission bits and count folder entries.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "TestTempDir.h"
#include "platform/foundation/FileSystem.h"
#include "platform/security/Digest.h"
#include "platform/security/Keychain.h"

using namespace velmo;
using platform::Keychain;
using platform::KeychainQuery;
using platform::KeychainStatus;
using platform::Value;

namespace {

// Keeps only the permission bits. A path that cannot be stat'ed gives 0, so it never passes as
// 0700 or 0600.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Counts only the folder's own entries, without descending. std::filesystem::directory_iterator
// throws if the folder is missing.
size_t entries(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Restores the process's umask when the test ends.
struct UmaskScope {
    // umask returns the previous mask, which is saved here and put back by the destructor.
    explicit UmaskScope(mode_t mask) : saved(umask(mask)) {}
    ~UmaskScope() { umask(saved); }
    mode_t saved;
};

TEST(Keychain, ItemsAreAddedReplacedCopiedAndDeleted) {
    test::TempDir tmp;
    Keychain keychain(tmp / "Keychain");
    const KeychainQuery pwd{"Qx_pwd", "Qx_pwd"};
    // Preset so the test can see that copy leaves the output alone when it answers ItemNotFound.
    Value out("untouched");
    EXPECT_EQ(keychain.copy(pwd, out), KeychainStatus::ItemNotFound);
    EXPECT_EQ(out, Value("untouched"));

    ASSERT_EQ(keychain.addOrReplace(pwd, Value("first")), KeychainStatus::Success);
    ASSERT_EQ(keychain.addOrReplace(pwd, Value("second")), KeychainStatus::Success) << "add over an item replaces it";
    ASSERT_EQ(keychain.copy(pwd, out), KeychainStatus::Success);
    EXPECT_EQ(out, Value("second"));

    // A dictionary holding an array of an integer and a double, so that values of more than one
    // kind must come back equal after the round trip.
    Value structured(Value::Dictionary{{"user", Value("ann")}, {"ids", Value(Value::Array{Value(1), Value(2.5)})}});
    ASSERT_EQ(keychain.addOrReplace({"svc", "acct"}, structured), KeychainStatus::Success);
    ASSERT_EQ(keychain.copy({"svc", "acct"}, out), KeychainStatus::Success);
    EXPECT_EQ(out, structured);

    // Service and account are kept apart, so ("ab", "c") and ("a", "bc") are two items.
    ASSERT_EQ(keychain.addOrReplace({"ab", "c"}, Value(1)), KeychainStatus::Success);
    ASSERT_EQ(keychain.addOrReplace({"a", "bc"}, Value(2)), KeychainStatus::Success);
    ASSERT_EQ(keychain.copy({"ab", "c"}, out), KeychainStatus::Success);
    EXPECT_EQ(out, Value(1));
    // Four items: pwd, ("svc", "acct"), ("ab", "c") and ("a", "bc").
    EXPECT_EQ(entries(keychain.folderPath()), 4u) << "one file per item";

    EXPECT_EQ(keychain.remove(pwd), KeychainStatus::Success);
    EXPECT_EQ(keychain.copy(pwd, out), KeychainStatus::ItemNotFound);
    // A second remove of the same item finds nothing and says so.
    EXPECT_EQ(keychain.remove(pwd), KeychainStatus::ItemNotFound);
}

TEST(Keychain, TheFolderIsTheOwnersAloneAndSoIsEveryItem) {
    test::TempDir tmp;
    UmaskScope open(0);  // whatever the process's umask, the modes are set, not inherited
    Keychain keychain(tmp / "Keychain");
    ASSERT_EQ(keychain.addOrReplace({"s", "a"}, Value("v")), KeychainStatus::Success);
    EXPECT_EQ(modeOf(keychain.folderPath()), 0700u);
    EXPECT_EQ(modeOf(keychain.itemPath({"s", "a"})), 0600u);
    ASSERT_EQ(keychain.addOrReplace({"s", "a"}, Value("w")), KeychainStatus::Success);
    EXPECT_EQ(modeOf(keychain.itemPath({"s", "a"})), 0600u) << "a replaced item too";

    // A folder made earlier with a wider mode is narrowed at the next write.
    ASSERT_EQ(chmod(keychain.folderPath().c_str(), 0755), 0);
    ASSERT_EQ(keychain.addOrReplace({"s", "b"}, Value("v")), KeychainStatus::Success);
    EXPECT_EQ(modeOf(keychain.folderPath()), 0700u);
}

TEST(Keychain, ItemFilesAreNamedByTheHashAloneSoNoKeyTextSteersAPath) {
    test::TempDir tmp;
    Keychain keychain(tmp / "Keychain");
    const KeychainQuery hostile{"../../escape", "/etc/passwd"};
    ASSERT_EQ(keychain.addOrReplace(hostile, Value("v")), KeychainStatus::Success);
    // The expected identity is service, then one NUL byte, then account. push_back adds the NUL
    // explicitly, because appending it inside a C string would end the string there.
    std::string identity = "../../escape";
    identity.push_back('\0');
    identity.append("/etc/passwd");
    std::string expected = keychain.folderPath();
    expected.append("/").append(platform::Sha256::hex(identity)).append(".json");
    EXPECT_EQ(keychain.itemPath(hostile), expected);
    // The temporary folder holds only the keychain folder, so the hostile text created nothing
    // beside it.
    EXPECT_EQ(entries(tmp.path()), 1u) << "nothing outside the keychain folder";
}

// Used as the rename step: it sets errno to EIO and returns -1, as a failed rename(2) does.
int failingRename(const char*, const char*) {
    errno = EIO;
    return -1;
}

TEST(Keychain, AWriteThatFailsAtTheRenameKeepsTheOldValue) {
    test::TempDir tmp;
    Keychain keychain(tmp / "Keychain");
    const KeychainQuery pwd{"Qx_pwd", "Qx_pwd"};
    ASSERT_EQ(keychain.addOrReplace(pwd, Value("old secret")), KeychainStatus::Success);

    // The step is set back to nullptr before any ASSERT, so a fatal failure cannot leave the
    // failing rename installed for later writes.
    platform::setAtomicRenameStep(failingRename);
    KeychainStatus status = keychain.addOrReplace(pwd, Value("new secret"));
    platform::setAtomicRenameStep(nullptr);

    EXPECT_EQ(status, KeychainStatus::IOFailed) << "the failure is reported, not taken for success";
    Value out;
    ASSERT_EQ(keychain.copy(pwd, out), KeychainStatus::Success);
    EXPECT_EQ(out, Value("old secret"));
    // One entry means the temporary file written before the rename was removed again.
    EXPECT_EQ(entries(keychain.folderPath()), 1u) << "no temporary file is left behind";
}

TEST(Keychain, UnreadableItemsAndFoldersAreReportedNotGuessed) {
    test::TempDir tmp;
    Keychain keychain(tmp / "Keychain");
    const KeychainQuery q{"s", "a"};
    ASSERT_EQ(keychain.addOrReplace(q, Value("v")), KeychainStatus::Success);
    Value out;
    // In order: not JSON, a JSON array, an object without "data", and an object whose service
    // differs from the query. Each must give DecodeFailed.
    for (const char* bad : {"not json", "[1]", "{\"service\":\"s\",\"account\":\"a\"}",
                            "{\"service\":\"other\",\"account\":\"a\",\"data\":1}"}) {
        // The file is overwritten behind the keychain's back, with the same 0600 mode.
        ASSERT_TRUE(platform::writeFileAtomically(keychain.itemPath(q), bad, strlen(bad), 0600));
        EXPECT_EQ(keychain.copy(q, out), KeychainStatus::DecodeFailed) << bad;
    }

    // A file where the folder should be: nothing can be stored, and the call says so.
    ASSERT_TRUE(platform::writeFileAtomically(tmp / "NotAFolder", "x", 1));
    // Constructing over a regular file raises no error; the failure surfaces at the first write.
    Keychain blocked(tmp / "NotAFolder");
    EXPECT_EQ(blocked.addOrReplace(q, Value("v")), KeychainStatus::IOFailed);
}

}  // namespace
