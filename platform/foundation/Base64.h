#pragma once
// Stands for NSData's base64 methods (base64EncodedStringWithOptions: with its line-length and
// line-end options; initWithBase64EncodedString:options: without the option that ignores unknown
// characters): RFC 4648's standard alphabet with "=" padding.
//
// Decoding is strict: only alphabet characters and the final padding are accepted, in groups of
// four; a caller may have line ends (CR and LF) or all white space between the characters passed
// over, as property-list <data> and line-broken texts need. Pure; any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo::platform {

inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The base64 text of the bytes. With a line length (64 or 76 on the platform), the text is cut
// into lines of that many characters joined by CR LF, with no line end after the last line.
std::string base64EncodedString(const void* bytes, size_t length, size_t lineLength = 0);

// What a decoder passes over between characters.
enum class Base64Skip { Nothing, LineEnds, WhiteSpace };

// The bytes of a whole base64 text, appended to out; false (out then holds some bytes more)
// when the text is not strict base64.
bool base64Decode(std::string_view text, std::string& out, Base64Skip skip = Base64Skip::Nothing);

}  // namespace velmo::platform
