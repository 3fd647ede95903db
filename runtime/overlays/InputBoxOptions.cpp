/*
 * Reads a text box's options, and setBound's options, from JSON text with rapidjson. Every read
 * goes through member, which finds nothing unless the document is an object, so refused text
 * yields every field's default. number gives 0 for an absent, non-numeric or non-finite value;
 * integer gives its caller's default for an absent or non-numeric one.
 */
#include "runtime/overlays/InputBoxOptions.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/foundation/JsonDocument.h"

namespace velmo {

namespace {

// A member by name when the document is an object.
const rapidjson::Value* member(const rapidjson::Document& doc, const char* name) {
    if (!doc.IsObject())
        return nullptr;
    auto it = doc.FindMember(name);
    return it == doc.MemberEnd() ? nullptr : &it->value;
}

double number(const rapidjson::Document& doc, const char* name) {
    const rapidjson::Value* v = member(doc, name);
    return v && v->IsNumber() && std::isfinite(v->GetDouble()) ? v->GetDouble() : 0;
}

int integer(const rapidjson::Document& doc, const char* name, int absent) {
    const rapidjson::Value* v = member(doc, name);
    if (!v || !v->IsNumber())
        return absent;
    double value = v->GetDouble();
    // Truncated toward zero and held within int32. Examples: 3.9 gives 3, -3.9 gives -3, 1e12
    // gives INT32_MAX.
    return std::isfinite(value) ? int(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))) : 0;
}

std::string textMember(const rapidjson::Document& doc, const char* name) {
    const rapidjson::Value* v = member(doc, name);
    // Copied by length, so a string holding NUL bytes keeps them.
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

void parse(const std::string& json, rapidjson::Document& doc) {
    platform::parseJsonDocument(json, doc);  // text it refuses leaves the document null
}

}  // namespace

InputBoxOptions InputBoxOptions::parse(const std::string& json) {
    rapidjson::Document doc;
    velmo::parse(json, doc);
    InputBoxOptions o;
    o.inputType = textMember(doc, "inputType");
    o.x = number(doc, "x");
    o.y = number(doc, "y");
    o.w = number(doc, "w");
    o.h = number(doc, "h");
    o.text = textMember(doc, "text");
    o.fontColor = integer(doc, "font_color", 0);
    o.fontSize = number(doc, "font_size");
    // A box whose options name no limit has none (a limit of 0 would empty it at every change).
    o.maxLength = integer(doc, "maxLength", -1);
    o.returnType = integer(doc, "returnType", 0);
    o.textAlign = textMember(doc, "textAlign");
    return o;
}

BoundOptions BoundOptions::parse(const std::string& json) {
    rapidjson::Document doc;
    velmo::parse(json, doc);
    // Absent fields read 0, like the box's own numbers.
    return BoundOptions{number(doc, "y"), number(doc, "height")};
}

}  // namespace velmo
