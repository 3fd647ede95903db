#pragma once
// The encoded body of the SDK's encoded transport, both ways. Outermost layer first:
//   1. one gzip member (zlib's default level);
//   2. UTF-8 text: "x", the shifted numbers joined by "_", "y";
//   3. number i = UTF-16 unit i of the base64 text + unit of shift-table entry i mod 64, in
//      decimal;
//   4. base64 of the JSON text; the writer breaks it into 64-character lines joined by CR LF,
//      and those CR and LF are shifted and counted like any other character;
//   5. compact JSON, UTF-8: the request's parameters, or the reply.
// The 64-entry shift table is the "sdk.shiftTable" setting (one one-character string each),
// shared with the server. The scrambling hides nothing from anyone who holds a client: it is not
// encryption, so the transport must run over https.
//
// The reader passes over CR and LF in the base64 text, so it reads every body the writer makes
// (the device build's strict reader failed on any body whose JSON exceeded 48 bytes). Apart from
// that it is strict: it answers nil for data that does not inflate, a text shorter than two
// characters, a character outside base64, bytes that are not UTF-8 and JSON that does not parse
// (the last is logged). The first and last characters are dropped unread, whatever they are.
// A piece's number is read as a 32-bit integer would read it (leading blanks, a sign, digits up
// to the first other character, 0 for none, saturating), and its difference keeps its low 16 bits.
//
// Stateless; any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

namespace velmo::sdk {

class DecodeGzipBase64 {
public:
    using ShiftTable = std::array<char16_t, 64>;

    // The encoded body of a request dictionary (or array). None when the object cannot be JSON
    // (another kind at the top, a number that is not finite; logged "JSON序列化失败----..."),
    // when the shift table is refused, or when compression fails.
    static std::optional<std::string> codingJSON(const platform::Value& object);
    // The JSON object (dictionary or array) of a reply body; none as the header says.
    static std::optional<platform::Value> decodingJSON(std::string_view body);
    // The JSON object of gzip data holding plain JSON (no base64, no shift, no wrapper).
    static std::optional<platform::Value> bvm_decodingJSON(std::string_view body);
    // One one-unit string per UTF-16 unit of the text, in order.
    static std::vector<std::u16string> getArrayFromStr(std::u16string_view text);
    // The shift table from the settings: entry k is the one UTF-16 unit of the k-th string. A
    // setting that is not exactly 64 strings of one unit each is refused (none), logged once.
    static std::optional<ShiftTable> getArray();
};

}  // namespace velmo::sdk
