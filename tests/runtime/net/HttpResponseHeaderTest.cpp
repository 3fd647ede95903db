#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "runtime/net/HttpResponseHeader.h"

using namespace velmo;

namespace {

std::vector<std::pair<std::string, std::string>> pairs(const HttpResponseHeader& h) {
    return {h.all().begin(), h.all().end()};
}

// The JSON form as rapidjson's writer makes it from the same list made valid UTF-8.
std::string writerJson(const HttpResponseHeader& h) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [name, value] : h.all()) {
        std::string n = toValidUtf8(name), v = toValidUtf8(value);
        writer.Key(n.data(), rapidjson::SizeType(n.size()));
        writer.String(v.data(), rapidjson::SizeType(v.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

TEST(HttpResponseHeader, ParseTextTakesCrTerminatedLinesOnly) {
    HttpResponseHeader h;
    h.parseText("X: 1\r\nY : 2 \r\nZ: 3");
    EXPECT_EQ(pairs(h), (decltype(pairs(h)){{"X", "1"}, {"Y", "2"}}));

    struct Case {
        const char* text;
        size_t count;
    };
    for (Case c : {Case{"", 0}, Case{"no carriage return", 0}, Case{"A: 1\r", 1}, Case{"A: 1\r\n\r\nB: 2\r\n", 2},
                   Case{"no colon\r\nA:\r\n: v\r\n", 2}, Case{"  Name  :  spaced value \t\r\n", 1}}) {
        h.parseText(c.text);
        EXPECT_EQ(h.size(), c.count) << c.text;
    }
    // Name and value are trimmed; an empty name or value is kept as a line with ":".
    h.parseText("  Name  :  spaced value \t\r\n: v\r\nA:\r\n");
    EXPECT_EQ(pairs(h), (decltype(pairs(h)){{"Name", "spaced value"}, {"", "v"}, {"A", ""}}));
    // A value may hold further colons; the first one splits.
    h.parseText("Location: http://h:8080/a\r\n");
    EXPECT_EQ(h.location(), "http://h:8080/a");

    // Fields taken over from a response head are trimmed the same and come after those there.
    h.addFields({{" Long-Name-Beyond-Small-Strings ", "\ta value long enough to live on the heap "}, {"B", "2"}});
    EXPECT_EQ(pairs(h), (decltype(pairs(h)){{"Location", "http://h:8080/a"},
                                             {"Long-Name-Beyond-Small-Strings", "a value long enough to live on the heap"},
                                             {"B", "2"}}));
    HttpResponseHeader empty;
    empty.addFields({{"C ", " 3"}});
    EXPECT_EQ(pairs(empty), (decltype(pairs(empty)){{"C", "3"}}));
}

TEST(HttpResponseHeader, LookupIgnoresCaseAndTakesTheFirstMatch) {
    HttpResponseHeader h;
    h.parseText("Content-Type: Text/HTML\r\nX-Dup: a\r\nx-dup: b\r\n");
    EXPECT_EQ(h.get("content-type"), "Text/HTML");
    EXPECT_EQ(h.get("CONTENT-TYPE", true), "text/html");
    EXPECT_EQ(h.get("X-DUP"), "a");
    EXPECT_EQ(h.get("missing"), "");
    EXPECT_FALSE(h.has("Content"));  // by name, not by part of one
}

TEST(HttpResponseHeader, SetReplacesAppendsAndRemoves) {
    HttpResponseHeader h;
    h.parseText("Content-Type: a\r\nX: 1\r\nY: 2\r\nX: 3\r\n");
    h.set("content-type", "b");  // value replaced, stored name kept
    h.set("New", "n");
    h.set("x", std::nullopt);  // the first X goes, the later ones move up
    h.set("absent", std::nullopt);
    EXPECT_EQ(pairs(h), (decltype(pairs(h)){{"Content-Type", "b"}, {"Y", "2"}, {"X", "3"}, {"New", "n"}}));

    HttpResponseHeader other;
    other.parseText("y: 20\r\nZ: 30\r\n");
    h.setAll(other);
    EXPECT_EQ(pairs(h), (decltype(pairs(h)){{"Content-Type", "b"}, {"Y", "20"}, {"X", "3"}, {"New", "n"}, {"Z", "30"}}));

    h.parseText("Velmo-Save-Time: 1\r\nA: 1\r\nvelmo-response-code: 301\r\nVelmo: x\r\n");
    h.removeWithPrefix("Velmo-");
    EXPECT_EQ(pairs(h), (decltype(pairs(h)){{"A", "1"}, {"Velmo", "x"}}));
}

TEST(HttpResponseHeader, TextAndJsonForms) {
    HttpResponseHeader h;
    h.parseText("A: 1\r\nB: two words\r\nA: 3\r\n");
    EXPECT_EQ(h.toText(), "A: 1\r\nB: two words\r\nA: 3\r\n");
    EXPECT_EQ(h.toJson(), R"({"A":"1","B":"two words","A":"3"})");
    EXPECT_EQ(HttpResponseHeader().toJson(), "{}");

    // Whatever a server sends, the JSON stays valid: escapes, UTF-8 kept, other bytes replaced.
    HttpResponseHeader odd;
    odd.add("Q\"uote", "back\\slash \x01 tab\t");
    odd.add("X-Text", "caf\xC3\xA9 \xE4\xB8\x96");
    odd.add("X-Latin", "caf\xE9");
    odd.add("X-Bad", "\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82");
    std::string json = odd.toJson();
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(json.c_str(), json.size());
    ASSERT_FALSE(doc.HasParseError()) << json;
    EXPECT_STREQ(doc["Q\"uote"].GetString(), "back\\slash \x01 tab\t");
    EXPECT_STREQ(doc["X-Text"].GetString(), "caf\xC3\xA9 \xE4\xB8\x96");
    EXPECT_STREQ(doc["X-Latin"].GetString(), "caf\xEF\xBF\xBD");
    // Overlong, surrogate, above U+10FFFF and cut sequences: one U+FFFD per byte.
    EXPECT_EQ(std::string(doc["X-Bad"].GetString()).find('\xC0'), std::string::npos);
}

// Listeners have always received the writer's bytes: every byte value alone, each at the start,
// middle and end of a text, and pseudo-random texts keep that form exactly.
TEST(HttpResponseHeader, JsonFormIsTheWritersByteForByte) {
    HttpResponseHeader h;
    for (int b = 0; b < 256; ++b) {
        std::string one(1, char(b));
        h.add(one, "v" + one + "v" + one);
        h.add("k" + one, one + "mid" + one);
        // Each place in and around the first words of a longer text.
        for (size_t at : {0, 6, 7, 8, 9, 15, 16, 22, 23}) {
            std::string text(24, 'a');
            text[at] = char(b);
            h.add("p", text);
        }
    }
    EXPECT_EQ(h.toJson(), writerJson(h));

    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round) {
        HttpResponseHeader random;
        for (int field = 0; field < 4; ++field) {
            std::string name, value;
            for (uint32_t i = next() % 12; i > 0; --i)
                name += char(next() >> 16);
            for (uint32_t i = next() % 40; i > 0; --i)
                value += char(next() >> 16);
            random.add(name, value);
        }
        ASSERT_EQ(random.toJson(), writerJson(random)) << "round " << round;
    }
}

TEST(HttpResponseHeader, TypedReaders) {
    HttpResponseHeader h;
    EXPECT_EQ(h.responseCode(), 200);
    h.parseText("Velmo-Response-Code: 301\r\nVelmo-Save-Time: 1700000000\r\nVelmo-Response-Time: 1700000005\r\n"
                "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nExpires: not a date\r\nLast-Modified:\r\n");
    EXPECT_EQ(h.responseCode(), 301);
    int64_t seconds = -1;
    EXPECT_TRUE(h.saveTime(&seconds));
    EXPECT_EQ(seconds, 1700000000);
    // The runtime's stamp is decimal seconds, not a date.
    EXPECT_TRUE(h.responseTime(&seconds));
    EXPECT_EQ(seconds, 1700000005);
    EXPECT_TRUE(h.date(&seconds));
    EXPECT_EQ(seconds, 784111777);
    EXPECT_FALSE(h.expires(&seconds));  // does not parse: false and 0
    EXPECT_EQ(seconds, 0);
    seconds = 7;
    EXPECT_FALSE(h.lastModified(&seconds));  // empty: false, output untouched
    EXPECT_EQ(seconds, 7);

    h.parseText("Velmo-Response-Code:\r\n");
    EXPECT_EQ(h.responseCode(), 200);
}

TEST(CacheControl, DirectivesAndPragma) {
    struct Case {
        const char* headers;
        uint32_t flags;
        int32_t maxAge;
        bool seen;
    };
    const Case cases[] = {
        {"Cache-Control: public, max-age=600, must-revalidate\r\n", 48, 600, true},
        {"Cache-Control: max-age=-5\r\n", 16, 0, true},
        {"Cache-Control: no-cache=x\r\n", 1, 0, true},
        {"Cache-Control: NO-STORE , No-Cache\r\n", 3, 0, true},
        {"Cache-Control: max-age\r\n", 0, 0, true},  // a name without value counts for nothing
        {"Cache-Control: max-age=\r\n", 16, 0, true},
        {"Cache-Control: max-age=99999999999999999999\r\n", 16, 2147483647, true},
        {"Cache-Control: max-ages=5, xmax-age=5\r\n", 0, 0, true},
        {"Cache-Control: max-age = 60\r\n", 16, 60, true},
        {"Pragma: NO-CACHE\r\n", 64, 0, true},
        {"Pragma: other\r\n", 0, 0, true},
        {"Cache-Control: max-age=5\r\nPragma: no-cache\r\n", 16, 5, true},
        {"X: 1\r\n", 0, 0, false},
    };
    for (const Case& c : cases) {
        HttpResponseHeader h;
        h.parseText(c.headers);
        CacheControl cc;
        EXPECT_EQ(h.cacheControl(cc), c.seen) << c.headers;
        EXPECT_EQ(cc.flags, c.flags) << c.headers;
        EXPECT_EQ(cc.maxAge, c.maxAge) << c.headers;
    }
}

TEST(HttpResponseHeader, CharsetParameter) {
    struct Case {
        const char* contentType;
        const char* charset;
    };
    const Case cases[] = {
        {"text/html; charset=UTF-8", "UTF-8"},
        {"text/html; charset=\"gbk\"", "\"gbk\""},
        {"text/html", ""},
        {"charset=utf-8", ""},  // nothing before the first ";" counts
        {"text/plain; format=flowed; CHARSET = Big5 ;x=y", "Big5"},
        {"text/plain; charsets=a; charset", ""},
        {"text/plain; charset=a; charset=b", "a"},
    };
    for (const Case& c : cases) {
        HttpResponseHeader h;
        h.add("Content-Type", c.contentType);
        EXPECT_EQ(h.contentCharset(), c.charset) << c.contentType;
    }
}
