#pragma once
// The one reader of JSON text that comes from outside the program: a page script, a package, a
// server, a settings file. A reader that recurses (rapidjson's default parse, a walk over the
// result, a writer) runs off the stack on text nested a few hundred thousand levels deep, which a
// hostile script makes in one line; this reader parses iteratively and refuses nesting deeper
// than kMaxJsonDepth before anyone walks the result. Text that passes can be walked, copied and
// written back recursively.

#include <rapidjson/document.h>

#include <string>
#include <string_view>

namespace velmo::platform {

// No legitimate message, option list, package file or defaults file nests this deep.
constexpr int kMaxJsonDepth = 256;

// Parses `text` into `document`. False when the text is not one complete JSON value or nests
// arrays and objects deeper than kMaxJsonDepth; `document` is then null and `error`, when given,
// receives "nests deeper than 256 levels" or "not JSON at byte N: <what>". Callers test the result,
// not document.HasParseError(), which a refused depth leaves clear.
bool parseJsonDocument(std::string_view text, rapidjson::Document& document, std::string* error = nullptr);

}  // namespace velmo::platform
