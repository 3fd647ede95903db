#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/foundation/Value.h"

using velmo::platform::Value;

namespace {

TEST(Value, ConversionsFollowFoundation) {
    struct Case {
        Value value;
        bool asBool;
        int64_t asInteger;
        std::string asString;
    } cases[] = {
        {Value(), false, 0, ""},
        {Value(true), true, 1, "1"},
        {Value(false), false, 0, "0"},
        {Value(42), true, 42, "42"},
        {Value(int64_t(-9007199254740993)), true, -9007199254740993, "-9007199254740993"},
        {Value(2.0), true, 2, "2"},
        {Value(0.1), true, 0, "0.1"},
        {Value(-2.5), true, -2, "-2.5"},
        {Value("YES"), true, 0, "YES"},
        {Value("true"), true, 0, "true"},
        {Value("  007"), true, 7, "  007"},
        {Value("0"), false, 0, "0"},
        {Value("no"), false, 0, "no"},
        {Value("12abc"), true, 12, "12abc"},
        {Value(Value::Array{Value(1)}), false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toJson());
        EXPECT_EQ(c.value.asBool(), c.asBool);
        EXPECT_EQ(c.value.asInteger(), c.asInteger);
        EXPECT_EQ(c.value.asString(), c.asString);
    }
    EXPECT_EQ(Value(std::nan("")).asInteger(), 0);
    EXPECT_EQ(Value(1e300).asInteger(), INT64_MAX);
}

TEST(Value, JsonRoundTrip) {
    Value::Dictionary inner{{"k", Value("v")}};
    Value v(Value::Dictionary{{"s", Value("t\u00e9xt \"q\"")},
                              {"i", Value(int64_t(1) << 60)},
                              {"d", Value(2.5)},
                              {"b", Value(false)},
                              {"n", Value()},
                              {"a", Value(Value::Array{Value(1), Value("x")})},
                              {"o", Value(inner)}});
    std::string json = v.toJson();
    Value back;
    ASSERT_TRUE(Value::fromJson(json, back)) << json;
    EXPECT_EQ(back, v);
    EXPECT_EQ(Value(std::nan("")).toJson(), "null");
    EXPECT_EQ(Value(Value::Dictionary{{"b", Value(1)}, {"a", Value(2)}}).toJson(), R"({"a":2,"b":1})");
}

TEST(Value, MalformedJsonIsRefusedWithoutTouchingTheResult) {
    std::string deep(100000, '[');
    for (const std::string& text : {std::string(""), std::string("{"), std::string("{\"a\":1} x"),
                                    std::string("[1,]"), std::string("\"\\ud800"), deep}) {
        Value out("kept");
        EXPECT_FALSE(Value::fromJson(text, out)) << text.substr(0, 20);
        EXPECT_EQ(out, Value("kept"));
    }
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "[";
    for (int i = 0; i < 300; ++i)
        nested += "]";
    Value out;
    std::string error;
    EXPECT_FALSE(Value::fromJson(nested, out, &error)) << "nesting beyond the limit";
    EXPECT_EQ(error, "nests deeper than 256 levels");
    EXPECT_FALSE(Value::fromJson("[1,]", out, &error));
    EXPECT_EQ(error.rfind("not JSON at byte 3: ", 0), 0u) << error;
}

}  // namespace
