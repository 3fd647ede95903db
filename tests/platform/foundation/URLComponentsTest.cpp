#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/URLComponents.h"

using namespace velmo::platform;

namespace {

using Text = std::optional<std::string>;

TEST(URLComponents, ComponentsAreTakenApartAsWritten) {
    struct Case {
        const char* url;
        Text scheme, user, password, host;
        std::optional<int32_t> port;
        Text path, query, fragment;
    } cases[] = {
        {"QuorixAliPayScheme977://safepay/?resultStatus=9000", "QuorixAliPayScheme977", {}, {}, "safepay", {}, "/",
         "resultStatus=9000", {}},
        // The host keeps its case and may hold "&" (a sub-delimiter of a registered name).
        {"box://ZEB_QUICK&name=a?x=1", "box", {}, {}, "ZEB_QUICK&name=a", {}, "", "x=1", {}},
        {"HTTPS://User:Pa%20ss@Example.COM:8443/a%2Fb/c?q#frag", "HTTPS", "User", "Pa ss", "Example.COM", 8443,
         "/a/b/c", "q", "frag"},
        {"http://[::1]:80/", "http", {}, {}, "[::1]", 80, "/", {}, {}},
        {"http://host:/", "http", {}, {}, "host", {}, "/", {}, {}},
        {"mailto:ann@example.com", "mailto", {}, {}, {}, {}, "ann@example.com", {}, {}},
        {"relative/path?x", {}, {}, {}, {}, {}, "relative/path", "x", {}},
        {"", {}, {}, {}, {}, {}, "", {}, {}},
    };
    for (const Case& c : cases) {
        auto parts = URLComponents::fromString(c.url);
        ASSERT_TRUE(parts.has_value()) << c.url;
        EXPECT_EQ(parts->scheme(), c.scheme) << c.url;
        EXPECT_EQ(parts->user(), c.user) << c.url;
        EXPECT_EQ(parts->password(), c.password) << c.url;
        EXPECT_EQ(parts->host(), c.host) << c.url;
        EXPECT_EQ(parts->port(), c.port) << c.url;
        EXPECT_EQ(parts->path(), c.path) << c.url;
        EXPECT_EQ(parts->query(), c.query) << c.url;
        EXPECT_EQ(parts->fragment(), c.fragment) << c.url;
    }
}

TEST(URLComponents, WhatIsNoUrlGivesNothing) {
    for (const char* url : {"http://a b/", "http://host/a b", "http://ho\"st/", "http://host/%zz", "http://host/%4",
                            "1http://host/", "ht_tp://host/", "http://host:8x/", "http://host:99999999999/",
                            "http://[::1/", "http://[::1]x/", "http://h\xC3\xA9/", "a:b:c{"})
        EXPECT_FALSE(URLComponents::fromString(url).has_value()) << url;
}

TEST(URLComponents, QueryItemsKeepOrderMissingValuesAndPlusSigns) {
    auto parts = URLComponents::fromString("x://h?name=%E4%B8%AD&pwd=a+b%26c=d&flag&&empty=&name=2");
    ASSERT_TRUE(parts.has_value());
    auto items = parts->queryItems();
    ASSERT_TRUE(items.has_value());
    std::vector<URLQueryItem> expected = {
        {"name", "\xE4\xB8\xAD"}, {"pwd", "a+b&c=d"}, {"flag", std::nullopt}, {"", std::nullopt},
        {"empty", ""},            {"name", "2"},
    };
    EXPECT_EQ(*items, expected);
    EXPECT_FALSE(URLComponents::fromString("x://h/")->queryItems().has_value()) << "no query, no items";
    EXPECT_TRUE(URLComponents::fromString("x://h/?")->queryItems()->empty()) << "an empty query, no items";
    // Escapes that decode to something other than UTF-8 leave the item as written.
    EXPECT_EQ(URLComponents::fromString("x://h?a=%FF")->queryItems()->at(0).value, "%FF");
    EXPECT_FALSE(URLComponents::fromString("x://%FF/")->host().has_value());
}

}  // namespace
