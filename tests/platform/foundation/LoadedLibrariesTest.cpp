// Libraries opened on first use: a table filled by name, and a missing library or function
// refused with the reason logged rather than a crash at the first call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/LoadedLibraries.h"
#include "platform/foundation/SystemLog.h"

namespace velmo::platform {
namespace {

// Two functions of zlib, which every build of the program has.
struct ZlibTable {
    // Each pointer stays null until a take fills it; notInZlib names a function the library does
    // not have.
    const char* (*zlibVersion)() = nullptr;
    unsigned long (*crc32)(unsigned long, const unsigned char*, unsigned) = nullptr;
    void (*notInZlib)() = nullptr;
};

// The takes chain onto open's result in one expression, so the first failure ends the fill; with
// withMissing the last take asks for notInZlib and the whole result is false.
bool fill(ZlibTable& table, bool withMissing) {
    LoadedLibraries libraries;
    return libraries.open("zlib", {"libz.so.1"}) VELMO_TAKE_FUNCTION(zlibVersion) VELMO_TAKE_FUNCTION(crc32) &&
           (!withMissing || libraries.take(table.notInZlib, "notInZlib"));
}

// Counts loader calls, so the test can tell whether loadedOnce runs a loader again.
int loads = 0;
bool loadCounting(ZlibTable& table) {
    ++loads;
    return fill(table, false);
}
bool loadFailing(ZlibTable& table) {
    ++loads;
    return fill(table, true);
}

class LoadedLibrariesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Collects log lines in `logged` for the checks; TearDown sets the sink back to nullptr.
        setSystemLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override { setSystemLogSink(nullptr); }
    std::vector<std::string> logged;
};

TEST_F(LoadedLibrariesTest, FillsATableByNameAndTheCallsWork) {
    ZlibTable table;
    ASSERT_TRUE(fill(table, false));
    // These calls go through the pointers after fill's LoadedLibraries has gone out of scope.
    EXPECT_EQ(table.zlibVersion()[0], '1');
    EXPECT_EQ(table.crc32(0, reinterpret_cast<const unsigned char*>("abc"), 3), 0x352441c2UL);
    EXPECT_TRUE(logged.empty());
}

TEST_F(LoadedLibrariesTest, AMissingFunctionStopsTheFillAndIsLogged) {
    ZlibTable table;
    EXPECT_FALSE(fill(table, true));
    EXPECT_EQ(table.notInZlib, nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "zlib: the function notInZlib is missing");
}

TEST_F(LoadedLibrariesTest, ATableLoadsOnceAndAFailedLoadIsNotRetried) {
    loads = 0;
    // Each loadedOnce instantiation keeps its loader's result: counted returns the same table
    // without loading again, and failing stays nullptr after one load, so loads ends at 2 and the
    // missing function is logged once.
    auto counted = loadedOnce<ZlibTable, loadCounting>;
    auto failing = loadedOnce<ZlibTable, loadFailing>;
    const ZlibTable* first = counted();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(counted(), first);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(failing(), nullptr);
    EXPECT_EQ(failing(), nullptr);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(logged.size(), 1u) << "the missing function is told once";
}

TEST_F(LoadedLibrariesTest, AMissingLibraryIsRefusedAndLogged) {
    LoadedLibraries libraries;
    // The list holds one name that loads, yet open fails and the log line names the absent one;
    // only the line's prefix is checked, as the text after "(" is not fixed here.
    EXPECT_FALSE(libraries.open("Nothing", {"libz.so.1", "libvelmo-absent.so.7"}));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Nothing: libvelmo-absent.so.7 cannot be loaded (", 0), 0u) << logged[0];
}

}  // namespace
}  // namespace velmo::platform
