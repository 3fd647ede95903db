#pragma once
// The SDK's small helpers on texts (the string category "URLEncode" of the device build, names
// kept): MD5 and request signs, the SDK resource bundle's paths, order numbers and time stamps,
// money arithmetic on decimal texts, validators, and the device id. Texts are UTF-8; a missing
// text (nil on the device) is std::nullopt where a helper takes or gives one.
//
// The validators match the whole text with std::regex over code points (ECMAScript grammar,
// lookahead included), as the device matched it with its regular expressions; inputs longer than
// kMaxValidatedLength are refused outright, since no telephone number, address or password is
// that long and the regex engine recurses per character.
//
// Stateless; order numbers and time stamps read the clock (and order numbers a random source)
// given to them, else the process clock and the kernel's random numbers. Main thread (the device
// id touches the keychain); the pure helpers on any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"

namespace velmo::sdk {

class URLEncode {
public:
    static constexpr size_t kMaxValidatedLength = 1024;
    // The SDK's resource bundle inside the main bundle.
    static constexpr const char* kSdkBundleName = "VaVAV";

    // ---- on a text ------------------------------------------------------------------------------
    // MD5 of the text's bytes up to the first NUL, as 32 lower-case hexadecimal digits.
    static std::string md5String(std::string_view text);
    // Each byte as "%02x"; a length below 1 gives "".
    static std::string stringFromBytes(const uint8_t* bytes, int64_t length);
    // A scheme of ASCII letters, "://", then no white space, the whole text.
    static bool isURL(std::string_view text);
    // "VaVAV.bundle/<text>" when the main bundle holds the SDK bundle, else the text.
    static std::string getImagePath(std::string_view text);
    // Without leading and trailing blanks and tabs (the platform's white space: also the other
    // Unicode space separators such as U+3000).
    static std::string trimmedWhitespaceString(std::string_view text);
    // The same, line breaks included.
    static std::string trimmedWhitespaceAndNewlineString(std::string_view text);
    // True for none, "", or only blanks and tabs.
    static bool isEmptyOrWhitespace(const std::optional<std::string>& text);
    static bool isTelephone(std::string_view text);
    // The lower-cased text against the widely published general address pattern after RFC 5322.
    static bool isEmail(std::string_view text);
    // 6 to 20 characters holding a digit and a letter (an acceptable password, despite the name).
    static bool isWeakPswd(std::string_view text);
    // The text's GB 18030 bytes percent-escaped ("%XX", upper case), every byte but ASCII letters,
    // digits, "-", "." and "_" escaped. None when the text has no GB 18030 form.
    static std::optional<std::string> URLEncodedString(std::string_view text);
    // The receiver (sign) equals md5String of "username=%@&appkey=%@&logintime=%@".
    static bool isSignWithUserName(std::string_view sign, std::string_view userName, std::string_view appkey,
                                   std::string_view sinceTime);

    // ---- class methods --------------------------------------------------------------------------
    // The SDK bundle's path when the main bundle holds it, else the main bundle's path.
    static std::string getBundlePath();
    // The bundle the SDK's images, layouts and storyboards load from: the folder at getBundlePath.
    static std::string getSdkBundle();
    // Milliseconds since 1970 ("%.f") followed by ((random + 1000) mod 2^32) mod 10000 ("%ld"):
    // 13 digits and 1 to 4 more.
    static std::string getOrderNumber();
    static std::string getOrderNumber(platform::Clock& clock, const std::function<uint32_t()>& random);
    // Whole seconds since 1970, rounded ("%0.f").
    static std::string getNowTimeTimestamp();
    static std::string getNowTimeTimestamp(platform::Clock& clock);
    // False for none and ""; otherwise true exactly when every character is a digit or "."
    // ("1.2.3" passes; calculateMoney then answers "NaN").
    static bool isNumber(const std::optional<std::string>& text);
    // money - money1 ("-") or money * money1 ("*"), rounded towards negative infinity to 2
    // decimals and printed as the platform prints decimals ("7", "5.7", "-7.01"); "NaN" when an
    // operand is not a decimal number. None for another way (the callers use only these two).
    static std::optional<std::string> calculateMoney(std::string_view money, std::string_view money1,
                                                     std::string_view way);
    // The device id kept in the keychain under the "sdk.deviceIdKeychainKey" setting: the stored
    // UUID text, or a new one (stored) when there is none. Without the setting a new UUID is made
    // each time and nothing is stored (logged once).
    static std::string createUUID();
};

}  // namespace velmo::sdk
