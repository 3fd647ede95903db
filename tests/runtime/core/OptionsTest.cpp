/*
 * Checks the shared options store: boolean and integer parsing, string defaults, clearing, and the
 * rule that marks an option name as secret. The store is a process-wide singleton, so the fixture
 * clears it before and after each test.
 */
#include <gtest/gtest.h>

#include "runtime/core/Options.h"

using velmo::Options;

namespace {

struct OptionsTest : ::testing::Test {
    void SetUp() override { Options::shared().clear(); }
    void TearDown() override { Options::shared().clear(); }
};

// A value counts as true only if it is "yes" or "true" in any letter case, or exactly "1"; a space
// on either side makes it false.
TEST_F(OptionsTest, BooleansAcceptYesTrueAnyCaseAndExactlyOne) {
    struct Case {
        const char* value;
        bool expected;
    } cases[] = {
        {"YES", true}, {"yes", true},   {"Yes", true}, {"TRUE", true}, {"True", true},
        {"true", true}, {"1", true},    {"2", false},  {"on", false},  {"1 ", false},
        {"", false},   {"NO", false},   {"0", false},  {" 1", false},  {"yess", false},
    };
    for (const Case& c : cases) {
        Options::shared().set("k", c.value);
        // The default passed is the opposite of the expected value, so a getter that fell back to
        // the default would fail this check.
        EXPECT_EQ(Options::shared().getBool("k", !c.expected), c.expected) << "value \"" << c.value << "\"";
    }
    EXPECT_TRUE(Options::shared().getBool("absent", true));
    EXPECT_FALSE(Options::shared().getBool("absent", false));
}

TEST_F(OptionsTest, IntegersReadTheDecimalPrefix) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {
        {"12", 12},     {"12abc", 12}, {"abc", 0},  {"", 0},          {"  -7", -7},
        {"+5", 5},      {"--5", 0},    {"0x10", 0}, {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        Options::shared().set("k", c.value);
        EXPECT_EQ(Options::shared().getInt("k", 42), c.expected) << "value \"" << c.value << "\"";
    }
    // Only a missing key gives the default; a present value that does not parse gives 0.
    EXPECT_EQ(Options::shared().getInt("absent", 42), 42);
}

TEST_F(OptionsTest, StringsAndMissingKeys) {
    EXPECT_EQ(Options::shared().getString("absent", "dflt"), "dflt");
    Options::shared().set("empty", "");
    EXPECT_EQ(Options::shared().getString("empty", "dflt"), "");
    // Reading through the subscript creates an empty entry, which is why has() is true afterwards.
    EXPECT_EQ(Options::shared()["fresh"], "");
    EXPECT_TRUE(Options::shared().has("fresh"));
    Options::shared().set("k", "a");
    Options::shared().set("k", "b");
    EXPECT_EQ(Options::shared().getString("k", ""), "b");
}

TEST_F(OptionsTest, ClearingGivesEveryDefaultBack) {
    Options::shared().set("runtime.mode", "1");
    Options::shared().set("jsConsole", "YES");
    Options::shared().clear();
    EXPECT_EQ(Options::shared().getInt("runtime.mode", 0), 0);
    EXPECT_FALSE(Options::shared().getBool("jsConsole", false));
    EXPECT_EQ(Options::shared().getString("runtime.mode", "x"), "x");
}

TEST_F(OptionsTest, SecretNames) {
    for (const char* name : {"encKey", "productKey", "sdk.password", "wx.gamePassword", "API_KEY",
                             "apikey", "user_token", "accessToken", "client-secret", "db.pwd", "key"})
        EXPECT_TRUE(Options::isSecret(name)) << name;
    // "keyboardHeight" is not secret even though it starts with "key", so a plain substring match
    // does not decide secrecy.
    for (const char* name : {"Entry", "runtime.mode", "keyboardHeight", "wx.identification",
                             "defaultTimeout", "jsConsole.noLogcat", ""})
        EXPECT_FALSE(Options::isSecret(name)) << name;
}

}  // namespace
