// The html5lib tokenizer suite: every *.test case in each of its initial states, with its last
// start tag and double escaping, compared token by token (adjacent characters coalesced, parse
// errors left out: their taxonomy differs). Cases that fail must be exactly those listed in
// html5lib-expected-failures.txt.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "HtmlTestSupport.h"

namespace velmo::test {
namespace {

// Each case's input is unescaped when doubleEscaped, lexed by tokenize from each initial state it
// lists, and flattened into strings that must equal those expectedTokens builds from its JSON
// output. Both sides use join, attributesKey and TokenList's coalescing, so equal behaviour gives
// equal strings. A failure key comes from input, state, last start tag and expected tokens, and
// every mismatch with the list is reported at the end. kSeparator is the byte between a token's
// fields, so a token compares as one string and describe shows it as '|'.
constexpr char kSeparator = '\x01';

// Encodes a code point as one to four UTF-8 bytes chosen by its range, e.g. 0xE9 gives 0xC3 (0xC0
// | 0xE9 >> 6) then 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A hex digit's value, or -1; OR-ing 0x20 folds 'A'–'F' onto 'a'–'f', so 'B' (0x42) becomes 'b'
// (0x62) and gives 11, while letters past 'f' still give -1.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The second round of unescaping of doubleEscaped cases: \uHHHH sequences (surrogate pairs
// joined). A lone surrogate cannot be written as UTF-8: no value.
std::optional<std::string> unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto readUnit = [&](size_t at) -> int {
            if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
                return -1;
            int value = 0;
            for (size_t k = at + 2; k < at + 6; ++k) {
                int digit = hexValue(text[k]);
                if (digit < 0)
                    return -1;
                value = value * 16 + digit;
            }
            return value;
        };
        int unit = readUnit(i);
        if (unit < 0) {
            out += text[i];
            continue;
        }
        // Together with the loop's ++i this skips the six characters of the escape.
        i += 5;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            int low = readUnit(i + 1);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 6;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low surrogate with no high one before it has no UTF-8 form either.
            return std::nullopt;
        } else {
            appendUtf8(out, static_cast<uint32_t>(unit));
        }
    }
    return out;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c | 0x20);
    }
    return text;
}

// A tag's name: the table name, or for an unknown name its source text, lower-cased.
std::string tagName(HtmlTag tag, HtmlStringPiece source) {
    if (tag != HtmlTagUnknown)
        return html_normalized_tagname(tag);
    // Unknown names come from the token's source text: the name ends at the first whitespace or
    // slash and is lower-cased, so a text of "FOO/" gives "foo".
    html_tag_from_original_text(&source);
    std::string name(source.data, source.length);
    size_t cut = name.find_first_of(" \t\n\f\r/");
    return lowerAscii(cut == std::string::npos ? name : name.substr(0, cut));
}

// One side of a comparison: each token as a flattened string, plus a parse-error count that takes
// no part in the pass check.
struct TokenList {
    std::vector<std::string> tokens;
    int errors = 0;

    void addCharacters(const std::string& text) {
        // A character after a character token is appended to it, so "a" then "b" make one
        // "Character" + separator + "ab" token however the lexer splits its output; rfind at 0 is
        // a prefix test.
        if (!tokens.empty() && tokens.back().rfind("Character", 0) == 0)
            tokens.back() += text;
        else
            tokens.push_back("Character" + std::string(1, kSeparator) + text);
    }
    void add(std::string token) { tokens.push_back(std::move(token)); }
};

// Fields with the separator between them and none at the ends: {"EndTag", "p"} gives "EndTag", the
// separator, then "p".
std::string join(std::initializer_list<std::string> fields) {
    std::string out;
    for (const std::string& field : fields) {
        if (!out.empty())
            out += kSeparator;
        out += field;
    }
    return out;
}

// Attributes sorted by name then value and written as name=value;, so {b=2, a=1} and {a=1, b=2}
// both give "a=1;b=2;". The vector is taken by value, so the sort never reaches the caller; no
// attributes give an empty key.
std::string attributesKey(std::vector<std::pair<std::string, std::string>> attributes) {
    std::sort(attributes.begin(), attributes.end());
    std::string out;
    for (const auto& [name, value] : attributes)
        out += name + "=" + value + ";";
    return out;
}

TokenList tokenize(const std::string& input, HtmlLexState initialState, const std::string& lastStartTag) {
    ManualParser parser(input);
    // The state is set before the first html_lex so lexing starts in the case's initial state;
    // only the CDATA section state also sets isInCdata.
    parser.tokenizer()->state = initialState;
    parser.tokenizer()->isInCdata = initialState == HtmlLexCdataSection;
    // An empty lastStartTag leaves the lexer's own value; otherwise the name is turned into its
    // tag enum.
    if (!lastStartTag.empty())
        parser.tokenizer()->tag.lastStartTag = html_tag_enum(lastStartTag.c_str());
    TokenList out;
    // One token value is reused: each is destroyed after being recorded, and the loop ends after
    // the end-of-file token is destroyed, adding nothing for it.
    for (HtmlToken token{};;) {
        html_lex(parser.get(), &token);
        switch (token.type) {
        case HtmlTokenDoctype: {
            const HtmlDoctypeFields& d = token.v.doctype;
            // Missing fields (an empty name, or an identifier not present) are written as
            // "<null>", as the suite writes null; the last field is the suite's correctness flag,
            // the inverse of forceQuirks.
            out.add(join({"DOCTYPE", *d.name ? d.name : "<null>", d.hasPublicIdentifier ? d.publicIdentifier : "<null>",
                          d.hasSystemIdentifier ? d.systemIdentifier : "<null>", d.forceQuirks ? "false" : "true"}));
            break;
        }
        case HtmlTokenStartTag: {
            std::vector<std::pair<std::string, std::string>> attributes;
            const HtmlVector& vector = token.v.startTag.attributes;
            // Attributes are copied out of the lexer's vector before the token is destroyed.
            for (uint32_t i = 0; i < vector.length; ++i) {
                auto* attribute = static_cast<HtmlAttribute*>(vector.data[i]);
                attributes.emplace_back(attribute->name, attribute->value);
            }
            out.add(join({"StartTag", tagName(token.v.startTag.tag, token.sourceText), attributesKey(attributes),
                          token.v.startTag.isSelfClosing ? "true" : "false"}));
            break;
        }
        case HtmlTokenEndTag:
            out.add(join({"EndTag", tagName(token.v.endTag, token.sourceText)}));
            break;
        case HtmlTokenComment:
            out.add(join({"Comment", token.v.text}));
            break;
        case HtmlTokenEof:
            break;
        // Every other token type is taken as one character; NUL is kept as a single zero byte.
        default: {
            std::string text;
            appendUtf8(text, static_cast<uint32_t>(token.v.character));
            if (token.v.character == 0)
                text = std::string(1, '\0');
            out.addCharacters(text);
            break;
        }
        }
        html_token_destroy(parser.get(), &token);
        if (token.type == HtmlTokenEof)
            break;
    }
    // The parser's error list gives the count set beside the suite's.
    out.errors = static_cast<int>(parser.errors().size());
    return out;
}

// The suite's output array in the same flattened form: null fields become "<null>", strings are
// unescaped once more when doubleEscaped, and a string item counts as a parse error. No value
// means some text held a lone surrogate, and the caller skips the case.
std::optional<TokenList> expectedTokens(const rapidjson::Value& output, bool doubleEscaped) {
    TokenList out;
    auto text = [&](const rapidjson::Value& value) -> std::optional<std::string> {
        if (value.IsNull())
            return std::string("<null>");
        std::string raw(value.GetString(), value.GetStringLength());
        return doubleEscaped ? unescape(raw) : raw;
    };
    for (const auto& item : output.GetArray()) {
        if (item.IsString()) {  // "ParseError"
            ++out.errors;
            continue;
        }
        std::string kind = item[0].GetString();
        if (kind == "Character") {
            auto data = text(item[1]);
            if (!data)
                return std::nullopt;
            out.addCharacters(*data);
        } else if (kind == "StartTag") {
            std::vector<std::pair<std::string, std::string>> attributes;
            for (const auto& member : item[2].GetObject()) {
                auto name = text(member.name);
                auto value = text(member.value);
                if (!name || !value)
                    return std::nullopt;
                attributes.emplace_back(*name, *value);
            }
            // The self-closing flag is an optional fourth element; when it is absent the tag is
            // not self-closing.
            bool selfClosing = item.Size() > 3 && item[3].IsTrue();
            out.add(join({"StartTag", *text(item[1]), attributesKey(attributes), selfClosing ? "true" : "false"}));
        } else if (kind == "EndTag") {
            out.add(join({"EndTag", *text(item[1])}));
        } else if (kind == "Comment") {
            auto data = text(item[1]);
            if (!data)
                return std::nullopt;
            out.add(join({"Comment", *data}));
        } else if (kind == "DOCTYPE") {
            // The fifth element is the correctness flag, matched against the inverted forceQuirks
            // written by tokenize.
            out.add(join({"DOCTYPE", *text(item[1]), *text(item[2]), *text(item[3]), item[4].IsTrue() ? "true" : "false"}));
        }
    }
    return out;
}

// name is matched against the suite's initialStates strings; shortName goes into case ids and
// failure keys.
struct InitialState {
    const char* name;
    const char* shortName;
    HtmlLexState state;
};

// The first entry is the state used when a case lists none.
constexpr InitialState kInitialStates[] = {
    {"data state", "data", HtmlLexData},
    {"PLAINTEXT state", "PLAINTEXT", HtmlLexPlaintext},
    {"RCDATA state", "RCDATA", HtmlLexRcdata},
    {"RAWTEXT state", "RAWTEXT", HtmlLexRawtext},
    {"Script data state", "ScriptData", HtmlLexScriptData},
    {"CDATA section state", "CDATA", HtmlLexCdataSection},
};

// The suite has written its state names in both cases ("data state", later "Data state").
bool sameStateName(std::string a, std::string b) {
    return lowerAscii(std::move(a)) == lowerAscii(std::move(b));
}

// Tokens one per line with the separator shown as '|', e.g. "  [EndTag|p]"; printed on failures
// and also part of the failure key.
std::string describe(const std::vector<std::string>& tokens) {
    std::string out;
    for (std::string token : tokens) {
        std::replace(token.begin(), token.end(), kSeparator, '|');
        out += "  [" + token + "]\n";
    }
    return out;
}

TEST(Html5libTokenizer, MatchesTheSuiteExceptListedDeviations) {
    std::string dir = html5libDirectory();
    ASSERT_FALSE(dir.empty()) << "html5lib suite not found: it belongs in tests/data/html5lib-tests";
    auto expectedFailures = loadExpectedFailures();
    std::vector<std::string> files;
    // Only *.test files are read, and sorting them keeps the run and its printout in a fixed
    // order.
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/tokenizer")) {
        if (entry.path().extension() == ".test")
            files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());

    int passed = 0, failed = 0, skipped = 0, errorCountsMatching = 0;
    std::vector<std::string> unexpected;
    for (const std::string& file : files) {
        rapidjson::Document json;
        std::string text = readFile(dir + "/tokenizer/" + file);
        json.Parse(text.c_str(), text.size());
        ASSERT_FALSE(json.HasParseError()) << file;
        // A file without "tests" adds its xmlViolationTests count to skipped and runs nothing.
        if (!json.HasMember("tests")) {  // xmlViolation.test: XML infoset coercion, not tokenizing
            skipped += static_cast<int>(json["xmlViolationTests"].Size());
            continue;
        }
        // Totals before this file, so the per-file line can print the differences.
        int filePassed = passed, fileFailed = failed;
        int index = 0;
        for (const auto& test : json["tests"].GetArray()) {
            ++index;
            bool doubleEscaped = test.HasMember("doubleEscaped") && test["doubleEscaped"].IsTrue();
            std::string rawInput(test["input"].GetString(), test["input"].GetStringLength());
            std::optional<std::string> input = doubleEscaped ? unescape(rawInput) : rawInput;
            std::optional<TokenList> expected = expectedTokens(test["output"], doubleEscaped);
            // Later editions list errors beside the output ({"code", "line", "col"}), not in it.
            if (expected && test.HasMember("errors") && test["errors"].IsArray())
                expected->errors += static_cast<int>(test["errors"].Size());
            std::vector<const InitialState*> states;
            if (test.HasMember("initialStates")) {
                for (const auto& name : test["initialStates"].GetArray()) {
                    const InitialState* found = nullptr;
                    for (const InitialState& state : kInitialStates) {
                        if (sameStateName(name.GetString(), state.name))
                            found = &state;
                    }
                    if (found)
                        states.push_back(found);
                    else
                        unexpected.push_back(std::string("unknown initial state \"") + name.GetString() + "\" in " + file);
                }
            } else {
                states.push_back(&kInitialStates[0]);
            }
            std::string lastStartTag = test.HasMember("lastStartTag") ? test["lastStartTag"].GetString() : "";
            for (const InitialState* state : states) {
                // A case whose input or output could not be unescaped is skipped once for each of
                // its initial states.
                if (!input || !expected) {  // lone surrogates: not representable in UTF-8
                    ++skipped;
                    continue;
                }
                std::string id = "tokenizer:" + file + ":" + std::to_string(index) + ":" + state->shortName;
                TokenList actual = tokenize(*input, state->state, lastStartTag);
                // Only the tokens decide a pass; equal error counts are just counted.
                bool pass = actual.tokens == expected->tokens;
                pass ? ++passed : ++failed;
                if (actual.errors == expected->errors)
                    ++errorCountsMatching;
                // The key is built from content: the input, the short state name with ":" and the
                // last start tag (e.g. "data:" when there is none), and the expected tokens, so it
                // does not depend on file order or case index.
                std::string key = html5libCaseKey("tokenizer", *input, state->shortName + (":" + lastStartTag),
                                                  describe(expected->tokens));
                bool listed = expectedFailures.count(key) > 0;
                // A failure missing from the list and a pass the list expects to fail are both
                // reported, so the list must match the results exactly.
                if (!pass && !listed)
                    unexpected.push_back("FAIL " + key + " (" + id + ") " + test["description"].GetString() +
                                         "\n#input " + *input + "\n#expected\n" + describe(expected->tokens) +
                                         "#actual\n" + describe(actual.tokens));
                if (pass && listed)
                    unexpected.push_back("PASS (listed as failing) " + key + " (" + id + ")");
            }
        }
        std::printf("  %s: %d passed, %d failed\n", file.c_str(), passed - filePassed, failed - fileFailed);
    }
    std::printf("html5lib tokenizer: %d passed, %d failed, %d skipped (lone surrogates, XML coercion); "
                "error counts equal in %d\n",
                passed, failed, skipped, errorCountsMatching);
    // Failures are added only after every file has run, so one run shows all of them.
    for (const std::string& line : unexpected)
        ADD_FAILURE() << line;
}

}  // namespace
}  // namespace velmo::test
