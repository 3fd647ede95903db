/*
 * Implements the URLEncode helpers on top of the platform's UTF-8 decoder, digest, bundle,
 * decimal, UUID and keychain pieces. Trimming and the URL check walk code points and test them
 * against this file's own white-space and line-break sets. The validators decode the text into
 * wide characters and hand it to cached std::wregex patterns behind one length cap. Percent
 * escaping first converts UTF-8 to GB 18030 through iconv. The order number and time stamp take
 * their clock and random source as arguments, with overloads that supply the process ones.
 */
#include "sdk/core/URLEncode.h"

#include <iconv.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <regex>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DecimalNumber.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/SystemLog.h"
#include "platform/foundation/Utf8.h"
#include "platform/foundation/Uuid.h"
#include "platform/security/Digest.h"
#include "sdk/core/state/QxKeyChain.h"
#include "sdk/core/state/SdkSettings.h"

namespace velmo::sdk {

using platform::Value;

namespace {

// ---- white space ---------------------------------------------------------------------------------

// The platform's white space: tab and the Unicode space separators (general category Zs).
bool isBlank(uint32_t c) {
    // Line breaks are left out here and tested by isLineBreak, so the two trims differ only in
    // that set.
    return c == ' ' || c == '\t' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool isLineBreak(uint32_t c) {
    // LF, VT, FF and CR, then NEL and the Unicode line and paragraph separators.
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text without leading and trailing characters for which `drop` holds.
template <typename Drop>
std::string trimmed(std::string_view text, Drop drop) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        // Each step decodes one code point at `begin`; `next` becomes the new start only when that
        // character is dropped, so `begin` stops on the first byte of the first kept character.
        if (!drop(platform::nextCodePoint(text, next)))
            break;
        begin = next;
    }
    // Scans forward from begin, remembering where the last kept character ended.
    size_t end = begin;
    for (size_t i = begin; i < text.size();) {
        uint32_t c = platform::nextCodePoint(text, i);
        if (!drop(c))
            end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

// ---- validators ----------------------------------------------------------------------------------

std::wstring codePoints(std::string_view text) {
    std::wstring out;
    // One wide character per code point, so the patterns count characters rather than UTF-8 bytes
    // (an "é" counts once towards the {6,20} in isWeakPswd).
    for (size_t i = 0; i < text.size();)
        out.push_back(wchar_t(platform::nextCodePoint(text, i)));
    return out;
}

bool wholeMatch(std::string_view text, const std::wregex& pattern) {
    // The cap is on bytes and is checked before decoding, so the regex never runs on an over-long
    // input.
    if (text.size() > URLEncode::kMaxValidatedLength)
        return false;
    return std::regex_match(codePoints(text), pattern);
}

const std::wregex& telephonePattern(size_t i) {
    static const std::wregex patterns[] = {
        std::wregex(LR"(^1(3[0-9]|5[0-35-9]|8[025-9])\d{8}$)"),
        std::wregex(LR"(^0(10|2[0-5789]|\d{3})\d{7,8}$)"),
        std::wregex(LR"(^1((33|53|8[09])[0-9]|349)\d{7}$)"),
        std::wregex(LR"(^1(3[0-2]|5[256]|8[56])\d{8}$)"),
        std::wregex(LR"(^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\d)\d{7}$)"),
    };
    return patterns[i];
}

// ---- order numbers -------------------------------------------------------------------------------

double wallSeconds(platform::Clock& clock) {
    return double(clock.wallMicros()) / 1e6;
}

}  // namespace

std::string URLEncode::md5String(std::string_view text) {
    // find gives npos when there is no NUL, and substr(0, npos) keeps the whole text.
    return platform::Md5::hex(text.substr(0, text.find('\0')));
}

std::string URLEncode::stringFromBytes(const uint8_t* bytes, int64_t length) {
    // A null pointer also gives "", whatever the length.
    if (length < 1 || !bytes)
        return std::string();
    return platform::lowerHex(bytes, size_t(length));
}

bool URLEncode::isURL(std::string_view text) {
    // A linear check rather than a regex: URLs can be long, and this is all the pattern
    // "^[A-Za-z]+://\S*$" says.
    size_t letters = 0;
    while (letters < text.size() && ((text[letters] >= 'a' && text[letters] <= 'z') ||
                                     (text[letters] >= 'A' && text[letters] <= 'Z')))
        ++letters;
    if (letters == 0 || text.substr(letters, 3) != "://")
        return false;
    for (size_t i = letters + 3; i < text.size();) {
        uint32_t c = platform::nextCodePoint(text, i);
        if (isBlank(c) || isLineBreak(c))
            return false;
    }
    return true;
}

std::string URLEncode::getImagePath(std::string_view text) {
    struct stat st;
    std::string bundle = platform::Bundle::resourcePath() + "/" + kSdkBundleName + ".bundle";
    if (stat(bundle.c_str(), &st) != 0)
        return std::string(text);
    // The answer is relative to the main bundle's resources; the SDK bundle's name is put in front
    // only when stat finds that path.
    return std::string(kSdkBundleName) + ".bundle/" + std::string(text);
}

std::string URLEncode::trimmedWhitespaceString(std::string_view text) {
    return trimmed(text, isBlank);
}

std::string URLEncode::trimmedWhitespaceAndNewlineString(std::string_view text) {
    return trimmed(text, [](uint32_t c) { return isBlank(c) || isLineBreak(c); });
}

bool URLEncode::isEmptyOrWhitespace(const std::optional<std::string>& text) {
    // A text holding a line break is not empty here, because this trim keeps line breaks.
    return !text || trimmedWhitespaceString(*text).empty();
}

bool URLEncode::isTelephone(std::string_view text) {
    // Five patterns, built once on first use; the text passes when any one of them matches it
    // whole.
    for (size_t i = 0; i < 5; ++i)
        if (wholeMatch(text, telephonePattern(i)))
            return true;
    return false;
}

bool URLEncode::isEmail(std::string_view text) {
    // The general address pattern after RFC 5322 (dot-atom or quoted local part; a domain name or
    // a bracketed IPv4 or general address literal), matched against the lower-cased text.
    static const std::wregex pattern(
        LR"re((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re");
    std::string lower(text);
    // Only ASCII letters are lowered, byte by byte; other bytes, UTF-8 sequences included, pass
    // unchanged into the match.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return wholeMatch(lower, pattern);
}

bool URLEncode::isWeakPswd(std::string_view text) {
    // Two lookaheads require a digit and an ASCII letter anywhere; the length is 6 to 20
    // characters of any kind.
    static const std::wregex pattern(LR"(^(?=.*\d.*)(?=.*[a-zA-Z].*).{6,20}$)");
    return wholeMatch(text, pattern);
}

std::optional<std::string> URLEncode::URLEncodedString(std::string_view text) {
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    if (cd == iconv_t(-1)) {
        platform::systemLog("URLEncodedString: iconv has no GB18030");
        return std::nullopt;
    }
    // A UTF-8 character takes at least one byte and a GB 18030 one at most four, so four bytes per
    // input byte leave room for the whole conversion in one call.
    std::vector<char> encoded(text.size() * 4 + 4);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = encoded.data();
    size_t outLeft = encoded.size();
    // Fails on a character GB 18030 cannot hold or on malformed UTF-8; inLeft must also reach 0,
    // so a partial conversion is refused.
    bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // iconv moved `out` to the end of the written bytes, so only converted bytes are escaped.
    // Example: "a b" gives "a%20b", and a two-byte character gives two "%XX" groups.
    for (const char* p = encoded.data(); p < out; ++p) {
        uint8_t b = uint8_t(*p);
        bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                    b == '.' || b == '_';
        if (keep) {
            escaped.push_back(char(b));
        } else {
            escaped.push_back('%');
            escaped.push_back(kHex[b >> 4]);
            escaped.push_back(kHex[b & 15]);
        }
    }
    return escaped;
}

bool URLEncode::isSignWithUserName(std::string_view sign, std::string_view userName, std::string_view appkey,
                                   std::string_view sinceTime) {
    // The sign is compared as text, case included, against md5String's lower-case hex, so an
    // upper-case sign never matches.
    std::string text = "username=" + std::string(userName) + "&appkey=" + std::string(appkey) +
                       "&logintime=" + std::string(sinceTime);
    return sign == md5String(text);
}

std::string URLEncode::getBundlePath() {
    struct stat st;
    std::string main = platform::Bundle::resourcePath();
    std::string bundle = main + "/" + kSdkBundleName + ".bundle";
    // Unlike getImagePath, this answers an absolute path.
    return stat(bundle.c_str(), &st) == 0 ? bundle : main;
}

std::string URLEncode::getSdkBundle() {
    return getBundlePath();
}

std::string URLEncode::getOrderNumber() {
    return getOrderNumber(platform::Clock::current(), platform::randomUInt32);
}

std::string URLEncode::getOrderNumber(platform::Clock& clock, const std::function<uint32_t()>& random) {
    // Example: random 9500 gives 10500 mod 10000 = 500, which is appended without padding after
    // the millisecond count.
    uint32_t suffix = uint32_t(random() + 1000u) % 10000u;  // the sum wraps at 2^32
    char text[64];
    // "%.f" rounds the milliseconds to a whole number before the suffix is written.
    snprintf(text, sizeof text, "%.f%ld", wallSeconds(clock) * 1000.0, long(suffix));
    return text;
}

std::string URLEncode::getNowTimeTimestamp() {
    return getNowTimeTimestamp(platform::Clock::current());
}

std::string URLEncode::getNowTimeTimestamp(platform::Clock& clock) {
    char text[64];
    snprintf(text, sizeof text, "%0.f", wallSeconds(clock));
    return text;
}

bool URLEncode::isNumber(const std::optional<std::string>& text) {
    // Bytes are tested one by one: "-1", "1e3" and any non-ASCII text fail, while "." alone
    // passes.
    if (!text || text->empty())
        return false;
    for (char c : *text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    return true;
}

std::optional<std::string> URLEncode::calculateMoney(std::string_view money, std::string_view money1,
                                                     std::string_view way) {
    constexpr int kScale = 2;
    auto a = platform::DecimalNumber::fromString(money);
    auto b = platform::DecimalNumber::fromString(money1);
    // Only "-" and "*" are known; "+" or any other way gives none. The operands are parsed
    // whatever isNumber would say of them.
    if (way == "-")
        return a.subtracting(b, kScale).description();
    if (way == "*")
        return a.multiplying(b, kScale).description();
    return std::nullopt;
}

std::string URLEncode::createUUID() {
    std::optional<std::string> key = SdkSettings::deviceIdKeychainKey();
    // Without the setting the keychain is not touched, so each call gives a different id.
    if (!key)
        return platform::makeUuidString();
    std::optional<Value> stored = QxKeyChain::load(*key);
    // A stored value that is not a string, or is an empty string, is replaced by a fresh UUID
    // below.
    if (stored && stored->string() && !stored->string()->empty())
        return *stored->string();
    std::string made = platform::makeUuidString();
    QxKeyChain::save(*key, Value(made));
    return made;
}

}  // namespace velmo::sdk
