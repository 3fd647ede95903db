/*
 * Checks that the packed built-in scripts inflate to the bundled script files, each at its
 * recorded offset and followed by a NUL, and that BuiltinScripts refuses packs whose stream or
 * size table is inconsistent. readBundled loads the reference files from VELMO_BUILTIN_SCRIPT_DIR,
 * or from the working directory when that variable is unset. DamagedPack copies the real pack's
 * stream bytes and table, a test case applies one fault to the copy, and finish() then points the
 * pack at the copied bytes before it is handed to inflate.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/engine/builtin/BuiltinScripts.h"

namespace {

using velmo::BuiltinScriptId;
using velmo::BuiltinScriptPack;
using velmo::BuiltinScripts;
using velmo::kBuiltinScriptPack;

// A file that is missing or unreadable gives an empty string, which the test catches by asserting
// the text is not empty.
std::string readBundled(const char* fileName) {
    const char* dir = getenv("VELMO_BUILTIN_SCRIPT_DIR");
    std::ifstream in(std::string(dir ? dir : ".") + "/" + fileName, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Expected {
    BuiltinScriptId id;
    const char* fileName;
    const char* sourceName;
    const char* firstLineHas;
};

// Listed in table order because entries are looked up by size_t(id) and the expected offsets are
// summed in this order.
const Expected kExpected[] = {
    {BuiltinScriptId::ZXMLParser, "ZXMLParser.js", "velmo://native/ZXMLParser.js", "xmldom"},
    {BuiltinScriptId::WAGame, "WAGame.js", "velmo://native/WAGame.js", "mini-game adapter"},
    {BuiltinScriptId::WebGame, "WebGame.js", "velmo://native/WebGame.js", "browser environment"},
};

TEST(BuiltinScripts, StreamInflatesToTheBundledScriptsInOrder) {
    BuiltinScripts scripts;
    ASSERT_TRUE(scripts.inflate());
    ASSERT_TRUE(scripts.isInflated());
    uint32_t offset = 0;
    for (const Expected& e : kExpected) {
        const velmo::BuiltinScriptEntry& entry = kBuiltinScriptPack.scripts[size_t(e.id)];
        SCOPED_TRACE(e.fileName);
        EXPECT_STREQ(entry.fileName, e.fileName);
        EXPECT_STREQ(BuiltinScripts::sourceName(e.id), e.sourceName);
        // Each script's offset is the previous offset plus its length plus one NUL: with a first
        // length of 1000, the second offset is 1001.
        EXPECT_EQ(entry.offset, offset) << "each script follows the previous one and its NUL";
        offset += entry.length + 1;

        std::string bundled = readBundled(e.fileName);
        ASSERT_FALSE(bundled.empty()) << "the bundled file is readable";
        const char* text = scripts.text(e.id);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(scripts.length(e.id), bundled.size());
        EXPECT_EQ(strlen(text), bundled.size()) << "NUL-terminated, no NUL inside";
        EXPECT_EQ(std::string(text, scripts.length(e.id)), bundled);
        std::string firstLine(text, strcspn(text, "\n"));
        EXPECT_NE(firstLine.find(e.firstLineHas), std::string::npos) << firstLine;
    }
    // The summed entries must fill the inflated size exactly, with no gap or trailing bytes, and
    // the stream must be smaller than its inflated size.
    EXPECT_EQ(offset, kBuiltinScriptPack.inflatedSize);
    EXPECT_LT(kBuiltinScriptPack.streamSize, kBuiltinScriptPack.inflatedSize);
}

// A pack built from the real one with one fault.
struct DamagedPack {
    std::vector<uint8_t> stream;
    BuiltinScriptPack pack;
    DamagedPack() : stream(kBuiltinScriptPack.stream, kBuiltinScriptPack.stream + kBuiltinScriptPack.streamSize),
                    pack(kBuiltinScriptPack) {}
    // This must be called after the damage is applied, because resizing the vector can move its
    // data.
    const BuiltinScriptPack& finish() {
        pack.stream = stream.data();
        pack.streamSize = uint32_t(stream.size());
        return pack;
    }
};

TEST(BuiltinScripts, DamagedStreamsAreRefused) {
    struct Case {
        const char* what;
        std::function<void(DamagedPack&)> damage;
    };
    const Case cases[] = {
        {"cut in half", [](DamagedPack& d) { d.stream.resize(d.stream.size() / 2); }},
        {"last byte missing", [](DamagedPack& d) { d.stream.pop_back(); }},
        {"empty", [](DamagedPack& d) { d.stream.clear(); }},
        {"a byte changed", [](DamagedPack& d) { d.stream[d.stream.size() / 2] ^= 0x5a; }},
        {"checksum changed", [](DamagedPack& d) { d.stream.back() ^= 1; }},
        {"bytes after the stream", [](DamagedPack& d) { d.stream.push_back(0); }},
        {"stored size too large", [](DamagedPack& d) { d.pack.inflatedSize += 1; }},
        {"stored size too small", [](DamagedPack& d) { d.pack.inflatedSize -= 1; }},
        {"a length off by one", [](DamagedPack& d) { d.pack.scripts[1].length += 1; }},
        {"an offset past the end", [](DamagedPack& d) { d.pack.scripts[2].offset = d.pack.inflatedSize; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DamagedPack damaged;
        c.damage(damaged);
        BuiltinScripts scripts;
        // The real pack is inflated first so that the failing call has earlier data it must
        // discard.
        ASSERT_TRUE(scripts.inflate());
        // inflate(pack) answers false for each fault, whether it lies in the stream bytes or in
        // the size and offset table.
        EXPECT_FALSE(scripts.inflate(damaged.finish()));
        EXPECT_FALSE(scripts.isInflated()) << "a failed inflate keeps nothing from before";
        EXPECT_EQ(scripts.text(BuiltinScriptId::WebGame), nullptr);
        EXPECT_EQ(scripts.length(BuiltinScriptId::WebGame), 0u);
    }
}

}  // namespace
