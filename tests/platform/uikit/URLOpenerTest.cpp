/*
 * Checks how UIApplication's canOpenURL and openURL answer under three kinds of opener. A
 * RecordingURLOpener acts as a list of installed applications: it claims the schemes it was given,
 * without regard to case, and keeps each URL it was asked to open apart from the ones it did open.
 * A host callback set with setURLOpener claims nothing to canOpenURL. After a reset, canOpenURL
 * claims web schemes only when an xdg-open program is found on PATH. Each test resets the shared
 * application so that no opener carries over.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "TestTempDir.h"
#include "platform/uikit/RecordingURLOpener.h"
#include "platform/uikit/UIApplication.h"

using namespace velmo;
using platform::RecordingURLOpener;
using platform::UIApplication;

namespace {

TEST(URLOpener, TheRecordingOpenerPlaysTheInstalledApplications) {
    UIApplication& app = UIApplication::shared();
    {
        // Built inside a block, so it is gone before the host opener is set below.
        RecordingURLOpener opener({"https", "QuorixBox"});
        EXPECT_TRUE(app.canOpenURL("https://example.com/"));
        EXPECT_TRUE(app.canOpenURL("quorixbox://login")) << "schemes compare without case";
        EXPECT_FALSE(app.canOpenURL("http://example.com/"));
        EXPECT_FALSE(app.canOpenURL("no scheme"));

        // Only the openings that succeed reach opened(). requested() also keeps the unlisted
        // weixin URL that was refused.
        EXPECT_TRUE(app.openURL("QuorixBox://login?x=1"));
        EXPECT_FALSE(app.openURL("weixin://pay"));
        EXPECT_EQ(opener.opened(), std::vector<std::string>{"QuorixBox://login?x=1"});
        EXPECT_EQ(opener.requested(), (std::vector<std::string>{"QuorixBox://login?x=1", "weixin://pay"}));
    }
    // A host opener that says nothing about what it can open claims nothing.
    app.setURLOpener([](const std::string&) { return true; });
    EXPECT_FALSE(app.canOpenURL("https://example.com/"));
    app.reset();
}

TEST(URLOpener, XdgOpenCanOpenWebPagesOnlyWhereItIsInstalled) {
    test::TempDir bin;
    // getenv may return null; the saved value is then empty.
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    UIApplication::shared().reset();

    // PATH now names only the empty temp folder, so no xdg-open can be found.
    setenv("PATH", bin.path().c_str(), 1);
    EXPECT_FALSE(UIApplication::shared().canOpenURL("https://example.com/")) << "no xdg-open on the path";

    std::string fake = bin / "xdg-open";
    FILE* f = fopen(fake.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A script that only exits 0; chmod 0755 makes it executable so the lookup finds it.
    fputs("#!/bin/sh\nexit 0\n", f);
    fclose(f);
    chmod(fake.c_str(), 0755);
    EXPECT_TRUE(UIApplication::shared().canOpenURL("https://example.com/"));
    EXPECT_TRUE(UIApplication::shared().canOpenURL("HTTP://example.com/"));
    EXPECT_FALSE(UIApplication::shared().canOpenURL("quorixbox://login")) << "no registry of other schemes";

    setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
