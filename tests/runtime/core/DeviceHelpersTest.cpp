/*
 * Checks the device helpers on the Linux machine running the tests. It compares names and memory
 * figures against uname and plausible bounds, checks that the vendor id stays the same across
 * calls, and saves images into the application's photo album folder. It also covers the
 * development-build setting and thread naming.
 */
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/utsname.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/foundation/PhotoAlbum.h"
#include "platform/foundation/Settings.h"
#include "runtime/core/DeviceHelpers.h"

using namespace velmo;

namespace {

TEST(DeviceHelpers, ValuesAreThisMachinesOwn) {
    utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_STREQ(getArchitectureName(), u.machine);
    EXPECT_EQ(getPlatformName(), "linux");
    EXPECT_FALSE(getDeviceBrand().empty());
    EXPECT_FALSE(getDeviceModel().empty());
    std::string system = getSystemNameAndVersion();
    EXPECT_NE(system.find(' '), std::string::npos) << system;
    // Physical memory must exceed 64 MiB (64 << 20 bytes), and the resident size must be nonzero
    // and below it.
    EXPECT_GT(getPhysicalMemoryBytes(), uint64_t(64) << 20);
    EXPECT_GT(getResidentMemoryBytes(), 0u);
    EXPECT_LT(getResidentMemoryBytes(), getPhysicalMemoryBytes());
}

TEST(DeviceHelpers, VendorIdIsAUuidKeptAcrossCalls) {
    rapidjson::Document first, second, notObject;
    first.SetObject();
    second.SetObject();
    addVendorIdJson(first);
    addVendorIdJson(second);
    ASSERT_TRUE(first.HasMember("idfv"));
    std::string id = first["idfv"].GetString();
    // The pattern is an upper-case version 4 UUID: the third group starts with 4 and the fourth
    // with 8, 9, A or B.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << id;
    EXPECT_EQ(id, second["idfv"].GetString());
    // A document that is not an object is left as it was, still an array.
    notObject.SetArray();
    addVendorIdJson(notObject);
    EXPECT_TRUE(notObject.IsArray());
}

TEST(DeviceHelpers, PhotoAlbumIsAFolderOfTheApplication) {
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2};
    // Saves are numbered per extension: the two png saves become IMG_0001.png and IMG_0002.png,
    // and the jpeg becomes IMG_0001.jpg. The three refused inputs write nothing.
    EXPECT_TRUE(saveImageToPhotosAlbum(png, sizeof png));
    EXPECT_TRUE(saveImageToPhotosAlbum(png, sizeof png));
    EXPECT_TRUE(saveImageToPhotosAlbum(jpeg, sizeof jpeg));
    EXPECT_FALSE(saveImageToPhotosAlbum("not an image", 12));
    EXPECT_FALSE(saveImageToPhotosAlbum(nullptr, 10));
    EXPECT_FALSE(saveImageToPhotosAlbum(png, 4)) << "a cut signature";

    std::string folder = platform::PhotoAlbum::folder();
    for (const char* name : {"IMG_0001.png", "IMG_0002.png", "IMG_0001.jpg"}) {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        EXPECT_TRUE(in.good()) << name;
    }
    size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
        ++files;
    // The count takes every entry, so the folder has to hold nothing else before this test.
    EXPECT_EQ(files, 3u);
}

TEST(DeviceHelpers, DevelopmentBuildIsASetting) {
    EXPECT_TRUE(isDevelopmentBuild()) << "the fixture bundle says true";
    // The override is cleared afterwards so later tests see the fixture bundle's value again.
    platform::Settings::override("developmentBuild", "false");
    EXPECT_FALSE(isDevelopmentBuild());
    platform::Settings::clearOverrides();
}

TEST(DeviceHelpers, ThreadNamesAreCutToTheKernelsLimit) {
    std::string seen, seenLong;
    // Runs on its own thread so renaming does not touch the test's main thread.
    std::thread worker([&] {
        char name[32] = {};
        setCurrentThreadName("VelmoAsyncTask");
        pthread_getname_np(pthread_self(), name, sizeof name);
        seen = name;
        setCurrentThreadName("AVeryLongThreadNameIndeed");
        pthread_getname_np(pthread_self(), name, sizeof name);
        seenLong = name;
        setCurrentThreadName(nullptr);
    });
    worker.join();
    // Linux keeps 15 characters plus the terminator: "VelmoAsyncTask" has 14 and is kept whole,
    // and the longer name is cut to its first 15.
    EXPECT_EQ(seen, "VelmoAsyncTask");
    EXPECT_EQ(seenLong, "AVeryLongThread");
}

}  // namespace
