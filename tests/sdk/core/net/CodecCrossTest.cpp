// The C++ codec against tests/sdk/server/sdk_codec.py, a Python codec written from the format's
// description alone: 200 generated dictionaries go each way.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "sdk/core/SdkTestBundle.h"
#include "platform/foundation/Base64.h"
#include "sdk/core/net/DecodeGzipBase64.h"

using namespace velmo;
using platform::Value;
using sdk::DecodeGzipBase64;

namespace {

// The fixture supplies setSetting and the settings dictionary, which is written out for the Python
// codec to read.
class CodecCross : public test::SdkTestBundle {};

// A table mixing ASCII with characters far beyond it, so sums need five digits.
Value mixedShiftTable() {
    const char* wide[] = {"\xE4\xB8\xAD", "\xEF\xBF\xBD", "\xC3\xA9", "\xE2\x82\xAC"};  // 中 U+FFFD é €
    Value::Array table;
    // The table has 64 entries. Where k % 7 == 3 the entry is a multibyte character, wide[k % 4];
    // for example, k = 3 takes wide[3] and k = 10 takes wide[2]. Other entries are one printable
    // ASCII character, '!' + (k * 37) % 90; for k = 1 that is 33 + 37 = 70, "F".
    for (int k = 0; k < 64; ++k)
        table.emplace_back(k % 7 == 3 ? std::string(wide[k % 4]) : std::string(1, char('!' + (k * 37) % 90)));
    return Value(std::move(table));
}

// A fixed seed makes the 200 dictionaries the same on every run, so a failing index can be
// reproduced.
class Generator {
public:
    explicit Generator(uint32_t seed) : rng(seed) {}

    Value dictionary(int depth = 0) {
        Value::Dictionary d;
        // There are 0 to 7 keys. insert_or_assign lets a repeated random key overwrite the earlier
        // one, so a dictionary can hold fewer than n keys.
        int n = int(rng() % 8);
        for (int i = 0; i < n; ++i)
            d.insert_or_assign(text(6), value(depth));
        return Value(std::move(d));
    }

private:
    Value value(int depth) {
        // Below depth 2 there are eight choices, including an array (6) and a nested dictionary
        // (default). From depth 2 only the six scalar choices remain, which bounds the nesting.
        switch (rng() % (depth < 2 ? 8 : 6)) {
        case 0:
            // This is the difference of two 32-bit draws, so it spans about ±4.29e9, well past
            // int32.
            return Value(int64_t(rng()) - int64_t(rng()));
        case 1:
            // Dividing an integer below 1e6 by 64 gives a double that is exact in binary. Text
            // written by either codec should therefore read back equal.
            return Value(double(int64_t(rng() % 2000000) - 1000000) / 64.0);
        case 2:
            return Value(rng() % 2 == 0);
        case 3:
            return Value();
        case 4:
        case 5:
            // Cases 4 and 5 both give strings, doubling their share.
            return Value(text(40));
        case 6: {
            Value::Array a;
            for (int i = int(rng() % 5); i > 0; --i)
                a.push_back(value(depth + 1));
            return Value(std::move(a));
        }
        default:
            return dictionary(depth + 1);
        }
    }

    std::string text(int maxLength) {
        // The pieces cover JSON's escapes (quote, backslash, slash), control characters, and UTF-8
        // of two, three and four bytes.
        static const char* pieces[] = {"a", "Z", "7", " ", "\"", "\\", "/", "\n", "\t", "&", "=",
                                       "\xE5\xBC\xA0", "\xE4\xB8\x89", "\xF0\x9F\x98\x80", "\xC3\xA9", "\x01"};
        std::string s;
        // Lengths run from 0 to maxLength - 1, so empty strings and empty keys occur.
        for (int i = int(rng() % uint32_t(maxLength)); i > 0; --i)
            s += pieces[rng() % std::size(pieces)];
        return s;
    }

    std::mt19937 rng;
};

// Splits on '\n'. A last line without a newline is still returned, and a trailing newline adds no
// empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Runs the Python codec over a file of lines; its output lines. The settings file is
// tmp/settings.json unless another is named.
std::vector<std::string> python(const test::TempDir& tmp, const std::string& direction, const std::string& input,
                                bool lineEnds = false, std::string settingsFile = "") {
    // An empty settingsFile selects the file written into tmp by the first test.
    if (settingsFile.empty())
        settingsFile = tmp / "settings.json";
    EXPECT_TRUE(platform::writeFileAtomically(tmp / "in.txt", input.data(), input.size()));
    // VELMO_SOURCE_DIR must be set in the environment, since getenv's result is used directly.
    std::string codec = std::string(getenv("VELMO_SOURCE_DIR")) + "/tests/sdk/server/sdk_codec.py";
    // The command runs through sh with single-quoted paths. It feeds in.txt on stdin and writes
    // out.txt, and direction names the codec's mode.
    std::string command = "python3 '" + codec + "' --settings '" + settingsFile + "' " +
                          (lineEnds ? "--line-ends " : "") + direction + " < '" + tmp / "in.txt" + "' > '" +
                          tmp / "out.txt" + "'";
    // The command text is shown when the exit status is not 0.
    EXPECT_EQ(test::runProgram({"sh", "-c", command}), 0) << command;
    return lines(test::fileContents(tmp / "out.txt"));
}

TEST_F(CodecCross, BodiesGoFromCppToPythonAndBack) {
    // The mixed table is set before settings is written out, so both codecs shift with the same
    // entries.
    setSetting("sdk.shiftTable", mixedShiftTable());
    test::TempDir tmp;
    std::string settingsJson = Value(settings).toJson();
    ASSERT_TRUE(platform::writeFileAtomically(tmp / "settings.json", settingsJson.data(), settingsJson.size()));

    Generator generate(33);
    std::vector<Value> objects;
    std::string bodies;
    std::string jsonLines;
    for (int i = 0; i < 200; ++i) {
        objects.push_back(generate.dictionary());
        std::optional<std::string> body = DecodeGzipBase64::codingJSON(objects.back());
        ASSERT_TRUE(body.has_value());
        // Each gzip body is base64 encoded, because raw bodies can contain newlines that would
        // break the one-body-per-line file.
        bodies += platform::base64EncodedString(body->data(), body->size()) + "\n";
        jsonLines += objects.back().toJson() + "\n";
    }

    // C++ writes, Python reads (with the writer's CR LF line ends).
    std::vector<std::string> decoded = python(tmp, "decode", bodies);
    // One output line per input line; a count mismatch means Python dropped or split a body.
    ASSERT_EQ(decoded.size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        Value back;
        ASSERT_TRUE(Value::fromJson(decoded[i], back)) << i << ": " << decoded[i];
        EXPECT_EQ(back, objects[i]) << i;
    }

    // Python writes (as replies, and as requests with line ends), C++ reads.
    for (bool lineEnds : {false, true}) {
        std::vector<std::string> encoded = python(tmp, "encode", jsonLines, lineEnds);
        ASSERT_EQ(encoded.size(), objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            std::string body;
            ASSERT_TRUE(platform::base64Decode(encoded[i], body));
            EXPECT_EQ(DecodeGzipBase64::decodingJSON(body), objects[i]) << i << (lineEnds ? " with line ends" : "");
        }
    }
}

// The values the repository ships in app/bundle/settings.json are usable as they stand: a table
// both codecs accept, and the two keys.
TEST_F(CodecCross, TheBundledSettingsWorkBothWays) {
    // The settings are read from the source tree, not from the fixture.
    std::string appSettings = std::string(getenv("VELMO_SOURCE_DIR")) + "/app/bundle/settings.json";
    Value bundled;
    ASSERT_TRUE(Value::fromJson(test::fileContents(appSettings), bundled));
    const Value::Dictionary& values = *bundled.dictionary();
    for (const char* key : {"sdk.signAppKey", "sdk.deviceIdKeychainKey"})
        EXPECT_TRUE(values.count(key) && values.at(key).string() && !values.at(key).string()->empty()) << key;
    setSetting("sdk.shiftTable", values.at("sdk.shiftTable"));
    // getArray having a value shows the bundled table passes the C++ table checks.
    ASSERT_TRUE(DecodeGzipBase64::getArray().has_value());

    test::TempDir tmp;
    Generator generate(34);
    std::vector<Value> objects;
    std::string bodies;
    std::string jsonLines;
    for (int i = 0; i < 20; ++i) {
        objects.push_back(generate.dictionary());
        std::string body = *DecodeGzipBase64::codingJSON(objects.back());
        bodies += platform::base64EncodedString(body.data(), body.size()) + "\n";
        jsonLines += objects.back().toJson() + "\n";
    }
    // The bundled settings file is passed directly, so both codecs use the same bundled table.
    std::vector<std::string> decoded = python(tmp, "decode", bodies, false, appSettings);
    ASSERT_EQ(decoded.size(), objects.size());
    std::vector<std::string> encoded = python(tmp, "encode", jsonLines, true, appSettings);
    ASSERT_EQ(encoded.size(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        Value back;
        ASSERT_TRUE(Value::fromJson(decoded[i], back)) << decoded[i];
        EXPECT_EQ(back, objects[i]) << i;
        std::string body;
        ASSERT_TRUE(platform::base64Decode(encoded[i], body));
        EXPECT_EQ(DecodeGzipBase64::decodingJSON(body), objects[i]) << i;
    }
}

}  // namespace
